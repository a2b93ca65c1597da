// Two windows on one data folder, and files changed behind a window's back: nothing one writer
// saved is lost to the other, and a window shows what is on disk.
#include "entorno.h"

#include <QLineEdit>

class TestDosVentanas : public QObject {
    Q_OBJECT
  private slots:
    void dosVentanas_data();
    void dosVentanas();
    void archivoCambiadoPorOtroPrograma();
    void archivoCambiadoConEditorAbierto();
    void filaMovidaYEditadaConEditorAbierto();
    void copiaEnConflictoConLaVentanaAbierta();
    void archivoBorrado();
    void rutinaQueAparece();
    void listaDeUsuariosCambiada();
};

static const char* const kHoy = "20230102Ana.kvr";

// Types into a cell of a given window and presses Enter. Events are sent straight to the
// widgets, so the window's file watcher sees nothing meanwhile: the save meets the other
// window's version unannounced.
static void teclearEn(TMain& w, int fila, int col, const QString& texto) {
    const QModelIndex i = w.Modelo()->index(fila, col);
    w.Rutina->setCurrentIndex(i);
    w.Rutina->edit(i);
    auto* e = qobject_cast<QLineEdit*>(w.Rutina->indexWidget(i));
    QVERIFY(e);
    e->selectAll();
    QTest::keyClicks(e, texto);
    QTest::keyClick(e, Qt::Key_Return);
}

static std::unique_ptr<TMain> otraVentana() {
    auto w = std::make_unique<TMain>();
    w->show();
    (void)QTest::qWaitForWindowExposed(w.get());
    QApplication::processEvents();
    // The journals are read on a worker after the first paint; the test edits once they are.
    for (int i = 0; i < 400 && (!w->Sesion()->Activa() || w->Sesion()->Leyendo()); ++i)
        QTest::qWait(5);
    w->Sesion()->FijarQuietud(100);
    return w;
}

void TestDosVentanas::dosVentanas_data() {
    QTest::addColumn<QString>("b"); // what window B does, then A
    QTest::addColumn<QString>("a");
    QTest::addColumn<QByteArray>("archivo");
    QTest::addColumn<bool>(
        "choque"); // both changed one cell: the later stays, the notice names the other
    QTest::newRow("celdas distintas")
        << "celda 0 3 60"
        << "celda 1 1 5"
        << Entorno::rutina(
               {Entorno::linea({"Press", "4", "10", "60"}), Entorno::linea({"Remo", "5", "12"})})
        << false;
    QTest::newRow("la misma celda") << "celda 1 1 4"
                                    << "celda 1 1 5"
                                    << Entorno::rutina({Entorno::linea({"Press", "4", "10"}),
                                                        Entorno::linea({"Remo", "5", "12"})})
                                    << true;
    QTest::newRow("filas contra celda")
        << "celda 0 3 60"
        << "bajar 0"
        << Entorno::rutina(
               {Entorno::linea({"Remo", "3", "12"}), Entorno::linea({"Press", "4", "10", "60"})})
        << false;
    // B moves Press down; A, still showing Press on row 0, changes its sets: they go to Press.
    QTest::newRow("bajar contra celda") << "bajar 0"
                                        << "celda 0 1 5"
                                        << Entorno::rutina({Entorno::linea({"Remo", "3", "12"}),
                                                            Entorno::linea({"Press", "5", "10"})})
                                        << false;
    QTest::newRow("bajar contra bajar") << "bajar 0"
                                        << "bajar 0"
                                        << Entorno::rutina({Entorno::linea({"Remo", "3", "12"}),
                                                            Entorno::linea({"Press", "4", "10"})})
                                        << false;
    QTest::newRow("marca contra celda")
        << "marca 0"
        << "celda 0 1 5"
        << Entorno::rutina(
               {Entorno::linea({"Press", "5", "10"}, -65536), Entorno::linea({"Remo", "3", "12"})})
        << false;
}

static void hacerEn(TMain& w, const QString& accion) {
    const QStringList p = accion.split(u' ');
    if (p[0] == "celda") {
        teclearEn(w, p[1].toInt(), p[2].toInt(), p[3]);
    } else if (p[0] == "bajar") {
        w.Rutina->setCurrentIndex(w.Modelo()->index(p[1].toInt(), 0));
        QTest::mouseClick(w.Image1, Qt::LeftButton);
    } else if (p[0] == "marca") {
        w.Rutina->setCurrentIndex(w.Modelo()->index(p[1].toInt(), 0));
        QTest::mouseClick(w.Image5, Qt::LeftButton);
        QTest::mouseClick(w.c5, Qt::LeftButton);
    }
}

void TestDosVentanas::dosVentanas() {
    QFETCH(QString, b);
    QFETCH(QString, a);
    QFETCH(QByteArray, archivo);
    QFETCH(bool, choque);
    Entorno e;
    e.usuarios("Ana\r\n");
    const QByteArray inicial = Entorno::rutina(
        {Entorno::linea({"Press", "4", "10"}), Entorno::linea({"Remo", "3", "12"})});
    e.escribir(kHoy, inicial);
    TMain& va = e.abrir();
    std::unique_ptr<TMain> vb = otraVentana();
    hacerEn(*vb, b);
    const QByteArray deB = e.leer(kHoy);
    QVERIFY(deB != inicial);
    hacerEn(va, a);
    QCOMPARE(e.leer(kHoy), archivo);
    // A shows what is on disk now, B's edit included.
    QCOMPARE(FormatearRutina(va.A(), va.C(), 100, 11), archivo);
    QVERIFY(e.errores.isEmpty());
    // Nothing is set aside: B's value stays in the journal, and the notice names it.
    QVERIFY(QDir(e.datos + "/respaldos").entryList(QDir::Files).isEmpty());
    QCOMPARE(e.notas, choque ? QStringList{"En «Remo» «5» sustituyó a «4»; «4» sigue en el diario"}
                             : QStringList());
    QVERIFY(e.avisos.isEmpty());
    // B follows the file too, without anyone touching it.
    QTRY_COMPARE(FormatearRutina(vb->A(), vb->C(), 100, 11), archivo);
}

// A sync tool delivers a new version while no editor is open: the sheet shows it.
void TestDosVentanas::archivoCambiadoPorOtroPrograma() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press"})}));
    TMain& w = e.abrir();
    e.clicCelda(0, 0);
    QByteArray nueva = Entorno::rutina({Entorno::linea({"Press", "4"}), Entorno::linea({"Remo"}),
                                        Entorno::linea({"Curl"}), Entorno::linea({"Dips"})});
    QFile f(e.ruta(".sync-tmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(nueva);
    f.close();
    QVERIFY(QFile::remove(e.ruta(kHoy)));
    QVERIFY(QFile::rename(e.ruta(".sync-tmp"), e.ruta(kHoy)));
    QTRY_COMPARE(e.valor(3, 0), QStringLiteral("Dips"));
    QCOMPARE(e.valor(0, 1), QStringLiteral("4"));
    QCOMPARE(w.Rutina->Row(), 0); // the selected cell stays
    // The next edit keeps all of it.
    e.teclear(1, 1, "3");
    QVERIFY(e.leer(kHoy).contains("Remo|3|"));
    QVERIFY(e.leer(kHoy).contains("Dips|"));
    QVERIFY(e.errores.isEmpty());
    QVERIFY(e.avisos.isEmpty());
    QVERIFY(e.notas.isEmpty());
}

// A new version arrives while a cell is being typed: the text is not disturbed, and its commit
// lands on the new version. Escape instead shows the new version once it is taken in.
void TestDosVentanas::archivoCambiadoConEditorAbierto() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press"})}));
    e.abrir();
    for (bool confirmar : {true, false}) {
        QLineEdit* ed = e.editar(1, 0);
        QVERIFY(ed);
        QTest::keyClicks(ed, confirmar ? "Remo" : "Curl");
        const QByteArray nueva = Entorno::rutina({Entorno::linea({"Press", confirmar ? "4" : "5"}),
                                                  Entorno::linea({}), Entorno::linea({"Dips"})});
        e.escribir(kHoy, nueva);
        QTest::qWait(300); // the watcher has seen it
        QCOMPARE(QApplication::focusWidget(), ed);
        QCOMPARE(ed->text(), QString(confirmar ? "Remo" : "Curl"));
        QTest::keyClick(ed, confirmar ? Qt::Key_Return : Qt::Key_Escape);
        QApplication::processEvents();
        if (confirmar) {
            QCOMPARE(e.leer(kHoy),
                     Entorno::rutina({Entorno::linea({"Press", "4"}), Entorno::linea({"Remo"}),
                                      Entorno::linea({"Dips"})}));
            QCOMPARE(e.valor(2, 0), QStringLiteral("Dips"));
        } else {
            // What the other program changed is taken in; a row its file merely lacks (Remo,
            // typed here a moment before) is not taken for deleted.
            QTRY_COMPARE(e.valor(0, 1), QStringLiteral("5"));
            QCOMPARE(e.valor(1, 0), QStringLiteral("Remo"));
            QCOMPARE(e.valor(2, 0), QStringLiteral("Dips"));
            QTRY_COMPARE(e.leer(kHoy),
                         Entorno::rutina({Entorno::linea({"Press", "5"}), Entorno::linea({"Remo"}),
                                          Entorno::linea({"Dips"})}));
        }
    }
    // Taken in, not set aside: nothing of it needed a copy.
    QVERIFY(!QDir(e.ruta("respaldos")).exists() ||
            QDir(e.ruta("respaldos")).entryList(QDir::Files).isEmpty());
    QVERIFY(e.errores.isEmpty());
}

// While the sets of Press are typed, another program moves Press down and edits it: the text
// goes into Press wherever it is now, with what the other program changed.
void TestDosVentanas::filaMovidaYEditadaConEditorAbierto() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press", "3", "10"}),
                                      Entorno::linea({"Remo", "3", "12"})}));
    e.abrir();
    QLineEdit* ed = e.editar(0, 1);
    QVERIFY(ed);
    ed->selectAll();
    QTest::keyClicks(ed, "4");
    const QByteArray otra = Entorno::rutina(
        {Entorno::linea({"Remo", "3", "12"}), Entorno::linea({"Press", "3", "12"})});
    e.escribir(kHoy, otra);
    QTest::qWait(200);
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
    QCOMPARE(e.leer(kHoy), Entorno::rutina({Entorno::linea({"Remo", "3", "12"}),
                                            Entorno::linea({"Press", "4", "12"})}));
    QVERIFY(e.avisos.isEmpty());
    QVERIFY(e.notas.isEmpty());
    QCOMPARE(e.valor(0, 0), QStringLiteral("Remo"));
    QCOMPARE(e.valor(1, 1), QStringLiteral("4"));
    QVERIFY(!e.w->Rutina->indexWidget(e.celda(0, 1)));
    QVERIFY(e.errores.isEmpty());
}

// A file deleted behind the window: the next edit writes the routine as the sheet holds it.

// A sync tool leaves a conflict copy beside the routine shown while a cell is being typed: nothing
// is taken from it; after a moment for its lines it goes into "respaldos" with a notice, and the
// typed text still goes in.
void TestDosVentanas::copiaEnConflictoConLaVentanaAbierta() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press", "4"})}));
    e.abrir();
    QLineEdit* ed = e.editar(2, 0);
    QVERIFY(ed);
    QTest::keyClicks(ed, "Curl");
    const QString copia = "20230102Ana.sync-conflict-20230102-101500-N3GUVG2.kvr";
    e.escribir(copia, Entorno::rutina({Entorno::linea({"Press", "4", "10", "60"})}));
    QTRY_VERIFY(e.existe("respaldos/" + copia));
    QVERIFY(!e.existe(copia));
    QCOMPARE(e.notas, QStringList{"«" + copia +
                                  "» puede tener un cambio que no está en la rutina; está en "
                                  "respaldos"});
    QVERIFY(e.avisos.isEmpty());
    QCOMPARE(e.valor(0, 3), QString());
    QCOMPARE(QApplication::focusWidget(), ed);
    QCOMPARE(ed->text(), QStringLiteral("Curl"));
    QTest::keyClick(ed, Qt::Key_Return);
    QCOMPARE(e.leer(kHoy), Entorno::rutina({Entorno::linea({"Press", "4"}), Entorno::linea({}),
                                            Entorno::linea({"Curl"})}));
    QVERIFY(e.errores.isEmpty());
}

void TestDosVentanas::archivoBorrado() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press"}), Entorno::linea({"Remo"})}));
    e.abrir();
    QVERIFY(QFile::remove(e.ruta(kHoy)));
    e.teclear(1, 1, "3");
    QCOMPARE(e.leer(kHoy),
             Entorno::rutina({Entorno::linea({"Press"}), Entorno::linea({"Remo", "3"})}));
    QVERIFY(e.errores.isEmpty());
}

// Another window writes the day shown, which had no file yet: it appears on the sheet.
void TestDosVentanas::rutinaQueAparece() {
    Entorno e;
    e.usuarios("Ana\r\n");
    e.abrir();
    QCOMPARE(e.valor(0, 0), QString());
    e.escribir(kHoy, Entorno::rutina({Entorno::linea({"Press", "4"})}));
    QTRY_COMPARE(e.valor(0, 0), QStringLiteral("Press"));
}

// Another window adds a user: it appears, and the user shown stays selected. A user removed from
// the list by hand leaves the sheet as it is, with one notice.
void TestDosVentanas::listaDeUsuariosCambiada() {
    Entorno e;
    e.usuarios("Ana\r\nLuis\r\n");
    e.escribir("20230102Luis.kvr", Entorno::rutina({Entorno::linea({"Remo"})}));
    TMain& w = e.abrir();
    w.Usuario->setCurrentIndex(1);
    QCOMPARE(e.valor(0, 0), QStringLiteral("Remo"));
    std::unique_ptr<TMain> otra = otraVentana();
    otra->Usuario->setCurrentIndex(2);
    otra->txtUsuarioNuevo->setText("Eva");
    QTest::mouseClick(otra->OK, Qt::LeftButton);
    QTRY_COMPARE(w.Usuario->count(), 4);
    QCOMPARE(w.Usuario->currentText(), QStringLiteral("Luis"));
    QCOMPARE(w.Usuario->itemText(2), QStringLiteral("Eva"));
    QCOMPARE(w.lblTitulo->text(), QStringLiteral("Lunes para Luis"));
    QCOMPARE(e.valor(0, 0), QStringLiteral("Remo"));

    e.usuarios("Ana\r\nEva\r\n");
    QTRY_COMPARE(e.avisos, QStringList{"El usuario Luis ya no está en la lista de usuarios"});
    QCOMPARE(w.Usuario->currentText(), QStringLiteral("Luis"));
    QCOMPARE(e.valor(0, 0), QStringLiteral("Remo"));
    e.usuarios("Ana\r\nEva\r\nPia\r\n");
    QTest::qWait(300);
    QCOMPARE(e.avisos.size(), 1);
    QVERIFY(e.errores.isEmpty());
}

QTEST_MAIN(TestDosVentanas)
#include "test_dos_ventanas.moc"
