/*
 * Lays out and draws the window's small widgets. FijarAlineacion stores a child's mode and layout
 * rectangle as dynamic properties, and AlinearHijos reads them back. It carves Top, Bottom, Left
 * and Right children off a shrinking free rectangle, then places Center and Fit children inside
 * what is left, while Scale children follow the panel's size; TPanel runs this on every resize.
 * The buttons share one Enter handler and one dotted focus frame, pictures are drawn through
 * TRendicion's cached pixmap, and TEtiquetaAjustada shrinks its font until its text fits its band.
 */
#include "app/controles.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

static const char* const kAlinear = "korvalAlinear";
static const char* const kGeometria = "korvalGeometria";

void Colocar(QWidget* w, const QRectF& r) {
    w->setGeometry(r.toRect());
}

void FijarAlineacion(QWidget* hijo, TAlineacion modo, const QRectF& geometria) {
    hijo->setProperty(kAlinear, int(modo));
    hijo->setProperty(kGeometria, geometria);
}

// A child never given an alignment has no property; the invalid variant reads as 0, which is
// Ninguna, so hijosCon skips it for every mode.
TAlineacion AlineacionDe(const QWidget* hijo) {
    return TAlineacion(hijo->property(kAlinear).toInt());
}

// Only direct widget children that are not windows, in the panel's children() order, which
// stable_sort keeps among equal keys.
static QList<QWidget*> hijosCon(QWidget* panel, TAlineacion modo) {
    QList<QWidget*> r;
    for (QObject* o : panel->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (w && !w->isWindow() && AlineacionDe(w) == modo) r.append(w);
    }
    return r;
}

// Example: a 400×300 panel with a 40-high Top child and a 30-high Bottom child gives them
// (0,0,400,40) and (0,270,400,30), and leaves rows 40 to 269 free for Left, Right, Center and Fit.
// Scale ignores the free rectangle.
void AlinearHijos(QWidget* panel, const QSizeF& tamDiseno) {
    QRect libre = panel->rect();
    auto ordenar = [&](TAlineacion modo, auto clave) {
        QList<QWidget*> l = hijosCon(panel, modo);
        std::stable_sort(l.begin(), l.end(),
                         [&](QWidget* a, QWidget* b) { return clave(a) < clave(b); });
        return l;
    };
    for (QWidget* w : ordenar(TAlineacion::Top, [](QWidget* w) { return w->y(); })) {
        w->setGeometry(libre.x(), libre.y(), libre.width(), w->height());
        libre.setTop(libre.top() + w->height());
    }
    // Sorting by the negated bottom edge puts the lowest child first, against the free bottom;
    // QRect's bottom is top+height−1, hence the +1.
    for (QWidget* w :
         ordenar(TAlineacion::Bottom, [](QWidget* w) { return -w->geometry().bottom(); })) {
        w->setGeometry(libre.x(), libre.bottom() + 1 - w->height(), libre.width(), w->height());
        libre.setBottom(libre.bottom() - w->height());
    }
    for (QWidget* w : ordenar(TAlineacion::Left, [](QWidget* w) { return w->x(); })) {
        // Side children take whatever height is left, clamped to 0 when Top and Bottom children
        // overfill the panel.
        w->setGeometry(libre.x(), libre.y(), w->width(), std::max(0, libre.height()));
        libre.setLeft(libre.left() + w->width());
    }
    for (QWidget* w :
         ordenar(TAlineacion::Right, [](QWidget* w) { return -w->geometry().right(); })) {
        w->setGeometry(libre.right() + 1 - w->width(), libre.y(), w->width(),
                       std::max(0, libre.height()));
        libre.setRight(libre.right() - w->width());
    }
    // Centred children do not shrink the free rectangle, so several of them overlap at its middle.
    for (QWidget* w : hijosCon(panel, TAlineacion::Center)) {
        QRect r(QPoint(), w->size());
        r.moveLeft(libre.x() + (libre.width() - w->width()) / 2);
        r.moveTop(libre.y() + (libre.height() - w->height()) / 2);
        w->setGeometry(r);
    }
    // Scale children get their recorded geometry times the panel's growth. Example: design
    // 200×100, panel 400×300 and recorded (10,10,50,20) give (20,30,100,60). The step is skipped
    // when the design size has a zero side.
    if (tamDiseno.width() > 0 && tamDiseno.height() > 0) {
        const qreal fx = panel->width() / tamDiseno.width();
        const qreal fy = panel->height() / tamDiseno.height();
        for (QWidget* w : hijosCon(panel, TAlineacion::Scale)) {
            const QRectF g = w->property(kGeometria).toRectF();
            Colocar(w, QRectF(g.x() * fx, g.y() * fy, g.width() * fx, g.height() * fy));
        }
    }
    for (QWidget* w : hijosCon(panel, TAlineacion::Fit)) {
        const QSizeF g = w->property(kGeometria).toRectF().size();
        // A zero recorded size, or no free room, leaves the child 0×0 at the free corner and
        // avoids a division by zero.
        if (g.isEmpty() || libre.width() <= 0 || libre.height() <= 0) {
            w->setGeometry(libre.x(), libre.y(), 0, 0);
            continue;
        }
        // The smaller ratio keeps the proportions. Example: recorded 200×100 in a 300×300 free
        // area gives f=1.5 and a 300×150 box, centred 75 rows down.
        const qreal f = std::min(libre.width() / g.width(), libre.height() / g.height());
        const int ancho = int(std::lround(g.width() * f));
        const int alto = int(std::lround(g.height() * f));
        w->setGeometry(libre.x() + (libre.width() - ancho) / 2,
                       libre.y() + (libre.height() - alto) / 2, ancho, alto);
    }
}

TPanel::TPanel(QWidget* padre, const QRectF& geometria)
    : QFrame(padre), tamDiseno_(geometria.size()) {
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    Colocar(this, geometria);
}

void TPanel::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    AlinearHijos(this, tamDiseno_);
}

TBotonBarra::TBotonBarra(QWidget* padre) : QAbstractButton(padre) {
    // Tab only: a click leaves the keyboard where it was (in the sheet, with its keys).
    setFocusPolicy(Qt::TabFocus);
}

TFondo::TFondo(QWidget* padre, const QColor& relleno) : QWidget(padre), relleno_(relleno) {}

void TFondo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(relleno_);
    // The rectangle is shrunk by one so the one-unit pen's right and bottom edges fall inside the
    // widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

TRectangulo::TRectangulo(QWidget* padre, const QColor& relleno)
    : TBotonBarra(padre), relleno_(relleno) {}

void TRectangulo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(relleno_);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    dibujarFoco(p, relleno_);
}

QImage TRendicion::imagen() const {
    return QImage(recurso_ + QLatin1String(".png"));
}

QString TRendicion::ArchivoPara(int pixeles) const {
    // Example with lado_ 24: 24 pixels gives "<recurso>-24.png", 40 gives "<recurso>-48.png", and
    // 60 falls back to the stored picture.
    for (int lado : {lado_, 2 * lado_})
        if (lado >= pixeles) return QStringLiteral("%1-%2.png").arg(recurso_).arg(lado);
    return recurso_ + QLatin1String(".png");
}

void TRendicion::Dibujar(QPainter& p, QPointF centro, qreal lado, qreal escala, qreal grados) {
    const int pixeles = int(std::lround(lado * escala));
    if (pixeles <= 0) return;
    // The cache is keyed only by its pixel width, so the file is read and scaled again only when
    // that changes. A picture that failed to load stays null, so the next paint tries again.
    if (escalada_.width() != pixeles) {
        QImage imagen(ArchivoPara(pixeles));
        // Only an odd ratio or box size scales: the renditions are drawn as they are.
        if (imagen.width() != pixeles)
            imagen = imagen.scaled(pixeles, pixeles, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        escalada_ = QPixmap::fromImage(imagen);
        escalada_.setDevicePixelRatio(escala);
    }
    if (escalada_.isNull()) return;
    p.save();
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(centro);
    p.rotate(grados);
    p.drawPixmap(QPointF(-lado / 2, -lado / 2), escalada_);
    p.restore();
}

TImagen::TImagen(QWidget* padre, const QString& recurso, int lado, qreal grados)
    : TBotonBarra(padre), rendicion_(recurso, lado), grados_(grados) {
    setCursor(Qt::PointingHandCursor);
}

void TImagen::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) return;
    QPainter p(this);
    // The pictures are square; a box that is not is filled along its shorter side.
    rendicion_.Dibujar(p, QPointF(width() / 2.0, height() / 2.0), std::min(width(), height()),
                       devicePixelRatioF(), grados_);
    // The pictures are drawn on the bars' black.
    dibujarFoco(p, Qt::black);
}

// Space presses a button in every style; Enter too, as on a dialog's buttons.
static bool pulsarConIntro(QAbstractButton* b, QKeyEvent* e) {
    // Only Enter or Return with no modifiers are taken here; anything else, Space included, goes
    // back to the base class.
    if ((e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter) || e->modifiers() != 0)
        return false;
    b->animateClick();
    return true;
}

// A dashed frame inside the box while the button has the keyboard.
static void marcoDeFoco(const QWidget* w, QPainter& p, const QColor& color) {
    if (!w->hasFocus()) return;
    p.save();
    // Without antialiasing the two-unit dotted pen stays on whole pixels, and the one-unit inset
    // keeps it inside the box.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color, 2, Qt::DotLine));
    p.drawRect(QRectF(w->rect()).adjusted(1, 1, -1, -1));
    p.restore();
}

static const QColor kChartreuseFoco(0xFF7FFF00u);

void TBotonBarra::keyPressEvent(QKeyEvent* e) {
    if (!pulsarConIntro(this, e)) QAbstractButton::keyPressEvent(e);
}

void TBotonBarra::dibujarFoco(QPainter& p, const QColor& fondo) const {
    // Chartreuse on the black bars, black or white on a swatch, whichever reads.
    QColor color = kChartreuseFoco;
    // Example: a white swatch (lightness 1) gets a black frame and a dark blue one a white frame;
    // a fill equal to black keeps chartreuse.
    if (fondo != QColor(Qt::black)) color = fondo.lightnessF() > 0.5 ? Qt::black : Qt::white;
    marcoDeFoco(this, p, color);
}

TBotonImagen::TBotonImagen(QWidget* padre, const QString& recurso, int lado,
                           const QString& recursoApagado)
    : QAbstractButton(padre), lado_(lado), encendido_(recurso, lado),
      apagado_(recursoApagado.isEmpty() ? recurso : recursoApagado, lado) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    resize(lado, lado);
}

void TBotonImagen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Pressed, the tile lightens a little, as a button does.
    p.setBrush(isDown() ? QColor(0x30, 0x30, 0x30) : QColor(Qt::black));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    // Each state has its own TRendicion, so switching states does not throw away the other's
    // cached pixmap.
    TRendicion& r = isCheckable() && !isChecked() ? apagado_ : encendido_;
    const qreal lado = std::min(width(), height()) * 0.8;
    r.Dibujar(p, QPointF(width() / 2.0, height() / 2.0), lado, devicePixelRatioF());
    marcoDeFoco(this, p, kChartreuseFoco);
}

void TBotonImagen::keyPressEvent(QKeyEvent* e) {
    if (!pulsarConIntro(this, e)) QAbstractButton::keyPressEvent(e);
}

TBotonTexto::TBotonTexto(QWidget* padre, const QColor& color)
    : QAbstractButton(padre), color_(color) {
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
}

int TBotonTexto::AnchoPara(const QString& texto) const {
    return fontMetrics().horizontalAdvance(texto) + 12;
}

void TBotonTexto::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    p.setFont(font());
    p.drawText(rect().adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
    marcoDeFoco(this, p, color_);
}

void TBotonTexto::keyPressEvent(QKeyEvent* e) {
    if (!pulsarConIntro(this, e)) QAbstractButton::keyPressEvent(e);
}

TEtiquetaAjustada::TEtiquetaAjustada(const QString& texto, QWidget* padre, int arriba, int abajo,
                                     int izquierda)
    : QLabel(texto, padre), arriba_(arriba), abajo_(abajo), izquierda_(izquierda) {}

QFont TEtiquetaAjustada::FuenteDibujada() const {
    QFont f = font();
    // The text itself and the tallest glyphs it may hold: a name typed later must fit too.
    const QString muestra = text() + QStringLiteral("ÁÉÑÓgjpqy");
    // Tries sizes from the font's pixel size down to 7 and keeps the first that fits; if none
    // fits, it ends at 7. A font sized in points has pixelSize −1, so the loop does not run and
    // the font is used unchanged. Example: a band from 4 to 24 allows 19 rows of ink.
    for (int px = f.pixelSize(); px > 6; --px) {
        f.setPixelSize(px);
        // One row spare: at another pixel ratio the glyphs round to other rows.
        if (QFontMetricsF(f).tightBoundingRect(muestra).height() <= abajo_ - arriba_ - 1) break;
    }
    return f;
}

void TEtiquetaAjustada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFont f = FuenteDibujada();
    p.setFont(f);
    p.setPen(palette().color(QPalette::WindowText));
    const QRectF tinta = QFontMetricsF(f).tightBoundingRect(text() + QStringLiteral("ÁÉÑÓgjpqy"));
    // The top of the tallest glyph on the band's first row; the first letter off the edge.
    const qreal base = arriba_ + 0.5 - tinta.top();
    // A glyph reaching left of its origin (a negative left) is pushed right by that amount.
    p.drawText(QPointF(izquierda_ - std::min<qreal>(0, tinta.left()), base), text());
}
