// The bar of notices on the real window: a notice of background work while a cell is typed takes
// no key and opens no box; a burst is merged into three lines; a click or Escape closes it, but
// not Escape in a cell's editor; the sheet gives it room and takes it back, and it covers
// nothing; a screen reader hears it without the keyboard moving.
#include "entorno.h"

#include "descanso.h"

#include <QAccessible>
#include <QHeaderView>

class TestBarraAvisos : public QObject {
    Q_OBJECT
  private slots:
    void avisoMientrasSeEscribe();
    void fusion_data();
    void fusion();
    void falloDeFondo();
    void cerrar_data();
    void cerrar();
    void escapeEnElEditorYEnUnPanel();
    void disposicion_data();
    void disposicion();
    void lectorDePantalla();
};

static const char* const kHoy = "20230102Ana.kvr";

static QByteArray hoyInicial() {
    return Entorno::rutina(
        {Entorno::linea({"Press", "4", "10"}), Entorno::linea({"Remo", "3", "12"})});
}

// Types where the keyboard is, key by key, as a person does: a notice that took the keyboard
// would get the rest of the keys.
static void teclearDondeEsta(const QString& texto) {
    for (QChar c : texto) {
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco);
        QTest::keyClick(foco, c.toLatin1());
    }
}

// The sheet's height with no bar of notices: the window less the bars above and below it.
static int altoHojaSinAvisos(const TMain& w) {
    return w.Botonera->y() - w.Rutina->y();
}

// A sync tool's conflict copy beside today's routine while a cell is being typed: its notice
// comes from the folder's watch. The keys go on into the cell, and Enter stores them. The cell is
// on the last row in view, which the bar would cover if the sheet did not follow it.
void TestBarraAvisos::avisoMientrasSeEscribe() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    int fila = w.Rutina->rowAt(w.Rutina->viewport()->height() - 1);
    if (w.Rutina->visualRect(e.celda(fila, 0)).bottom() >= w.Rutina->viewport()->height()) --fila;
    QVERIFY(fila > 2);
    e.clicCelda(fila, 0);
    teclearDondeEsta("Cu"); // the first key opens the cell's editor
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("Cu"));
    const int altoAntes = w.Rutina->height();
    const QString copia = "20230102Ana.sync-conflict-20230102-101500-N3GUVG2.kvr";
    e.escribir(copia, Entorno::rutina({Entorno::linea({"Press", "4", "10", "60"})}));
    QTRY_VERIFY(w.BarraAvisos->isVisible());
    const QString nota =
        "«" + copia + "» puede tener un cambio que no está en la rutina; está en respaldos";
    QCOMPARE(e.notas, QStringList{nota});
    QCOMPARE(w.BarraAvisos->Lineas(), QStringList{nota});
    // No box: the notice went to the bar, and the keyboard is still in the editor.
    QVERIFY(e.avisos.isEmpty());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    QCOMPARE(QApplication::focusWidget(), editor);
    QVERIFY(w.Rutina->height() < altoAntes);
    // The row typed in is still in view above the bar, and so is its editor.
    QVERIFY(w.Rutina->viewport()->rect().contains(w.Rutina->visualRect(e.celda(fila, 0))));
    QVERIFY(w.Rutina->viewport()->rect().contains(editor->geometry()));
    teclearDondeEsta("rl");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    QList<QByteArray> filas{Entorno::linea({"Press", "4", "10"}),
                            Entorno::linea({"Remo", "3", "12"})};
    while (filas.size() < fila)
        filas << Entorno::linea({});
    filas << Entorno::linea({"Curl"});
    QCOMPARE(e.leer(kHoy), Entorno::rutina(filas));
    // Enter belonged to the cell: the bar stays until it is closed.
    QVERIFY(w.BarraAvisos->isVisible());
    QVERIFY(e.errores.isEmpty());
}

void TestBarraAvisos::fusion_data() {
    QTest::addColumn<QStringList>("avisos"); // in the order they come
    QTest::addColumn<QStringList>("lineas"); // on the bar, top first
    auto numerados = [](int n) {
        QStringList r;
        for (int i = 1; i <= n; ++i)
            r << QStringLiteral("Aviso %1").arg(i);
        return r;
    };
    QTest::newRow("1") << numerados(1) << QStringList{"Aviso 1"};
    QTest::newRow("3") << numerados(3) << QStringList{"Aviso 3", "Aviso 2", "Aviso 1"};
    QTest::newRow("4") << numerados(4) << QStringList{"Aviso 4", "Aviso 3", "Aviso 2 y 1 más"};
    QTest::newRow("50") << numerados(50)
                        << QStringList{"Aviso 50", "Aviso 49", "Aviso 48 y 47 más"};
    // A notice told again comes up to the top instead of taking another line.
    QTest::newRow("repeated") << QStringList{"A", "B", "A"} << QStringList{"A", "B"};
    // A notice of several lines takes one.
    QTest::newRow("line breaks") << QStringList{"Uno\ndos"} << QStringList{"Uno dos"};
}

void TestBarraAvisos::fusion() {
    QFETCH(QStringList, avisos);
    QFETCH(QStringList, lineas);
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    QVERIFY(w.BarraAvisos->isHidden());
    QCOMPARE(w.BarraAvisos->height(), 0);
    for (const QString& a : avisos)
        emit w.Sesion()->aviso(a);
    QVERIFY(w.BarraAvisos->isVisible());
    QCOMPARE(w.BarraAvisos->Lineas(), lineas);
    QCOMPARE(e.notas, avisos);
    QVERIFY(e.avisos.isEmpty());
    // As tall as its lines, no taller.
    const int alto = w.BarraAvisos->height();
    const int linea = w.BarraAvisos->fontMetrics().height();
    QVERIFY2(alto >= lineas.size() * linea && alto < lineas.size() * (linea + 4) + 10,
             qPrintable(QString::number(alto)));
    // Its tooltip has the notices whole, and how to close them.
    QVERIFY(w.BarraAvisos->toolTip().startsWith(lineas.first()));
    QVERIFY(w.BarraAvisos->toolTip().endsWith(
        "Un clic o " + QKeySequence(Qt::Key_Escape).toString(QKeySequence::NativeText) +
        " en la hoja los cierra"));
}

// A failure of background work (a journal that cannot be written) is a notice too, not an error
// box, with the full stop an error's text gets.
void TestBarraAvisos::falloDeFondo() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    emit w.Sesion()->fallo("No se pudo revisar «20230101Ana.kvr»: Disk full");
    QCOMPARE(e.notas, QStringList{"No se pudo revisar «20230101Ana.kvr»: Disk full."});
    QVERIFY(e.errores.isEmpty());
    QCOMPARE(w.BarraAvisos->Lineas(), e.notas);
}

void TestBarraAvisos::cerrar_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("click") << "clic";
    QTest::newRow("Escape on the sheet") << "escape en la hoja";
    QTest::newRow("Escape on the bar") << "escape en la barra";
    QTest::newRow("Enter on the bar") << "intro en la barra";
}

void TestBarraAvisos::cerrar() {
    QFETCH(QString, como);
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    const QRect hoja = w.Rutina->geometry();
    e.clicCelda(1, 1);
    emit w.Sesion()->aviso("Uno");
    emit w.Sesion()->aviso("Dos");
    QVERIFY(w.BarraAvisos->isVisible());
    QCOMPARE(w.Rutina->height(), hoja.height() - w.BarraAvisos->height());
    // Showing took nothing from the keyboard.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    if (como == "clic") {
        QTest::mouseClick(w.BarraAvisos, Qt::LeftButton);
    } else if (como == "escape en la hoja") {
        QTest::keyClick(w.Rutina, Qt::Key_Escape);
    } else {
        // Ctrl+Tab leaves the sheet for the bar, the next control below it.
        QTest::keyClick(w.Rutina, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.BarraAvisos));
        QTest::keyClick(w.BarraAvisos,
                        como == "intro en la barra" ? Qt::Key_Return : Qt::Key_Escape);
    }
    QVERIFY(w.BarraAvisos->isHidden());
    QVERIFY(w.BarraAvisos->Pendientes().isEmpty());
    QCOMPARE(w.Rutina->geometry(), hoja);
    // The keyboard is in the sheet, on the cell it was on.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    QCOMPARE(w.Rutina->currentIndex(), e.celda(1, 1));
    // A new notice opens it again with that notice alone.
    emit w.Sesion()->aviso("Tres");
    QCOMPARE(w.BarraAvisos->Lineas(), QStringList{"Tres"});
    QCOMPARE(e.leer(kHoy), hoyInicial());
    QVERIFY(e.errores.isEmpty());
}

// Escape in a cell's editor gives up the text and leaves the bar; Escape on the new-user panel
// closes the panel and leaves the bar. Then Escape on the sheet closes the bar.
void TestBarraAvisos::escapeEnElEditorYEnUnPanel() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    emit w.Sesion()->aviso("Se tomó en «20230101Ana.kvr» un cambio hecho fuera de KORVAL");
    e.clicCelda(0, 0);
    teclearDondeEsta("Dips");
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    QCOMPARE(e.valor(0, 0), QStringLiteral("Press"));
    QVERIFY(w.BarraAvisos->isVisible());
    QTest::keyClick(w.Rutina, Qt::Key_N, Qt::ControlModifier);
    QVERIFY(w.NuevoUsuario->isVisible());
    QTest::keyClick(w.txtUsuarioNuevo, Qt::Key_Escape);
    QVERIFY(w.NuevoUsuario->isHidden());
    QVERIFY(w.BarraAvisos->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    QTest::keyClick(w.Rutina, Qt::Key_Escape);
    QVERIFY(w.BarraAvisos->isHidden());
    QCOMPARE(e.leer(kHoy), hoyInicial());
    QVERIFY(e.errores.isEmpty());
}

void TestBarraAvisos::disposicion_data() {
    QTest::addColumn<QSize>("tam");
    QTest::addColumn<int>("avisos");
    QTest::addColumn<bool>("descanso"); // the small rest countdown in the bottom bar
    for (QSize tam : {QSize(425, 713), QSize(1101, 758), QSize(1200, 500), QSize(425, 225)})
        for (int avisos : {1, 3})
            for (bool descanso : {false, true})
                QTest::addRow("%dx%d, %d, %s", tam.width(), tam.height(), avisos,
                              descanso ? "rest" : "no rest")
                    << tam << avisos << descanso;
}

// Between the sheet and the bottom bar, the window's width, covering neither; the sheet gives it
// its height and takes it back, at every size of the window's own layout test.
void TestBarraAvisos::disposicion() {
    QFETCH(QSize, tam);
    QFETCH(int, avisos);
    QFETCH(bool, descanso);
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press", "", "", "90s"})}));
    TMain& w = e.abrir(tam);
    if (descanso) {
        e.clicCelda(0, 3);
        QTest::mouseClick(w.Image6, Qt::LeftButton);
        QTest::mouseClick(w.btnSeguir, Qt::LeftButton);
        QVERIFY(w.lblDescanso->isVisible());
    }
    const QRect hoja = w.Rutina->geometry();
    QCOMPARE(hoja.height(), altoHojaSinAvisos(w));
    for (int i = 0; i < avisos; ++i)
        emit w.Sesion()->aviso(QStringLiteral("Aviso %1 con un texto largo que no cabe en una "
                                              "ventana estrecha y se acorta al dibujarse")
                                   .arg(i));
    QApplication::processEvents();
    const QRect barra = w.BarraAvisos->geometry();
    QVERIFY(w.BarraAvisos->isVisible());
    QCOMPARE(barra.left(), 0);
    QCOMPARE(barra.width(), tam.width());
    QCOMPARE(barra.bottom() + 1, w.Botonera->y());
    QCOMPARE(w.Rutina->geometry(), QRect(hoja.topLeft(), QSize(tam.width(), barra.top() - 64)));
    QVERIFY(!barra.intersects(w.Rutina->geometry()));
    QVERIFY(!barra.intersects(w.Botonera->geometry()));
    QVERIFY(!barra.intersects(w.lblTitulo->geometry()));
    QVERIFY(w.Rutina->height() > 0);
    // What is at the bar's corners is the bar: nothing lies over it.
    for (QPoint p : {barra.topLeft(), barra.bottomRight(), barra.center()})
        QCOMPARE(w.pnlMain->childAt(p), static_cast<QWidget*>(w.BarraAvisos));
    // Every notice has its line when the sheet keeps its header and a row beside them; one line
    // always, drawn whole inside the bar.
    const int fila = w.Rutina->horizontalHeader()->height() + w.Rutina->rowHeight(0);
    const int lineas = int(w.BarraAvisos->Lineas().size());
    if (hoja.height() - w.BarraAvisos->AltoPara(10000) >= fila)
        QCOMPARE(lineas, avisos);
    else
        QVERIFY(lineas >= 1);
    QVERIFY(lineas * w.BarraAvisos->fontMetrics().height() <= barra.height());
    // A resize keeps it in its place.
    w.resize(tam.width() + 100, tam.height() + 50);
    QApplication::processEvents();
    QCOMPARE(w.BarraAvisos->geometry().bottom() + 1, w.Botonera->y());
    QCOMPARE(w.BarraAvisos->width(), tam.width() + 100);
    QCOMPARE(w.Rutina->geometry().bottom() + 1, w.BarraAvisos->y());
    w.resize(tam);
    QApplication::processEvents();
    QTest::mouseClick(w.BarraAvisos, Qt::LeftButton);
    QCOMPARE(w.Rutina->geometry(), hoja);
    if (descanso) {
        // The rest ends: the bottom bar and the sheet are as they were without either.
        e.relojMs += 3600000;
        tick(w);
        QCOMPARE(w.Botonera->height(), kAltoBotonera);
        QCOMPARE(w.Rutina->geometry(), QRect(0, 64, tam.width(), std::max(0, tam.height() - 161)));
    }
}

// A screen reader finds a status bar named "Avisos" whose description is the notice, and is
// told when it changes; the keyboard stays where it was. Qt tells a screen reader only through
// a live accessibility bridge: on X11 with the AT-SPI bus up (test_barra_avisos_atspi); with
// none the event is not checked.
static QList<QAccessible::Event>* eventosDeLaBarra = nullptr;
static QObject* barraEscuchada = nullptr;

static void escucharEvento(QAccessibleEvent* ev) {
    if (eventosDeLaBarra && ev->object() == barraEscuchada) *eventosDeLaBarra << ev->type();
}

void TestBarraAvisos::lectorDePantalla() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    const bool puente = QGuiApplication::platformName() == QLatin1String("xcb");
    if (puente) QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    e.clicCelda(0, 1);
    QList<QAccessible::Event> eventos;
    eventosDeLaBarra = &eventos;
    barraEscuchada = w.BarraAvisos;
    const QAccessible::UpdateHandler antes = QAccessible::installUpdateHandler(escucharEvento);
    emit w.Sesion()->aviso("Se añadieron usuarios de otro equipo: Eva");
    QAccessible::installUpdateHandler(antes);
    eventosDeLaBarra = nullptr;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w.BarraAvisos);
    QVERIFY(i);
    QCOMPARE(i->role(), QAccessible::StatusBar);
    QCOMPARE(i->text(QAccessible::Name), QStringLiteral("Avisos"));
    QCOMPARE(i->text(QAccessible::Description),
             QStringLiteral("Se añadieron usuarios de otro equipo: Eva"));
    QVERIFY(!i->state().invisible);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    if (puente) QVERIFY(eventos.contains(QAccessible::DescriptionChanged));
    // A click closes it and leaves the keyboard in the sheet.
    QTest::mouseClick(w.BarraAvisos, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    QVERIFY(!i->text(QAccessible::Description).contains("Eva"));
    QVERIFY(i->state().invisible);
    if (!puente) QSKIP("no accessibility bridge on this platform: the event was not checked");
}

QTEST_MAIN(TestBarraAvisos)
#include "test_barra_avisos.moc"
