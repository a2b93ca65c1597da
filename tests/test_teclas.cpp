// Every action by keyboard: the tab order through the real window, Ctrl+Tab out of the sheet,
// each key of the one table acting as its picture (bytes on disk where it writes), none under a
// panel, the tooltips, the keys window and the README naming them. Runs on the offscreen
// platform and again on X11 under Xvfb, whose key bindings (Ctrl+U in a line edit) the offscreen
// platform lacks.
#include "entorno.h"

#include "app/ventana_teclas.h"
#include "storage/marcas.h"

#include <QClipboard>
#include <QTableWidget>

static const char* const kHoy = "20230102Ana.kvr";

static QByteArray hoyInicial() {
    return Entorno::rutina(
        {Entorno::linea({"Press", "4", "10"}), Entorno::linea({"Remo", "3", "12"})});
}

static void tecla(QKeySequence s) {
    QWidget* foco = QApplication::focusWidget();
    QVERIFY(foco);
    QTest::keySequence(foco, s);
    QApplication::processEvents();
}

static void tabular(Qt::KeyboardModifiers m = {}) {
    QWidget* foco = QApplication::focusWidget();
    QVERIFY(foco);
    QTest::keyClick(foco, m & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, m);
    QApplication::processEvents();
}

// A widget's name in the tab order's messages.
static QString nombre(TMain& w, QWidget* x) {
    const QList<QPair<QWidget*, const char*>> nombres{{w.Usuario, "usuario"},
                                                      {w.Image3, "anterior"},
                                                      {w.SelecteDate, "fecha"},
                                                      {w.Image4, "siguiente"},
                                                      {w.Rutina, "hoja"},
                                                      {w.Image1, "bajar"},
                                                      {w.importar_a_hoy, "repetir"},
                                                      {w.Image5, "colores"},
                                                      {w.Image6, "reloj"},
                                                      {w.btnImportar, "importar"},
                                                      {w.btnCompartir, "compartir"},
                                                      {w.Image2, "subir"},
                                                      {w.c1, "c1"},
                                                      {w.c2, "c2"},
                                                      {w.c3, "c3"},
                                                      {w.c4, "c4"},
                                                      {w.c5, "c5"},
                                                      {w.c6, "c6"},
                                                      {w.c7, "c7"},
                                                      {w.c8, "c8"}};
    for (const auto& n : nombres)
        if (x == n.first || (x && n.first->isAncestorOf(x))) return n.second;
    return x ? x->metaObject()->className() : "nada";
}

class TestTeclas : public QObject {
    Q_OBJECT
  private slots:
    void ordenDeTabulacion();
    void salirDeLaHoja();
    void teclasComoSusImagenes_data();
    void teclasComoSusImagenes();
    void repetirYCompartir();
    void ningunaBajoUnPanel();
    void clicEnImagenDejaLaHoja();
    void teclasDelEditorGanan();
    void ventanaDeTeclasYAyudas();
};

void TestTeclas::ordenDeTabulacion() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    QTest::mouseClick(w.Image3, Qt::LeftButton); // a past day: "Repetir hoy" shows
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    // From the sheet, Ctrl+Tab; then Tab round the whole window, once.
    QStringList vistos{nombre(w, QApplication::focusWidget())};
    QTest::keyClick(w.Rutina, Qt::Key_Tab, Qt::ControlModifier);
    for (int i = 0; i < 40 && vistos.size() < 25; ++i) {
        const QString n = nombre(w, QApplication::focusWidget());
        if (n != vistos.last()) vistos << n;
        if (n == "hoja" && vistos.size() > 1) break;
        tabular();
    }
    const QStringList orden{"hoja",      "bajar",     "repetir", "colores", "reloj",   "importar",
                            "compartir", "subir",     "c1",      "c2",      "c3",      "c4",
                            "c5",        "c6",        "c7",      "c8",      "usuario", "anterior",
                            "fecha",     "siguiente", "hoja"};
    QCOMPARE(vistos, orden);
    // Backwards from the sheet with Shift+Tab, the swatches hidden: they are skipped.
    QTest::keyClick(w.Rutina, Qt::Key_0, Qt::ControlModifier);
    QVERIFY(w.c1->isHidden());
    w.Image2->setFocus();
    tabular();
    QCOMPARE(nombre(w, QApplication::focusWidget()), QStringLiteral("usuario"));
    tabular(Qt::ShiftModifier);
    QCOMPARE(nombre(w, QApplication::focusWidget()), QStringLiteral("subir"));
    // Space presses a picture that has the keyboard; Enter too.
    w.Image4->setFocus();
    QTest::keyClick(w.Image4, Qt::Key_Space);
    QCOMPARE(w.SelecteDate->date(), QDate(2023, 1, 2));
    w.Image3->setFocus();
    QTest::keyClick(w.Image3, Qt::Key_Return);
    QTRY_COMPARE(w.SelecteDate->date(), QDate(2023, 1, 1));
}

void TestTeclas::salirDeLaHoja() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    // Tab stays in the sheet, moving between cells.
    e.clicCelda(0, 1);
    QTest::keyClick(w.Rutina, Qt::Key_Tab);
    QVERIFY(w.Rutina->isAncestorOf(QApplication::focusWidget()) ||
            QApplication::focusWidget() == w.Rutina);
    // From an open editor Ctrl+Shift+Tab stores the text and leaves for the control before.
    QLineEdit* editor = e.editar(1, 0);
    QVERIFY(editor);
    editor->setText("Curl");
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Image4));
    QVERIFY(e.leer(kHoy).contains("\r\nCurl|3|12|"));
    // And Ctrl+Tab from the sheet goes on to the bottom bar.
    e.clicCelda(0, 0);
    QTest::keyClick(w.Rutina, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Image1));
    QVERIFY(e.errores.isEmpty());
}

void TestTeclas::teclasComoSusImagenes_data() {
    QTest::addColumn<QKeySequence>("tecla");
    QTest::addColumn<bool>("muestras");
    QTest::addColumn<QByteArray>("bytes"); // today's routine after the key, on row 1 picked
    const QByteArray press = Entorno::linea({"Press", "4", "10"});
    for (int k = 0; k < 8; ++k)
        for (bool muestras : {true, false})
            QTest::addRow("Ctrl+%d%s", k + 1, muestras ? "" : " swatches hidden")
                << QKeySequence(Qt::CTRL | (Qt::Key_1 + k)) << muestras
                << Entorno::rutina({press, Entorno::linea({"Remo", "3", "12"}, kMarcas[k].valor)});
    QTest::newRow("Ctrl+Down") << QKeySequence(Qt::CTRL | Qt::Key_Down) << false
                               << Entorno::rutina({press, Entorno::linea({}),
                                                   Entorno::linea({"Remo", "3", "12"})});
    QTest::newRow("Ctrl+Up") << QKeySequence(Qt::CTRL | Qt::Key_Up) << false
                             << Entorno::rutina({Entorno::linea({"Remo", "3", "12"}), press});
}

void TestTeclas::teclasComoSusImagenes() {
    QFETCH(QKeySequence, tecla);
    QFETCH(bool, muestras);
    QFETCH(QByteArray, bytes);
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    if (!muestras) QTest::keyClick(w.Rutina, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.c1->isVisible(), muestras);
    e.clicCelda(1, 2);
    ::tecla(tecla);
    QCOMPARE(e.leer(kHoy), bytes);
    QVERIFY(e.errores.isEmpty());
}

void TestTeclas::repetirYCompartir() {
    Entorno e;
    e.usuarios("Ana\r\nLuis\r\n");
    e.escribir(kHoy, hoyInicial());
    const QByteArray ayer = Entorno::rutina({Entorno::linea({"Curl", "3"})});
    e.escribir("20230101Ana.kvr", ayer);
    TMain& w = e.abrir();
    // Ctrl+Shift+R does nothing on today, as its picture is not there.
    tecla(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QCOMPARE(e.leer(kHoy), hoyInicial());
    tecla(QKeySequence(Qt::ALT | Qt::Key_Left));
    tecla(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    QCOMPARE(w.SelecteDate->date(), QDate(2023, 1, 2));
    QCOMPARE(e.leer(kHoy), ayer);
    // Ctrl+Shift+C shares; Ctrl+O opens the import dialog in the data folder and imports the
    // file picked onto today.
    tecla(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    QVERIFY(QGuiApplication::clipboard()->text().contains("Curl"));
    QCOMPARE(e.avisos.last(), QStringLiteral("Rutina copiada al portapapeles"));
    const QByteArray otra = Entorno::rutina({Entorno::linea({"Dips", "3", "10"}, -65536)});
    e.escribir("20221220Ana.kvr", otra);
    e.archivoElegido = e.ruta("20221220Ana.kvr");
    tecla(QKeySequence(Qt::CTRL | Qt::Key_O));
    QCOMPARE(e.dialogos.last(), e.datos + "|KORVAL files (*.kvr)|*.kvr");
    QCOMPARE(e.leer(kHoy), otra);
    // Ctrl+U and Ctrl+Shift+F go to the user and the date; Ctrl+N opens the new-user panel.
    tecla(QKeySequence(Qt::CTRL | Qt::Key_U));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Usuario));
    QTest::keyClick(w.Usuario, Qt::Key_Down);
    QCOMPARE(w.Usuario->currentText(), QStringLiteral("Luis"));
    tecla(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QVERIFY(QApplication::focusWidget() == w.SelecteDate ||
            w.SelecteDate->isAncestorOf(QApplication::focusWidget()));
    tecla(QKeySequence(Qt::CTRL | Qt::Key_N));
    QVERIFY(w.NuevoUsuario->isVisible());
    QTest::keyClick(w.txtUsuarioNuevo, Qt::Key_Escape);
    QVERIFY(w.NuevoUsuario->isHidden());
    // Ctrl+Q and Ctrl+W close the window.
    for (QKeySequence cerrar :
         {QKeySequence(Qt::CTRL | Qt::Key_Q), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        e.abrir();
        QVERIFY(e.w->isVisible());
        tecla(cerrar);
        QVERIFY(!e.w->isVisible());
    }
    QVERIFY(e.errores.isEmpty());
}

void TestTeclas::ningunaBajoUnPanel() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    e.escribir("20230101Ana.kvr", Entorno::rutina({Entorno::linea({"Curl", "3"})}));
    TMain& w = e.abrir();
    e.clicCelda(1, 0);
    tecla(QKeySequence(Qt::ALT | Qt::Key_Left));
    tecla(QKeySequence(Qt::CTRL | Qt::Key_N));
    QVERIFY(w.NuevoUsuario->isVisible());
    for (const TTecla& t : TablaDeTeclas()) {
        if (t.ambito == TAmbito::Siempre || t.teclas.first() == QKeySequence(Qt::Key_F1)) continue;
        // The panel's own keys: Return is its OK, Escape its X, Backspace edits the name.
        for (const QKeySequence& s : t.teclas)
            if (s[0].key() != Qt::Key_Tab && s[0].key() != Qt::Key_Backtab &&
                s[0].key() != Qt::Key_Return && s[0].key() != Qt::Key_Backspace &&
                s[0].key() != Qt::Key_Escape)
                QTest::keySequence(w.txtUsuarioNuevo, s);
    }
    QVERIFY(w.NuevoUsuario->isVisible());
    QVERIFY(w.isVisible());
    QCOMPARE(w.SelecteDate->date(), QDate(2023, 1, 1));
    QCOMPARE(e.leer(kHoy), hoyInicial());
    QCOMPARE(e.archivos(), (QStringList{"20230101Ana.kvr", kHoy, "USRS.kvldat"}));
    QVERIFY(e.dialogos.isEmpty());
}

void TestTeclas::clicEnImagenDejaLaHoja() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    e.clicCelda(1, 0);
    QTest::mouseClick(w.Image5, Qt::LeftButton);
    QTest::mouseClick(w.c2, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    tecla(QKeySequence(Qt::Key_Delete));
    QVERIFY2(e.leer(kHoy).contains("\r\n|3|12||||||||||-16711681\r\n"), e.leer(kHoy).left(120));
    tecla(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(e.leer(kHoy).contains("\r\nRemo|3|12||||||||||-16711681\r\n"));
}

void TestTeclas::teclasDelEditorGanan() {
    Entorno e;
    e.usuarios("Ana\r\nLuis\r\n");
    e.escribir(kHoy, hoyInicial());
    TMain& w = e.abrir();
    QLineEdit* editor = e.editar(0, 0);
    QVERIFY(editor);
    editor->setText("Sentadilla");
    // A key of the window in an open editor stores the text first.
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
    QVERIFY2(e.leer(kHoy).startsWith("Sentadilla|4|10||||||||||-1\r\n"), e.leer(kHoy).left(120));
    // Ctrl+U in an editor: on X11 the line edit's own (the line cleared); elsewhere the window
    // goes to the user selector. Either way the user stays the same.
    editor = e.editar(1, 0);
    QVERIFY(editor);
    editor->setText("Dominadas");
    QTest::keyClick(editor, Qt::Key_U, Qt::ControlModifier);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(editor));
        QCOMPARE(editor->text(), QString());
    }
    QCOMPARE(w.Usuario->currentText(), QStringLiteral("Ana"));
    // Going to the date from an editor stores what it holds first.
    editor = e.editar(2, 0);
    QVERIFY(editor);
    editor->setText("Fondos");
    QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(e.leer(kHoy).contains("\r\nFondos||||||||||||0\r\n"));
    QVERIFY(QApplication::focusWidget() == w.SelecteDate ||
            w.SelecteDate->isAncestorOf(QApplication::focusWidget()));
    // The date is Ctrl+Shift+F, not Ctrl+D, which X11 gives Delete as its second key.
    e.clicCelda(1, 1);
    QTest::keyClick(w.Rutina, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
}

void TestTeclas::ventanaDeTeclasYAyudas() {
    Entorno e;
    e.usuarios("Ana\r\n");
    TMain& w = e.abrir();
    tecla(QKeySequence(Qt::Key_F1));
    TVentanaTeclas* v = w.VentanaTeclas();
    QVERIFY(v && v->isVisible());
    QCOMPARE(v->windowTitle(), QStringLiteral("Teclas de KORVAL"));
    const QList<TTecla>& tabla = TablaDeTeclas();
    QCOMPARE(v->Tabla()->rowCount(), tabla.size());
    // The README lists every key of the table.
    QFile leeme(QStringLiteral(KORVAL_FUENTES "/README.md"));
    QVERIFY(leeme.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(leeme.readAll());
    for (int i = 0; i < tabla.size(); ++i) {
        QCOMPARE(v->Tabla()->item(i, 0)->text(), TextoDeTeclas(tabla[i]));
        QCOMPARE(v->Tabla()->item(i, 1)->text(), tabla[i].que);
        for (const QKeySequence& s : tabla[i].teclas)
            QVERIFY2(texto.contains(s.toString(QKeySequence::PortableText)),
                     qPrintable(s.toString(QKeySequence::PortableText)));
        // A control's tooltip names its key.
        if (tabla[i].control) {
            QWidget* c = tabla[i].control(w);
            QVERIFY2(
                c->toolTip().contains(tabla[i].teclas.first().toString(QKeySequence::NativeText)),
                qPrintable(c->toolTip()));
        }
    }
    QTest::keyClick(v, Qt::Key_Escape);
    QVERIFY(!v->isVisible());
}

QTEST_MAIN(TestTeclas)
#include "test_teclas.moc"
