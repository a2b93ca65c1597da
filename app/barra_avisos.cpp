#include "app/barra_avisos.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

// A pale amber strip with an amber edge on its left: it reads as a notice, not as an error, and
// stands apart from the white sheet above it and the black bar below it.
static const QColor kFondo(0xFF, 0xF4, 0xC8);
static const QColor kBorde(0xD9, 0xC2, 0x7A);
static const QColor kFilo(0xE0, 0xA8, 0x00);
static const QColor kTexto(0x1A, 0x1A, 0x1A);
static const QColor kTextoViejo(0x4A, 0x4A, 0x4A);
static const int kMargen = 4;    // above the first line and below the last
static const int kAnchoFilo = 4; // the amber edge
// The notices its tooltip lists before it counts the rest.
static const int kLineasAyuda = 10;

// A screen reader sees a status bar named "Avisos" whose description is what it shows.
static QAccessibleInterface* barraAccesible(const QString& clase, QObject* objeto) {
    auto* w = qobject_cast<QWidget*>(objeto);
    if (!w || clase != QLatin1String("TBarraAvisos")) return nullptr;
    return new QAccessibleWidget(w, QAccessible::StatusBar);
}

TBarraAvisos::TBarraAvisos(QWidget* padre) : QWidget(padre) {
    static bool instalada = false;
    if (!std::exchange(instalada, true)) QAccessible::installFactory(barraAccesible);
    setObjectName(QStringLiteral("BarraAvisos"));
    setAccessibleName(QStringLiteral("Avisos"));
    // Tab reaches it; a click closes it without taking the keyboard from where the user types.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    QFont f = font();
    f.setPixelSize(13);
    setFont(f);
    hide();
}

void TBarraAvisos::Anadir(const QString& texto) {
    // One line each: a notice's own line breaks become spaces.
    const QString linea = texto.simplified();
    if (linea.isEmpty()) return;
    pendientes_.removeAll(linea);
    pendientes_.prepend(linea);
    contar();
    show();
    raise();
    update();
    emit cambiada();
}

void TBarraAvisos::Cerrar() {
    if (pendientes_.isEmpty() && isHidden()) return;
    pendientes_.clear();
    // Hidden with the keyboard, the bar would pass it on to the next control of the order.
    if (hasFocus() && vuelta_) vuelta_->setFocus(Qt::OtherFocusReason);
    hide();
    contar();
    emit cambiada();
}

void TBarraAvisos::FijarAyuda(const QString& ayuda) {
    ayuda_ = ayuda;
    contar();
}

int TBarraAvisos::altoLinea() const {
    return fontMetrics().height() + 3;
}

int TBarraAvisos::altoDe(int lineas) const {
    return lineas * altoLinea() + 2 * kMargen;
}

int TBarraAvisos::AltoPara(int espacio) const {
    int n = std::clamp(int(pendientes_.size()), 1, kLineasMaximas);
    while (n > 1 && altoDe(n) > espacio)
        --n;
    return altoDe(n);
}

int TBarraAvisos::lineasQueCaben() const {
    const int caben = std::max(1, (height() - 2 * kMargen) / altoLinea());
    return std::min({caben, kLineasMaximas, int(pendientes_.size())});
}

QString TBarraAvisos::sufijo(int n) const {
    const qsizetype resto = pendientes_.size() - n;
    return resto > 0 ? QStringLiteral(" y %1 más").arg(resto) : QString();
}

QStringList TBarraAvisos::lineas(int n) const {
    QStringList r = pendientes_.mid(0, n);
    if (!r.isEmpty()) r.last() += sufijo(int(r.size()));
    return r;
}

QStringList TBarraAvisos::Lineas() const {
    return lineas(lineasQueCaben());
}

void TBarraAvisos::contar() {
    // The tooltip has the notices whole (the lines may be shortened), then how to close them.
    QStringList ayuda = lineas(kLineasAyuda);
    if (!ayuda_.isEmpty()) ayuda << ayuda_;
    setToolTip(ayuda.join(u'\n'));
    // A screen reader hears the new text as the bar's description changes (Qt tells it so),
    // wherever the keyboard is; the keyboard stays there.
    setAccessibleDescription(lineas(kLineasMaximas).join(u'\n'));
}

void TBarraAvisos::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), kFondo);
    p.setPen(kBorde);
    p.drawLine(0, 0, width() - 1, 0);
    p.fillRect(0, 0, kAnchoFilo, height(), kFilo);
    const QFontMetrics fm(font());
    // The cross at the right says a click closes it.
    const QString cruz = QStringLiteral("×");
    const int anchoCruz = fm.horizontalAdvance(cruz) + 2 * kMargen;
    const int izquierda = kAnchoFilo + 2 * kMargen;
    const int ancho = std::max(0, width() - izquierda - anchoCruz);
    const int n = lineasQueCaben();
    for (int i = 0; i < n; ++i) {
        // The count of the rest stays whole; the notice gives way to it.
        const QString resto = i == n - 1 ? sufijo(n) : QString();
        const QString texto = fm.elidedText(pendientes_[i], Qt::ElideRight,
                                            std::max(0, ancho - fm.horizontalAdvance(resto))) +
                              resto;
        p.setPen(i == 0 ? kTexto : kTextoViejo);
        p.drawText(QRect(izquierda, kMargen + i * altoLinea(), ancho, altoLinea()),
                   Qt::AlignLeft | Qt::AlignVCenter, texto);
    }
    p.setPen(kTextoViejo);
    p.drawText(QRect(width() - anchoCruz, kMargen, anchoCruz, altoLinea()), Qt::AlignCenter, cruz);
    if (hasFocus()) {
        // A dotted frame while the bar has the keyboard, as the bars' controls show.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kTexto, 2, Qt::DotLine));
        p.drawRect(QRectF(rect()).adjusted(kAnchoFilo + 1, 1, -1, -1));
    }
}

void TBarraAvisos::mousePressEvent(QMouseEvent* e) {
    pulsada_ = e->button() == Qt::LeftButton;
    e->accept();
}

void TBarraAvisos::mouseReleaseEvent(QMouseEvent* e) {
    // Closed on the release over the bar, as a button is pressed.
    if (std::exchange(pulsada_, false) && e->button() == Qt::LeftButton &&
        rect().contains(e->position().toPoint()))
        Cerrar();
    e->accept();
}

void TBarraAvisos::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier) {
            Cerrar();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}
