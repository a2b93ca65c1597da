// The window F1 opens: every key of the main window and what it does, from the one table.
#pragma once

#include <QWidget>

class QTableWidget;

class TVentanaTeclas : public QWidget {
    Q_OBJECT
  public:
    // A window of its own, owned by `padre`: it closes when `padre` goes; Escape closes it.
    explicit TVentanaTeclas(QWidget* padre);
    QTableWidget* Tabla() const { return tabla_; }

  protected:
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QTableWidget* tabla_;
};
