// The bar of notices inside the window, just above the bottom bar: what background work has to
// tell (a routine written again from another computer's journal, a conflict copy put away, a file
// the history could not read) shows there without a box, so nothing typed meanwhile is lost to
// it. It never takes the keyboard by itself; a click, or Escape, closes it.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

class TBarraAvisos : public QWidget {
    Q_OBJECT
  public:
    // At most this many lines show; when more notices wait, the last line shown counts them.
    static constexpr int kLineasMaximas = 3;

    explicit TBarraAvisos(QWidget* padre);

    // A notice on the top line, the older ones below it; the bar shows. A notice already waiting
    // comes up to the top rather than taking a second line.
    void Anadir(const QString& texto);
    // Empties the bar and hides it; the keyboard, if it was on the bar, goes back to the
    // control set by FijarVuelta.
    void Cerrar();

    // The notices waiting, newest first.
    const QStringList& Pendientes() const { return pendientes_; }
    // The lines as the bar draws them at its height, before any shortening with "…": newest
    // first, the last one ending with "y N más" when N more notices wait.
    QStringList Lineas() const;
    // The height that shows the notices waiting (three lines at most) within `espacio`: fewer
    // lines when they do not fit, one line always.
    int AltoPara(int espacio) const;

    // Where the keyboard goes when the bar closes while it has it.
    void FijarVuelta(QWidget* control) { vuelta_ = control; }
    // How the bar closes, said at the end of its tooltip.
    void FijarAyuda(const QString& ayuda);

  signals:
    // Shown, closed, or its number of lines changed: the window lays out again.
    void cambiada();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    int altoLinea() const;
    int altoDe(int lineas) const;
    // How many lines the bar's height holds, for the notices waiting.
    int lineasQueCaben() const;
    // What the last of `n` lines ends with: the count of the notices not shown, if any.
    QString sufijo(int n) const;
    // The newest `n` notices, the last one with that count.
    QStringList lineas(int n) const;
    // The tooltip and what a screen reader reads, after a change.
    void contar();

    QStringList pendientes_;
    QString ayuda_;
    QPointer<QWidget> vuelta_;
    bool pulsada_ = false; // a press began on the bar: its release closes it
};
