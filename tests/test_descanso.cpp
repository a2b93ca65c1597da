// The rest timer beyond its panel: the alert at its end (a sound through a seam, a notification
// to a real service on a private session bus), the small countdown in the bottom bar while the
// user logs, Ctrl+Shift+T, and the remembered choice of "Avisar al terminar".
#include "descanso.h"
#include "entorno.h"

#include "app/avisos_escritorio.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

#include <atomic>
#include <thread>

// A notification service in another process on the test's session bus.
struct Servicio {
    QProcess proceso;
    QByteArray salida;

    explicit Servicio(bool mudo = false) {
        proceso.start(QStringLiteral(KORVAL_SERVICIO_AVISOS),
                      mudo ? QStringList{"--mudo"} : QStringList{});
    }
    ~Servicio() {
        proceso.kill();
        proceso.waitForFinished();
    }
    bool listo() {
        for (int i = 0; i < 100 && !salida.contains("listo\n"); ++i) {
            proceso.waitForReadyRead(100);
            salida += proceso.readAllStandardOutput();
        }
        return salida.contains("listo\n");
    }
    // The Notify calls received so far.
    QList<QByteArray> avisos() {
        salida += proceso.readAllStandardOutput();
        QList<QByteArray> r;
        for (const QByteArray& l : salida.split('\n'))
            if (l.startsWith("Notify|")) r << l;
        return r;
    }
};

static bool hayBus() {
    return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
}

// The sound seam, counted; a test may make it slow.
struct Sonido {
    std::atomic_int veces{0};
    std::atomic_bool terminado{false};
    int esperaMs = 0;
    Sonido() {
        Interaccion().sonarFin = [this] {
            ++veces;
            if (esperaMs) std::this_thread::sleep_for(std::chrono::milliseconds(esperaMs));
            terminado = true;
        };
    }
};

// The routine of the tests: a rest of 3 s in the first row's first weight.
static TMain& abrirConDescanso(Entorno& e, QSize tam = QSize(1101, 758)) {
    e.usuarios("Ana\r\n");
    e.escribir("20230101Ana.kvr",
               Entorno::rutina({Entorno::linea({"Remo", "4", "12", "60", "70"})}));
    e.escribir("20230102Ana.kvr", Entorno::rutina({Entorno::linea({"Remo", "4", "12", "3s"}),
                                                   Entorno::linea({"Plancha", "", "", "90s"})}));
    return e.abrir(tam);
}

// Another window takes the front, as a phone's video or a browser would.
struct OtraVentanaDelante {
    QWidget otra;
    explicit OtraVentanaDelante(TMain& w) {
        otra.resize(200, 100);
        otra.show();
        otra.activateWindow();
        QApplication::setActiveWindow(&otra);
        QTRY_VERIFY(!w.isActiveWindow());
    }
};

class TestDescanso : public QObject {
    Q_OBJECT
  private slots:
    void alertaAlTerminar_data();
    void alertaAlTerminar();
    void servicioMudoYSonidoLento();
    void sinServidorDeSonido();
    void cuentaPequena();
    void cuentaPequenaSiempreVisible_data();
    void cuentaPequenaSiempreVisible();
    void teclaInicia_data();
    void teclaInicia();
    void teclaBajoOtroPanel();
    void eleccionRecordada();
    void botonesDelPanel();
};

void TestDescanso::alertaAlTerminar_data() {
    QTest::addColumn<bool>("avisar");
    QTest::addColumn<bool>("delante"); // the window is the active one at the end
    QTest::addColumn<int>("sonidos");
    QTest::addColumn<int>("avisos");
    QTest::newRow("off, behind") << false << false << 0 << 0;
    QTest::newRow("on, behind") << true << false << 1 << 1;
    QTest::newRow("on, in front") << true << true << 1 << 0;
}

void TestDescanso::alertaAlTerminar() {
    QFETCH(bool, avisar);
    QFETCH(bool, delante);
    QFETCH(int, sonidos);
    QFETCH(int, avisos);
    if (!hayBus()) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no session bus: run under dbus-run-session");
        QSKIP("no session bus: run under dbus-run-session");
    }
    Servicio servicio;
    QVERIFY(servicio.listo());
    Entorno e;
    Sonido sonido;
    TMain& w = abrirConDescanso(e);
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isVisible());
    QVERIFY(!w.btnAvisar->isChecked());
    if (avisar) QTest::mouseClick(w.btnAvisar, Qt::LeftButton);
    QCOMPARE(w.btnAvisar->isChecked(), avisar);
    std::unique_ptr<OtraVentanaDelante> otra;
    if (!delante) otra = std::make_unique<OtraVentanaDelante>(w);
    e.relojMs += 3000;
    tick(w);
    // The end itself is done when the tick returns.
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(!w.Timer1->isActive());
    QVERIFY(w.pnlMain->isEnabled());
    QCOMPARE(w.focusWidget(), static_cast<QWidget*>(w.Rutina));
    if (avisos) QTRY_COMPARE(servicio.avisos().size(), avisos);
    if (sonidos) QTRY_COMPARE(sonido.veces.load(), sonidos);
    QTest::qWait(300); // nothing more comes
    QCOMPARE(sonido.veces.load(), sonidos);
    QCOMPARE(servicio.avisos().size(), avisos);
    if (avisos) QCOMPARE(servicio.avisos().first(), QByteArray("Notify|KORVAL|Descanso terminado"));
    // "X" ends a rest early: no alert.
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QTest::mouseClick(w.cerrartimer, Qt::LeftButton);
    QTest::qWait(300);
    QCOMPARE(sonido.veces.load(), sonidos);
    QCOMPARE(servicio.avisos().size(), avisos);
    QVERIFY(e.errores.isEmpty());
}

void TestDescanso::servicioMudoYSonidoLento() {
    if (!hayBus()) {
        if (qEnvironmentVariableIsSet("CI")) QFAIL("no session bus: run under dbus-run-session");
        QSKIP("no session bus: run under dbus-run-session");
    }
    Servicio servicio(true);
    QVERIFY(servicio.listo());
    Entorno e;
    Sonido sonido;
    sonido.esperaMs = 3000;
    TMain& w = abrirConDescanso(e);
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QTest::mouseClick(w.btnAvisar, Qt::LeftButton);
    OtraVentanaDelante otra(w);
    e.relojMs += 3000;
    tick(w);
    QVERIFY(w.pnlTimer->isHidden());
    // The service has the call and will never answer; the sound is still playing.
    QTRY_COMPARE(servicio.avisos().size(), 1);
    QTRY_COMPARE(sonido.veces.load(), 1);
    QVERIFY(!sonido.terminado);
    // Meanwhile the window takes input: back in front, a set typed is on disk.
    otra.otra.hide();
    QApplication::setActiveWindow(&w);
    QTRY_VERIFY(w.isActiveWindow());
    e.teclear(2, 0, "Press");
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\nPress||||||||||||0\r\n"));
    // And a second rest runs and ends while the first sound still plays.
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isVisible());
    e.relojMs += 3000;
    tick(w);
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(!sonido.terminado);
    QVERIFY(e.errores.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(sonido.terminado, 10000);
}

void TestDescanso::sinServidorDeSonido() {
    // No sound server in the test (nor in CI): the real sound, libcanberra loaded and asked to
    // play, comes back without a crash or a wait for ever (ctest's time limit would tell), and
    // a second call reuses the library loaded by the first.
    SonarFinConCanberra();
    SonarFinConCanberra();
}

// The widgets of the bottom bar that the small countdown must not cover.
static QList<QWidget*> vecinos(TMain& w) {
    QList<QWidget*> r;
    for (QWidget* h : w.Botonera->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (h != w.lblDescanso && h != w.Rectangle1 && h->isVisible()) r << h;
    return r;
}

void TestDescanso::cuentaPequena() {
    Entorno e;
    TMain& w = abrirConDescanso(e);
    e.clicCelda(1, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isVisible());
    QTest::mouseClick(w.btnSeguir, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(w.lblDescanso->isVisible());
    QCOMPARE(w.lblDescanso->text(), QStringLiteral("Descanso 1:30"));
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.Rutina));
    // The sheet and its keys work while it counts.
    e.teclear(2, 0, "Sentadilla");
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\nSentadilla||||||||||||0\r\n"));
    e.clicCelda(2, 0);
    QTest::keyClick(w.Rutina, Qt::Key_Delete);
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\n||||||||||||0\r\n"));
    QTest::keyClick(w.Rutina, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\nSentadilla||||||||||||0\r\n"));
    e.relojMs += 5000;
    tick(w);
    QCOMPARE(w.lblDescanso->text(), QStringLiteral("Descanso 1:25"));
    QCOMPARE(w.lblTimer->text(), QStringLiteral("85"));
    // The key and a click bring the panel back; the key takes it away again.
    QTest::keyClick(w.Rutina, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.pnlTimer->isVisible());
    QVERIFY(w.lblDescanso->isHidden());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(w.lblDescanso->isVisible());
    QTest::mouseClick(w.lblDescanso, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isVisible());
    QCOMPARE(w.pnlTimer->geometry(), w.rect());
    QCOMPARE(w.lblTimer->text(), QStringLiteral("85"));
    QTest::mouseClick(w.btnSeguir, Qt::LeftButton);
    // The clock starts it again from the selected cell; it stays in the bar.
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isHidden());
    QCOMPARE(w.lblDescanso->text(), QStringLiteral("Descanso 0:03"));
    // An editor open when the panel comes back is stored first.
    QLineEdit* editor = e.editar(3, 0);
    QVERIFY(editor);
    editor->setText("Curl");
    QTest::mouseClick(w.lblDescanso, Qt::LeftButton);
    QVERIFY(w.pnlTimer->isVisible());
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\nCurl||||||||||||0\r\n"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                    Qt::ControlModifier | Qt::ShiftModifier);
    // The end hides it, and the bar is as before.
    e.relojMs += 3000;
    tick(w);
    QVERIFY(w.lblDescanso->isHidden());
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Botonera->height(), 97);
    QVERIFY(e.errores.isEmpty());
}

void TestDescanso::cuentaPequenaSiempreVisible_data() {
    QTest::addColumn<int>("ancho");
    QTest::addColumn<bool>("muestras");
    QTest::addColumn<QString>("texto"); // the rest in the first row's first weight
    for (int ancho : {425, 480, 560, 1101})
        for (bool muestras : {true, false})
            for (const char* texto : {"90s", "35999s"})
                QTest::addRow("%d%s %s", ancho, muestras ? "" : " no swatches", texto)
                    << ancho << muestras << QString(texto);
}

void TestDescanso::cuentaPequenaSiempreVisible() {
    QFETCH(int, ancho);
    QFETCH(bool, muestras);
    QFETCH(QString, texto);
    Entorno e;
    e.usuarios("Ana\r\n");
    // A long history line for the row, so that both want the room beside the pictures.
    e.escribir("20230101Ana.kvr",
               Entorno::rutina({Entorno::linea(
                   {"Remo con barra", "4", "8/8/6/6", "(40)", "60", "62,5", "65", "65@9"})}));
    e.escribir("20230102Ana.kvr",
               Entorno::rutina({Entorno::linea({"Remo con barra", "", "", texto})}));
    TMain& w = e.abrir(QSize(ancho, 500));
    if (!muestras) QTest::mouseClick(w.Image5, Qt::LeftButton);
    QCOMPARE(w.c1->isVisible(), muestras);
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QTest::mouseClick(w.btnSeguir, Qt::LeftButton);
    QApplication::processEvents();
    QVERIFY(w.lblDescanso->isVisible());
    // Whole, inside the bar and the window, and over nothing else of the bar.
    const QRect cuenta = w.lblDescanso->geometry();
    QVERIFY(w.Botonera->rect().contains(cuenta));
    QVERIFY(w.rect().contains(w.Botonera->geometry()));
    QVERIFY(w.lblDescanso->AnchoPara(w.lblDescanso->text()) <= cuenta.width());
    for (QWidget* h : vecinos(w))
        QVERIFY2(!h->geometry().intersects(cuenta), h->metaObject()->className());
    // The sheet keeps at least its header and a row.
    QVERIFY(w.Rutina->height() >= 2 * w.Rutina->rowHeight(0));
    // A resize keeps it so.
    w.resize(ancho == 425 ? 1101 : 425, 500);
    QApplication::processEvents();
    QVERIFY(w.lblDescanso->isVisible());
    QVERIFY(w.Botonera->rect().contains(w.lblDescanso->geometry()));
    for (QWidget* h : vecinos(w))
        QVERIFY2(!h->geometry().intersects(w.lblDescanso->geometry()),
                 h->metaObject()->className());
    // At the end the bar and the sheet are as they were before the rest.
    w.resize(ancho, 500);
    QApplication::processEvents();
    e.relojMs += 36000000;
    tick(w);
    QVERIFY(w.lblDescanso->isHidden());
    QCOMPARE(w.Botonera->height(), 97);
    QCOMPARE(w.Rutina->geometry().bottom() + 1, w.Botonera->y());
}

void TestDescanso::teclaInicia_data() {
    filasDeDuraciones();
}

void TestDescanso::teclaInicia() {
    QFETCH(QString, texto);
    QFETCH(int, inicio);
    Entorno e;
    e.usuarios("Ana\r\n");
    e.escribir("20230102Ana.kvr", Entorno::rutina({Entorno::linea({"Remo", "4", "12", texto})}));
    TMain& w = e.abrir();
    // Before any cell is picked the key does nothing, as the clock.
    QTest::keyClick(w.Rutina, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.pnlTimer->isHidden());
    e.clicCelda(0, 3);
    QTest::keyClick(w.Rutina, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.pnlTimer->isVisible(), inicio > 0);
    QCOMPARE(w.Timer1->isActive(), inicio > 0);
    QCOMPARE(w.timerActual, std::max(inicio, 0));
    if (inicio > 0) QCOMPARE(w.lblTimer->text(), QString::number(inicio));
}

void TestDescanso::teclaBajoOtroPanel() {
    Entorno e;
    TMain& w = abrirConDescanso(e);
    e.clicCelda(1, 3);
    // From an open editor with a rest typed in: stored first, then started.
    e.editar(1, 4)->setText("60s");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(e.leer("20230102Ana.kvr").contains("\r\nPlancha|||90s|60s||||||||0\r\n"));
    QCOMPARE(w.lblTimer->text(), QStringLiteral("60"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.lblDescanso->isVisible());
    // Under the new-user panel the key does nothing.
    w.MostrarNuevoUsuario();
    QVERIFY(w.NuevoUsuario->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_T,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.pnlTimer->isHidden());
    QVERIFY(w.NuevoUsuario->isVisible());
    QVERIFY(w.lblDescanso->isVisible());
}

void TestDescanso::eleccionRecordada() {
    Entorno e;
    const QString archivo = ArchivoDeAjustes();
    QVERIFY(archivo.startsWith(e.home.path() + "/.config/"));
    {
        TMain& w = abrirConDescanso(e);
        e.clicCelda(0, 3);
        QTest::mouseClick(w.Image6, Qt::LeftButton);
        // No file: off, and showing the panel writes none.
        QVERIFY(!w.btnAvisar->isChecked());
        QVERIFY(!QFile::exists(archivo));
        QTest::keyClick(w.cerrartimer, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btnAvisar));
        QTest::keyClick(w.btnAvisar, Qt::Key_Space);
        QVERIFY(w.btnAvisar->isChecked());
        QVERIFY(QFile::exists(archivo));
        QVERIFY(LeerAvisarAlTerminar());
        QTest::keyClick(w.btnAvisar, Qt::Key_Escape);
        QVERIFY(w.pnlTimer->isHidden());
    }
    // After a restart the panel shows it on.
    e.w.reset();
    TMain& w = e.abrir();
    // Read when the panel first shows, not at start-up: a file changed in between counts. It is
    // not written again by showing the panel.
    const QByteArray aMano = "[descanso]\navisar_al_terminar=true\n; escrito a mano\n";
    QFile f(archivo);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(aMano);
    f.close();
    e.clicCelda(0, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(w.btnAvisar->isChecked());
    QTest::mouseClick(w.cerrartimer, Qt::LeftButton);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), aMano);
    f.close();
    // Turned off, it stays off.
    QTest::mouseClick(w.btnAvisar, Qt::LeftButton);
    QVERIFY(!LeerAvisarAlTerminar());
    QVERIFY(e.errores.isEmpty());
}

void TestDescanso::botonesDelPanel() {
    Entorno e;
    TMain& w = abrirConDescanso(e, QSize(425, 713));
    e.clicCelda(1, 3);
    QTest::mouseClick(w.Image6, Qt::LeftButton);
    // Below the count, inside the panel, in front of the black square.
    for (QWidget* b : {static_cast<QWidget*>(w.btnAvisar), static_cast<QWidget*>(w.btnSeguir)}) {
        QVERIFY(b->isVisible());
        QVERIFY(w.pnlTimer->rect().contains(b->geometry()));
        QCOMPARE(w.pnlTimer->childAt(b->geometry().center()), b);
        QVERIFY(b->focusPolicy() & Qt::TabFocus);
        QVERIFY(b->toolTip().contains(kDescanso.toString(QKeySequence::NativeText)));
        QVERIFY(!b->accessibleName().isEmpty());
    }
    QVERIFY(w.Image6->toolTip().contains(kDescanso.toString(QKeySequence::NativeText)));
    QVERIFY(!w.btnAvisar->geometry().intersects(w.btnSeguir->geometry()));
    // The bell looks different on and off, and a focus frame shows where the keyboard is.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.cerrartimer));
    const QImage apagado = w.btnAvisar->grab().toImage();
    QTest::mouseClick(w.btnAvisar, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.btnAvisar));
    const QImage conFoco = w.btnAvisar->grab().toImage();
    w.cerrartimer->setFocus();
    const QImage encendido = w.btnAvisar->grab().toImage();
    QVERIFY(apagado != encendido);
    QVERIFY(conFoco != encendido);
    if (qEnvironmentVariableIsSet("KORVAL_CAPTURAS")) {
        const QString d = qEnvironmentVariable("KORVAL_CAPTURAS");
        const QString r = QString::number(w.devicePixelRatioF());
        w.grab().save(d + "/panel-" + r + ".png");
        QTest::mouseClick(w.btnSeguir, Qt::LeftButton);
        w.grab().save(d + "/barra-" + r + ".png");
    }
}

QTEST_MAIN(TestDescanso)
#include "test_descanso.moc"
