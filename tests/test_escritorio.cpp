// Readable on any desktop: the marks' text measured from a grab of the real sheet in a light and
// a dark palette, the date and the progress chart following the palette, the headers whole with
// a large desktop font; the calendar's training days in bold.
#include "entorno.h"

#include "app/ventana_progreso.h"
#include "app/ventana_teclas.h"
#include "storage/marcas.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QCalendarWidget>
#include <QHeaderView>
#include <QStyleFactory>
#include <QTextCharFormat>

static QPalette paletaOscura() {
    QPalette p;
    const QColor ventana(53, 53, 53), base(42, 42, 42);
    p.setColor(QPalette::Window, ventana);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, ventana);
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::Button, ventana);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::black);
    return p;
}

// Fusion in the palette given, for the scope.
struct Paleta {
    QPalette antes = QApplication::palette();
    explicit Paleta(bool oscura) {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        QApplication::setPalette(oscura ? paletaOscura()
                                        : QApplication::style()->standardPalette());
    }
    ~Paleta() { QApplication::setPalette(antes); }
};

// The text's colour in a cell of a grab: the pixel that stands out most from the cell's
// background (read where the short text does not reach), and the ratio between the two.
static double contrasteDelTexto(const QImage& img, QRect celda) {
    const QColor fondo = img.pixelColor(celda.right() - 3, celda.center().y());
    double mejor = 1;
    for (int y = celda.top() + 2; y < celda.bottom() - 1; ++y)
        for (int x = celda.left() + 1; x < celda.left() + celda.width() / 2; ++x)
            mejor = std::max(mejor, Contraste(img.pixelColor(x, y), fondo));
    return mejor;
}

class TestEscritorio : public QObject {
    Q_OBJECT
  private slots:
    void textoDeLasMarcas_data();
    void textoDeLasMarcas();
    void cabecerasConLetraGrande();
    void graficoEnLaPaleta_data();
    void graficoEnLaPaleta();
    void diasConRutinaEnElCalendario();
    void loQueOyeUnLectorDePantalla();
    void ventanaEnCadaPaleta_data();
    void ventanaEnCadaPaleta();
};

void TestEscritorio::textoDeLasMarcas_data() {
    QTest::addColumn<bool>("oscura");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

void TestEscritorio::textoDeLasMarcas() {
    QFETCH(bool, oscura);
    Paleta paleta(oscura);
    Entorno e;
    e.usuarios("Ana\r\n");
    QList<QByteArray> filas;
    for (int k = 0; k < 8; ++k)
        filas << Entorno::linea({"MMMM", "4", "10", "60"}, kMarcas[k].valor);
    filas << Entorno::linea({"MMMM", "4", "10", "60"});
    e.escribir("20230102Ana.kvr", Entorno::rutina(filas));
    TMain& w = e.abrir();
    e.clicCelda(10, 5); // the selection away from the rows measured
    const QImage img = w.Rutina->viewport()->grab().toImage();
    const qreal dpr = img.devicePixelRatio();
    auto enImagen = [&](QRect r) { return QRect((r.topLeft() * dpr), (r.size() * dpr)); };
    const QColor base = QApplication::palette().color(QPalette::Base);
    for (int k = 0; k < 9; ++k)
        for (int col : {0, 3}) {
            const QRect celda = enImagen(w.Rutina->visualRect(e.celda(k, col)));
            const double c = contrasteDelTexto(img, celda);
            QVERIFY2(c >= 4.5, qPrintable(QStringLiteral("%1, column %2: %3:1")
                                              .arg(k < 8 ? kMarcas[k].nombre : "none")
                                              .arg(col)
                                              .arg(c, 0, 'f', 2)));
        }
    // The tint is still half the mark over the sheet; a mark hard to tell from the sheet (white
    // on a light one) has a frame along the row, an unmarked row none.
    for (int k = 0; k < 8; ++k) {
        const QRect celda = enImagen(w.Rutina->visualRect(e.celda(k, 6)));
        const QColor tinte = img.pixelColor(celda.center()),
                     esperado = ColorDeTinte(kMarcas[k].valor, base);
        QVERIFY2(std::abs(tinte.red() - esperado.red()) <= 1 &&
                     std::abs(tinte.green() - esperado.green()) <= 1 &&
                     std::abs(tinte.blue() - esperado.blue()) <= 1,
                 qPrintable(tinte.name() + " " + esperado.name()));
        const QColor borde = img.pixelColor(celda.center().x(), celda.top());
        if (MarcaConMarco(kMarcas[k].valor, base))
            QVERIFY2(Contraste(borde, ColorDeTinte(kMarcas[k].valor, base)) >= 1.5,
                     kMarcas[k].nombre);
    }
    QCOMPARE(MarcaConMarco(-1, base), !oscura);
    // The grid between the cells of an unmarked row shows on the sheet.
    const QRect libre = enImagen(w.Rutina->visualRect(e.celda(9, 1)));
    double rejilla = 1;
    for (int x = libre.left() - 2; x <= libre.left() + 1; ++x)
        rejilla = std::max(rejilla, Contraste(img.pixelColor(x, libre.center().y()), base));
    QVERIFY2(rejilla >= 1.5, qPrintable(QString::number(rejilla)));
    // The date is drawn in the palette's text colour, readable on its field.
    const QPalette fecha = w.SelecteDate->palette();
    QCOMPARE(fecha.color(QPalette::Text), QApplication::palette().color(QPalette::Text));
    QVERIFY(Contraste(fecha.color(QPalette::Text), fecha.color(QPalette::Base)) >= 4.5);
}

void TestEscritorio::cabecerasConLetraGrande() {
    const QFont antes = QApplication::font();
    QFont grande = antes;
    grande.setPointSizeF(QFontInfo(antes).pointSizeF() + 2);
    QApplication::setFont(grande);
    Entorno e;
    e.usuarios("Ana\r\n");
    TMain& w = e.abrir();
    QHeaderView* h = w.Rutina->horizontalHeader();
    const int anchos[] = {177, 39, 39, 50, 50, 50, 50, 50, 50, 50, 50};
    for (int j = 0; j < 11; ++j) {
        QCOMPARE(h->sectionSize(j), anchos[j]); // the widths stay
        const QString titulo =
            w.Modelo()->headerData(j, Qt::Horizontal, Qt::DisplayRole).toString();
        QVERIFY2(h->fontMetrics().horizontalAdvance(titulo) <= AnchoParaTitulo(h, j),
                 qPrintable(titulo));
        // A header that marks the current column draws its title bold: it fits so too.
        QFont negrita = h->font();
        negrita.setBold(true);
        if (h->highlightSections())
            QVERIFY(QFontMetrics(negrita).horizontalAdvance(titulo) <= AnchoParaTitulo(h, j));
    }
    // The cells keep the desktop's font.
    QCOMPARE(w.Rutina->font().pointSizeF(), grande.pointSizeF());
    QApplication::setFont(antes);
}

void TestEscritorio::graficoEnLaPaleta_data() {
    QTest::addColumn<bool>("oscura");
    QTest::addColumn<int>("ancho");
    for (bool oscura : {false, true})
        for (int ancho : {260, 560})
            QTest::addRow("%s %d", oscura ? "dark" : "light", ancho) << oscura << ancho;
}

void TestEscritorio::graficoEnLaPaleta() {
    QFETCH(bool, oscura);
    QFETCH(int, ancho);
    Paleta paleta(oscura);
    TGraficoProgreso g;
    QList<TDiaProgreso> datos;
    for (int i = 0; i < 10; ++i) {
        TDiaProgreso d;
        d.dia = QDate(2025, 1, 1).addDays(7 * i);
        d.maximo = 60 + i;
        d.unoRM = 70 + i;
        d.volumen = 1000 + 10 * i;
        d.record = true;
        datos << d;
    }
    g.FijarDatos(datos);
    g.resize(ancho, 300);
    // The solid line stands out from the chart's background (3:1, as for a graphic).
    QVERIFY(Contraste(g.ColorLinea(), g.palette().color(QPalette::Base)) >= 3);
    // Every title of the legend whole inside the chart, none over another.
    int lineas = 0;
    const auto leyenda = g.Leyenda(&lineas);
    QCOMPARE(leyenda.size(), 4);
    for (int i = 0; i < leyenda.size(); ++i) {
        const double fin =
            leyenda[i].donde.x() + 22 + g.fontMetrics().horizontalAdvance(leyenda[i].texto);
        QVERIFY2(fin <= ancho, qPrintable(leyenda[i].texto));
        if (i > 0 && leyenda[i].donde.y() == leyenda[i - 1].donde.y())
            QVERIFY(leyenda[i].donde.x() > leyenda[i - 1].donde.x());
    }
    QCOMPARE(lineas > 1, ancho == 260);
    // The chart draws something where the legend is, and the palette's background elsewhere.
    const QImage img = g.grab().toImage();
    QCOMPARE(img.pixelColor(2, img.height() / 2), g.palette().color(QPalette::Base));
}

void TestEscritorio::diasConRutinaEnElCalendario() {
    Entorno e;
    e.usuarios("Ana\r\nLuis\r\n");
    const QByteArray r = Entorno::rutina({Entorno::linea({"Remo"})});
    e.escribir("20230101Ana.kvr", r);
    e.escribir("20221230Ana.kvr", r); // on the page of January, at its edge
    e.escribir("20230115Ana.kvr", r);
    e.escribir("20230103Luis.kvr", r);
    TMain& w = e.abrir();
    // Nothing of the calendar before it opens.
    QVERIFY(!w.SelecteDate->findChild<QCalendarWidget*>());
    auto negrita = [&](QDate d) {
        return w.SelecteDate->calendarWidget()->dateTextFormat(d).fontWeight() == QFont::Bold;
    };
    w.SelecteDate->setFocus();
    QTest::keyClick(w.SelecteDate, Qt::Key_F4);
    QCalendarWidget* c = w.SelecteDate->calendarWidget();
    QVERIFY(c);
    QVERIFY(negrita(QDate(2023, 1, 1)));
    QVERIFY(negrita(QDate(2022, 12, 30)));
    QVERIFY(negrita(QDate(2023, 1, 15)));
    QVERIFY(!negrita(QDate(2023, 1, 2)));
    QVERIFY(!negrita(QDate(2023, 1, 3)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // Another user's days at the next opening; a routine saved meanwhile counts.
    w.Usuario->setCurrentIndex(1);
    e.teclear(0, 0, "Press");
    QTest::keyClick(w.SelecteDate, Qt::Key_Down, Qt::AltModifier);
    QVERIFY(negrita(QDate(2023, 1, 3)));
    QVERIFY(negrita(QDate(2023, 1, 2)));
    QVERIFY(!negrita(QDate(2023, 1, 1)));
    // Another month, as its page shows.
    e.escribir("20230210Luis.kvr", r);
    c->setCurrentPage(2023, 2);
    QVERIFY(negrita(QDate(2023, 2, 10)));
    QVERIFY(e.errores.isEmpty());
}

// What a screen reader is told, as Qt tells it to the AT-SPI bridge (walked with a real client in
// tests/accesible.py): the fields' names, the windows' roles, each mark by its name, the sheet's
// description.
void TestEscritorio::loQueOyeUnLectorDePantalla() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir("20230101Ana.kvr", Entorno::rutina({Entorno::linea({"Remo", "4", "12", "60"})}));
    QList<QByteArray> filas;
    for (int k = 0; k < 8; ++k)
        filas << Entorno::linea({"Remo"}, kMarcas[k].valor);
    filas << Entorno::linea({"Press"});
    e.escribir("20230102Ana.kvr", Entorno::rutina(filas));
    TMain& w = e.abrir();
    auto texto = [](QObject* o, QAccessible::Text t) {
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(o);
        return i ? i->text(t) : QString("<none>");
    };
    QCOMPARE(QAccessible::queryAccessibleInterface(&w)->role(), QAccessible::Window);
    QCOMPARE(texto(w.SelecteDate, QAccessible::Name), QStringLiteral("Fecha"));
    QCOMPARE(texto(w.txtUsuarioNuevo, QAccessible::Name), QStringLiteral("Nuevo usuario"));
    QCOMPARE(w.Nuevo_Usuario->buddy(), static_cast<QWidget*>(w.txtUsuarioNuevo));
    QCOMPARE(texto(w.Rutina, QAccessible::Name), QStringLiteral("Rutina de Ana, lunes 02/01/2023"));
    QAccessibleTableInterface* tabla =
        QAccessible::queryAccessibleInterface(w.Rutina)->tableInterface();
    QVERIFY(tabla);
    const QStringList nombres{"verde", "aguamarina", "blanco",     "gris",
                              "rojo",  "naranja",    "azul claro", "amarillo"};
    for (int k = 0; k < 8; ++k)
        for (int c : {0, 5})
            QCOMPARE(tabla->cellAt(k, c)->text(QAccessible::Description),
                     "marcada en " + nombres[k]);
    QCOMPARE(tabla->cellAt(8, 0)->text(QAccessible::Description), QString());
    // The sheet's description is the selected row's line of the last time.
    e.clicCelda(0, 0);
    QTRY_VERIFY(texto(w.Rutina, QAccessible::Description)
                    .startsWith(QString::fromUtf8("Última vez 01/01")));
    // The other windows are frames too, with their names.
    QTest::keyClick(w.Rutina, Qt::Key_F1);
    QVERIFY(w.VentanaTeclas());
    QCOMPARE(QAccessible::queryAccessibleInterface(w.VentanaTeclas())->role(), QAccessible::Window);
    QCOMPARE(texto(w.VentanaTeclas(), QAccessible::Name), QStringLiteral("Teclas de KORVAL"));
    QTest::keyClick(w.Rutina, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    TVentanaProgreso* progreso = w.findChild<TVentanaProgreso*>();
    QVERIFY(progreso);
    QCOMPARE(QAccessible::queryAccessibleInterface(progreso)->role(), QAccessible::Window);
    QVERIFY(!texto(progreso, QAccessible::Name).isEmpty());
}

void TestEscritorio::ventanaEnCadaPaleta_data() {
    QTest::addColumn<bool>("oscura");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
}

// The window of the README in each palette: the title and the date read on what is behind them.
// With KORVAL_CAPTURAS set to a folder, the window is saved there as korval.png or
// korval-oscuro.png.
void TestEscritorio::ventanaEnCadaPaleta() {
    QFETCH(bool, oscura);
    Paleta paleta(oscura);
    Entorno e;
    e.ahora = QDateTime(QDate(2026, 12, 10), QTime(18, 0));
    e.usuarios("Ana\r\n");
    e.escribir(
        "20261210Ana.kvr",
        Entorno::rutina({Entorno::linea({"Sentadilla", "4", "8", "80", "85", "90", "90"}, -23296),
                         Entorno::linea({"Press banca", "4", "10", "50", "55", "55", "60"}),
                         Entorno::linea({"Remo con barra", "3", "12", "40", "45", "45"}, -5383962),
                         Entorno::linea({"Dominadas", "3", "8", "PC", "PC", "PC-10"}),
                         Entorno::linea({"Peso muerto", "3", "5", "100", "110", "120"}, -8388864),
                         Entorno::linea({"Curl", "3", "12", "12", "12", "14"}),
                         Entorno::linea({"Plancha", "3", "60s"}),
                         Entorno::linea({"Descanso", "", "", "90s"})}));
    TMain& w = e.abrir();
    e.clicCelda(5, 0);
    QApplication::processEvents();
    const QImage img = w.grab().toImage();
    const QPalette p = QApplication::palette();
    QVERIFY(Contraste(w.lblTitulo->palette().color(QPalette::WindowText),
                      p.color(QPalette::Window)) >= 4.5);
    QVERIFY(Contraste(w.SelecteDate->palette().color(QPalette::Text), p.color(QPalette::Base)) >=
            4.5);
    if (qEnvironmentVariableIsSet("KORVAL_CAPTURAS"))
        img.save(qEnvironmentVariable("KORVAL_CAPTURAS") +
                 (oscura ? "/korval-oscuro.png" : "/korval.png"));
}

QTEST_MAIN(TestEscritorio)
#include "test_escritorio.moc"
