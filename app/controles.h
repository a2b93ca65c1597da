// Small toolkit adapters: panels that place their aligned children, plain rectangles and
// clickable pictures.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QRectF>
#include <QWidget>

enum class TAlineacion { Ninguna, Top, Bottom, Left, Right, Center, Scale, Fit };

// Gives a child its alignment within its panel and records its layout geometry (for Scale).
void FijarAlineacion(QWidget* hijo, TAlineacion modo, const QRectF& geometria);
TAlineacion AlineacionDe(const QWidget* hijo);

// Places a panel's aligned children in the order Top, Bottom, Left, Right, Center, Scale, Fit.
// `tamDiseno` is the panel's size in the layout, the base of Scale.
void AlinearHijos(QWidget* panel, const QSizeF& tamDiseno);

// A container with the standard panel look that re-aligns its children when resized.
class TPanel : public QFrame {
    Q_OBJECT
  public:
    TPanel(QWidget* padre, const QRectF& geometria);
    void Realinear() { AlinearHijos(this, tamDiseno_); }

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    QSizeF tamDiseno_;
};

// A button of the window's bars (a picture or a swatch): a click presses it without taking the
// keyboard from the sheet; Tab reaches it, a frame shows it has the keyboard, and Space or Enter
// press it. A screen reader sees a push button with its name.
class TBotonBarra : public QAbstractButton {
    Q_OBJECT
  public:
    explicit TBotonBarra(QWidget* padre);

  protected:
    void keyPressEvent(QKeyEvent* e) override;
    // The focus frame, in a colour that reads on what the button draws.
    void dibujarFoco(QPainter& p, const QColor& fondo) const;
};

// A plain filled rectangle with a one-unit black outline: the bars' backgrounds.
class TFondo : public QWidget {
    Q_OBJECT
  public:
    TFondo(QWidget* padre, const QColor& relleno);

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor relleno_;
};

// A colour swatch: a filled rectangle with a one-unit black outline that is a button.
class TRectangulo : public TBotonBarra {
    Q_OBJECT
  public:
    TRectangulo(QWidget* padre, const QColor& relleno);
    QColor relleno() const { return relleno_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QColor relleno_;
};

// A stored picture at the size it is drawn. `recurso` names it without ".png"; renditions
// "<recurso>-<lado>.png" and "<recurso>-<2 lado>.png" are drawn as they are at device pixel
// ratios 1 and 2. Nothing is decoded before it is first drawn.
class TRendicion {
  public:
    TRendicion(const QString& recurso, int lado) : recurso_(recurso), lado_(lado) {}
    // The stored picture, the source for other ratios.
    QImage imagen() const;
    // The file drawn for `pixeles` device pixels: the smallest rendition at least that large,
    // else the stored picture.
    QString ArchivoPara(int pixeles) const;
    // Draws the picture centred on `centro`, as large as the square `lado` (widget units),
    // turned by `grados`.
    void Dibujar(QPainter& p, QPointF centro, qreal lado, qreal escala, qreal grados = 0);

  private:
    QString recurso_;
    int lado_;
    QPixmap escalada_; // the picture at the size it is drawn, made again only on a resize
};

// A picture scaled to fit its box with its proportions kept: a button of a bar.
class TImagen : public TBotonBarra {
    Q_OBJECT
  public:
    TImagen(QWidget* padre, const QString& recurso, int lado, qreal grados = 0);
    QImage imagen() const { return rendicion_.imagen(); }
    QString ArchivoPara(int pixeles) const { return rendicion_.ArchivoPara(pixeles); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    TRendicion rendicion_;
    qreal grados_;
};

// A button drawn as one of our pictures on a black tile, so it reads on any background; it
// takes the keyboard by Tab or a click, shows a focus frame, and Space or Enter press it. A
// checkable one shows `recursoApagado` while unchecked.
class TBotonImagen : public QAbstractButton {
    Q_OBJECT
  public:
    TBotonImagen(QWidget* padre, const QString& recurso, int lado,
                 const QString& recursoApagado = QString());
    QSize sizeHint() const override { return QSize(lado_, lado_); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    int lado_;
    TRendicion encendido_;
    TRendicion apagado_;
};

// A short text that acts as a button: the small rest countdown in the bottom bar.
class TBotonTexto : public QAbstractButton {
    Q_OBJECT
  public:
    TBotonTexto(QWidget* padre, const QColor& color);
    // The width the text needs, with room for the focus frame.
    int AnchoPara(const QString& texto) const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    QColor color_;
};

// A line of text drawn whole inside a band of its box: from `arriba` to `abajo` (box rows, `abajo`
// excluded) and from `izquierda` on. A font too tall for the band with Spanish's tallest glyphs
// (capital accents, descenders) is drawn smaller: nothing of the text is clipped by the box or
// hidden by what lies over its edge.
class TEtiquetaAjustada : public QLabel {
    Q_OBJECT
  public:
    TEtiquetaAjustada(const QString& texto, QWidget* padre, int arriba, int abajo, int izquierda);
    // The font drawn, for the text shown now.
    QFont FuenteDibujada() const;

  protected:
    void paintEvent(QPaintEvent* e) override;

  private:
    int arriba_, abajo_, izquierda_;
};

// Places a widget at a layout position with floating-point units.
void Colocar(QWidget* w, const QRectF& r);
