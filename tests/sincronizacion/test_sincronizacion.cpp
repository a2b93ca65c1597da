// Two computers through a real sync engine: two Syncthing instances on loopback only, each
// syncing a copy of the data folder, and on each a session (the editor program) as the window
// owns one. They edit while both engines run (and once while the devices are paused); once the
// engines are idle and the programs' own waits over, every edit must be in its exercise's row and
// column on both sides, every move and every user kept, both sides byte for byte alike, and no
// conflict copy outside "respaldos" and "diario".
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Each case builds its own temporary folder, two engines and two editor processes, so the cases
// share nothing but kDia and kRutina and can run in any order.
class TestSincronizacion : public QObject {
    Q_OBJECT
  private slots:
    // Edits are made on both computers while the devices are paused from each other, then both are
    // resumed; the merged routine must hold every edit.
    void dosEquiposPausados();
    // Each row gives the pause in milliseconds between two actions, so dosEquiposEnMarcha runs
    // once with 100 and once with 500.
    void dosEquiposEnMarcha_data();
    void dosEquiposEnMarcha();
    // Checks a routine that reaches the other computer while its journal folder is held back by an
    // ignore pattern.
    void rutinaAntesQueSuDiario();
};

// Without Syncthing the test cannot run: on CI that is a failure, elsewhere it is skipped.
#define SIN_SYNCTHING_SALTAR(programa)                                                             \
    do {                                                                                           \
        if ((programa).isEmpty()) {                                                                \
            if (qEnvironmentVariableIsSet("CI"))                                                   \
                QFAIL("syncthing is not installed (tools/setup.sh --tests installs it)");          \
            QSKIP("syncthing is not installed: the test with a real sync engine does not run");    \
        }                                                                                          \
    } while (0)

// Today's routine.
static const QString kDia = QDate::currentDate().toString("yyyyMMdd");
// The editors are started with the same day, kDia, and the same user, Ana, so this is the routine
// file they open; kDia is computed once at start, so every case uses the same name.
static const QString kRutina = kDia + "Ana.kvr";

// A port free on loopback now.
static int puertoLibre() {
    // If the socket cannot be made, s is -1, bind fails and -1 is returned; close on -1 then just
    // fails.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Value-initialised, so sin_port is 0 and bind lets the kernel pick a free port, which
    // getsockname then reads back.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname both reads and writes largo, so it must start as the full size of the address.
    socklen_t largo = sizeof a;
    int puerto = -1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &largo) == 0)
        puerto = ntohs(a.sin_port);
    ::close(s);
    return puerto;
}

// An unreadable or missing file gives empty bytes, so it never compares equal to any of the
// non-empty contents the waits expect.
static QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file; if it cannot be opened nothing is written and the caller is not told.
static void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

// One Syncthing instance with its REST interface.
struct Motor {
    // casa is the engine's --home, carpeta the synced folder, id the device ID read from
    // "generate", clave the API key put in config.xml and sent as X-API-Key.
    QString casa, carpeta, id, clave;
    // Both come from puertoLibre: puertoGui serves the REST interface and puertoSync is where the
    // other engine connects.
    int puertoGui = 0, puertoSync = 0;
    QProcess proceso;
    QNetworkAccessManager red;

    // Blocks in a local event loop until the reply finishes or 5 s pass; the body is returned only
    // for a finished reply with no error, so an empty result means failure, which the ping waits
    // rely on.
    QByteArray pedir(const QByteArray& metodo, const QString& ruta) {
        QNetworkRequest q(QUrl(QString("http://127.0.0.1:%1%2").arg(puertoGui).arg(ruta)));
        q.setRawHeader("X-API-Key", clave.toLatin1());
        QNetworkReply* r = red.sendCustomRequest(q, metodo);
        QEventLoop bucle;
        // The timer's context is bucle, so if the reply finishes first and the loop is destroyed,
        // the pending timeout is dropped with it.
        QTimer::singleShot(5000, &bucle, &QEventLoop::quit);
        QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
        bucle.exec();
        const QByteArray cuerpo =
            r->isFinished() && r->error() == QNetworkReply::NoError ? r->readAll() : QByteArray();
        r->deleteLater();
        return cuerpo;
    }
    // A failed request or a body that is not a JSON object gives an empty object, which completo
    // checks with isEmpty.
    QJsonObject json(const QString& ruta) {
        return QJsonDocument::fromJson(pedir("GET", ruta)).object();
    }
    // The engine gets 5 s to stop after terminate, then is killed, and the second wait reaps it
    // before QProcess is destroyed.
    ~Motor() {
        if (proceso.state() != QProcess::NotRunning) {
            proceso.terminate();
            if (!proceso.waitForFinished(5000)) proceso.kill();
            proceso.waitForFinished(5000);
        }
    }
};

// The engines watch the folder as people run them: changes seen after a second, a full rescan
// every five.
static QString configuracion(const Motor& yo, const Motor& otro) {
    // Used once for each device, filled with its ID, its name and its sync port on loopback.
    const QString dispositivo =
        QStringLiteral("  <device id=\"%1\" name=\"%2\" compression=\"metadata\">\n"
                       "    <address>tcp://127.0.0.1:%3</address>\n  </device>\n");
    // Both configs share folder "korval" with both devices in it; discovery, relays and NAT are
    // off, so each engine finds the other only through the loopback address in its device entry.
    return QStringLiteral(
               "<configuration version=\"36\">\n"
               "  <folder id=\"korval\" label=\"KORVAL\" path=\"%1\" type=\"sendreceive\""
               " rescanIntervalS=\"5\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
               "    <device id=\"%2\"></device>\n    <device id=\"%3\"></device>\n"
               "    <maxConflicts>-1</maxConflicts>\n  </folder>\n")
               .arg(yo.carpeta, yo.id, otro.id) +
           dispositivo.arg(yo.id, "yo").arg(yo.puertoSync) +
           dispositivo.arg(otro.id, "otro").arg(otro.puertoSync) +
           QStringLiteral("  <gui enabled=\"true\" tls=\"false\">\n"
                          "    <address>127.0.0.1:%1</address>\n    <apikey>%2</apikey>\n"
                          "  </gui>\n  <options>\n"
                          "    <listenAddress>tcp://127.0.0.1:%3</listenAddress>\n"
                          "    <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                          "    <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                          "    <relaysEnabled>false</relaysEnabled>\n"
                          "    <natEnabled>false</natEnabled>\n"
                          "    <urAccepted>-1</urAccepted>\n"
                          "    <crashReportingEnabled>false</crashReportingEnabled>\n"
                          "    <startBrowser>false</startBrowser>\n"
                          "    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                          "    <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                          "  </options>\n</configuration>\n")
               .arg(yo.puertoGui)
               .arg(yo.clave)
               .arg(yo.puertoSync);
}

// Waits for `cond`, asking `cada` in between; false once `segundos` have gone by.
template <class C, class A> static bool esperar(C cond, A cada, int segundos) {
    // cond is checked first, so a condition already true returns at once without calling cada;
    // qWait runs the event loop, so replies and process output keep arriving. With segundos 60, it
    // gives up at the first failed check after 60000 ms.
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > segundos * 1000) return false;
        cada();
        QTest::qWait(200);
    }
    return true;
}

// The editor program on one copy: a session owned as the window owns it.
struct Editor {
    // The editor program's output lines, read but not yet taken as answers; notices stay here for
    // avisos.
    QProcess p;
    QStringList lineas;
    // Success only if the first answer that is not a notice starts with "listo"; an editor that
    // fails to start answers "error: ..." or nothing, which gives "sin respuesta".
    bool empezar(const QString& datos, const QString& propia) {
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(KORVAL_EDITOR), {datos, propia, "Ana", kDia});
        return respuesta().startsWith("listo");
    }
    // Takes the first buffered line that is not an "aviso: " or "fallo: " notice; only when none
    // is left does it wait up to 10 s for more output. The editor answers its lines in order, so
    // each orden gets the answer to its own line.
    QString respuesta() {
        for (;;) {
            for (qsizetype i = 0; i < lineas.size(); ++i) {
                if (lineas[i].startsWith("aviso: ") || lineas[i].startsWith("fallo: ")) continue;
                return lineas.takeAt(i);
            }
            if (!p.waitForReadyRead(10000)) return QString("sin respuesta");
            // Only whole lines are taken; a partial line stays in QProcess's buffer until a later
            // read completes it.
            while (p.canReadLine())
                lineas << QString::fromUtf8(p.readLine()).trimmed();
        }
    }
    // The answer is "ok", "perdido", an exercise name, "si"/"no" or "error: ...", as the editor
    // program gives them.
    QString orden(const QString& o) {
        p.write(o.toUtf8() + "\n");
        return respuesta();
    }
    // Returns every buffered line, notices included, without consuming them; the tests use it only
    // in failure messages.
    QStringList avisos() {
        while (p.canReadLine())
            lineas << QString::fromUtf8(p.readLine()).trimmed();
        return lineas;
    }
    // "salir" lets the editor leave its event loop and end its session; it is killed only if it
    // has not ended within 5 s.
    ~Editor() {
        if (p.state() != QProcess::NotRunning) {
            p.write("salir\n");
            if (!p.waitForFinished(5000)) p.kill();
            p.waitForFinished(5000);
        }
    }
};

// The conflict copies in a folder; Syncthing's own temporary files (".syncthing.*.tmp", left
// for a while when a transfer stops) are none.
static QStringList conflictos(const QString& carpeta) {
    // Only files directly in carpeta are listed, so conflict copies inside "respaldos" or "diario"
    // are never counted; QDir::Hidden makes conflict copies of dot files count too.
    QStringList r;
    for (const QString& n :
         QDir(carpeta).entryList({"*.sync-conflict-*"}, QDir::Files | QDir::Hidden))
        if (!n.startsWith(".syncthing.")) r << n;
    return r;
}

// Two engines on loopback syncing `inicial` as today's routine and "Ana" as the only user.
struct Par {
    // Declared before the engines, so it is destroyed after them: both engines are stopped before
    // their folders are removed.
    QTemporaryDir tmp;
    Motor uno, dos;
    QByteArray inicial;
    // Returns false at the first step that fails; the tests turn that into a QVERIFY2 failure.
    bool preparar(const QString& programa, const QByteArray& rutina);
    // Asks both engines for a rescan at once, instead of waiting for the five-second rescan
    // interval.
    void escanear() {
        uno.pedir("POST", "/rest/db/scan?folder=korval");
        dos.pedir("POST", "/rest/db/scan?folder=korval");
    }
    // True when m has otro at 100% with nothing needed, at least one global item (so an empty or
    // unknown folder does not count as done) and m's own folder idle with no files to fetch.
    static bool completo(Motor& m, const Motor& otro) {
        const QJsonObject c = m.json("/rest/db/completion?folder=korval&device=" + otro.id);
        const QJsonObject e = m.json("/rest/db/status?folder=korval");
        return !c.isEmpty() && c.value("completion").toDouble() >= 100 &&
               c.value("needItems").toInt() == 0 && c.value("globalItems").toInt() > 0 &&
               e.value("state").toString() == "idle" && e.value("needFiles").toInt() == 0;
    }
};

// Same steps as the setup written out in dosEquiposPausados, but returning false instead of
// failing the test.
bool Par::preparar(const QString& programa, const QByteArray& rutina) {
    inicial = rutina;
    int n = 0;
    for (Motor* m : {&uno, &dos}) {
        ++n;
        m->casa = tmp.path() + QString("/motor%1").arg(n);
        m->carpeta = tmp.path() + QString("/equipo%1/KORVAL").arg(n);
        // The .stfolder marker must exist in the folder for Syncthing to use it.
        if (!QDir().mkpath(m->carpeta + "/.stfolder")) return false;
        // The lock is each computer's own: it never travels.
        escribir(m->carpeta + "/.stignore", ".korval.lock\n");
        QProcess g;
        g.setProcessChannelMode(QProcess::MergedChannels);
        // "generate" writes the keys and a config into the engine's home; the device ID is read
        // from its output.
        g.start(programa, {"generate", "--home=" + m->casa, "--no-default-folder"});
        if (!g.waitForFinished(60000)) return false;
        const QRegularExpressionMatch id =
            QRegularExpression("Device ID: ([A-Z0-9-]+)").match(QString::fromUtf8(g.readAll()));
        if (!id.hasMatch()) return false;
        m->id = id.captured(1);
        m->clave = QString("clave-de-prueba-%1").arg(n);
        m->puertoGui = puertoLibre();
        m->puertoSync = puertoLibre();
    }
    // Each config names the other device, so they are written only after both IDs are known.
    escribir(uno.casa + "/config.xml", configuracion(uno, dos).toUtf8());
    escribir(dos.casa + "/config.xml", configuracion(dos, uno).toUtf8());
    // Only the first folder gets the files; the second receives them through sync, which the last
    // wait checks.
    escribir(uno.carpeta + "/USRS.kvldat", "Ana\r\n");
    escribir(uno.carpeta + "/" + kRutina, inicial);
    for (Motor* m : {&uno, &dos}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // STNOUPGRADE keeps the engine from upgrading itself; HOME points at the engine's own
        // home.
        env.insert("STNOUPGRADE", "1");
        env.insert("HOME", m->casa);
        m->proceso.setProcessEnvironment(env);
        m->proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m->proceso.setStandardOutputFile(m->casa + "/salida.log");
        m->proceso.start(programa, {"serve", "--home=" + m->casa, "--no-browser", "--no-restart"});
        if (!m->proceso.waitForStarted()) return false;
    }
    // Up to 60 s for both REST interfaces to answer a ping.
    if (!esperar(
            [&] {
                return !uno.pedir("GET", "/rest/system/ping").isEmpty() &&
                       !dos.pedir("GET", "/rest/system/ping").isEmpty();
            },
            [] {}, 60))
        return false;
    // Up to 90 s, rescanning between checks, for the second folder to hold both files byte for
    // byte as the first.
    return esperar(
        [&] {
            return leer(dos.carpeta + "/" + kRutina) == inicial &&
                   leer(dos.carpeta + "/USRS.kvldat") == "Ana\r\n";
        },
        [&] { escanear(); }, 90);
}

// The routine's rows as cell lists.
static QList<QList<QByteArray>> filas(const QByteArray& rutina) {
    // trimmed removes the "\r" of each "\r\n", so "Press|3|10||||||||||0\r" becomes 13 cells:
    // Press, 3, 10, nine empty ones and 0. The empty text after the last "\r\n" adds one more row
    // holding one empty cell, after the 100 routine rows.
    QList<QList<QByteArray>> r;
    for (const QByteArray& l : rutina.split('\n'))
        r << l.trimmed().split('|');
    return r;
}

// Settled: both engines idle and complete, both programs' waits over, the routine and the list
// alike on both sides, no conflict copy left outside "respaldos" and "diario".
static bool asentado(Par& par, Editor& a, Editor& b) {
    // Each file is read once per call; thanks to short-circuiting the editors are asked "ocupada"
    // only once both sides already match and the engines are complete.
    const QByteArray r1 = leer(par.uno.carpeta + "/" + kRutina);
    const QByteArray l1 = leer(par.uno.carpeta + "/USRS.kvldat");
    return r1 == leer(par.dos.carpeta + "/" + kRutina) &&
           l1 == leer(par.dos.carpeta + "/USRS.kvldat") && conflictos(par.uno.carpeta).isEmpty() &&
           conflictos(par.dos.carpeta).isEmpty() && Par::completo(par.uno, par.dos) &&
           Par::completo(par.dos, par.uno) && a.orden("ocupada") == "no" &&
           b.orden("ocupada") == "no";
}

// Builds the two engines inline, as Par::preparar does, but with QVERIFY at each step.
void TestSincronizacion::dosEquiposPausados() {
    const QString programa = QStandardPaths::findExecutable("syncthing");
    SIN_SYNCTHING_SALTAR(programa);
    QTemporaryDir tmp;
    Motor uno, dos;
    int n = 0;
    for (Motor* m : {&uno, &dos}) {
        ++n;
        m->casa = tmp.path() + QString("/motor%1").arg(n);
        m->carpeta = tmp.path() + QString("/equipo%1/KORVAL").arg(n);
        QVERIFY(QDir().mkpath(m->carpeta + "/.stfolder"));
        // The lock is each computer's own: it never travels.
        escribir(m->carpeta + "/.stignore", ".korval.lock\n");
        QProcess g;
        g.setProcessChannelMode(QProcess::MergedChannels);
        g.start(programa, {"generate", "--home=" + m->casa, "--no-default-folder"});
        QVERIFY(g.waitForFinished(60000));
        const QRegularExpressionMatch id =
            QRegularExpression("Device ID: ([A-Z0-9-]+)").match(QString::fromUtf8(g.readAll()));
        QVERIFY(id.hasMatch());
        m->id = id.captured(1);
        m->clave = QString("clave-de-prueba-%1").arg(n);
        m->puertoGui = puertoLibre();
        m->puertoSync = puertoLibre();
    }
    escribir(uno.casa + "/config.xml", configuracion(uno, dos).toUtf8());
    escribir(dos.casa + "/config.xml", configuracion(dos, uno).toUtf8());
    // Press on row 0, Remo on row 1; the other rows empty.
    QByteArray inicial = "Press|3|10||||||||||0\r\nRemo|3|12||||||||||0\r\n";
    // Rows 2 to 99 are empty, so the routine has 100 rows.
    for (int i = 2; i < 100; ++i)
        inicial += "||||||||||||0\r\n";
    escribir(uno.carpeta + "/USRS.kvldat", "Ana\r\n");
    escribir(uno.carpeta + "/" + kRutina, inicial);
    for (Motor* m : {&uno, &dos}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("STNOUPGRADE", "1");
        env.insert("HOME", m->casa);
        m->proceso.setProcessEnvironment(env);
        m->proceso.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m->proceso.setStandardOutputFile(m->casa + "/salida.log");
        m->proceso.start(programa, {"serve", "--home=" + m->casa, "--no-browser", "--no-restart"});
        QVERIFY(m->proceso.waitForStarted());
    }
    // Forces a rescan on both engines; passed to esperar as the step between checks.
    auto escanear = [&] {
        uno.pedir("POST", "/rest/db/scan?folder=korval");
        dos.pedir("POST", "/rest/db/scan?folder=korval");
    };
    // Unlike Par::completo, this checks only the completion report and not whether the folder is
    // idle.
    auto completo = [&](Motor& m, const Motor& otro) {
        const QJsonObject c = m.json("/rest/db/completion?folder=korval&device=" + otro.id);
        return !c.isEmpty() && c.value("completion").toDouble() >= 100 &&
               c.value("needItems").toInt() == 0 && c.value("globalItems").toInt() > 0;
    };
    // Up to 60 s for both REST interfaces to answer.
    QVERIFY2(esperar(
                 [&] {
                     return !uno.pedir("GET", "/rest/system/ping").isEmpty() &&
                            !dos.pedir("GET", "/rest/system/ping").isEmpty();
                 },
                 [] {}, 60),
             "the sync engines did not start");
    // Up to 90 s for the second folder to receive the routine and the user list.
    QVERIFY2(esperar(
                 [&] {
                     return leer(dos.carpeta + "/" + kRutina) == inicial &&
                            leer(dos.carpeta + "/USRS.kvldat") == "Ana\r\n";
                 },
                 escanear, 90),
             "the first sync did not arrive");

    // The editors start only after the first sync, so both sessions begin from the same routine.
    Editor a, b;
    QVERIFY(a.empezar(uno.carpeta, tmp.path() + "/propia1"));
    QVERIFY(b.empezar(dos.carpeta, tmp.path() + "/propia2"));
    // Both computers offline from each other: every edit below is made on both sides at once.
    uno.pedir("POST", "/rest/system/pause?device=" + dos.id);
    // The pause is set on both sides so neither engine connects in either direction.
    dos.pedir("POST", "/rest/system/pause?device=" + uno.id);
    // Waits up to 30 s for the first engine to report the second as no longer connected.
    QVERIFY(esperar(
        [&] {
            return !uno.json("/rest/system/connections")
                        .value("connections")
                        .toObject()
                        .value(dos.id)
                        .toObject()
                        .value("connected")
                        .toBool();
        },
        [] {}, 30));
    // Traced on the 13-cell rows: a writes 4 in Press column 1 and 60 in column 3, b writes 50 and
    // 55 in Remo columns 3 and 4, and rows 2 and 3 get the names Curl and Dips.
    const QList<std::pair<Editor*, QString>> ediciones{
        {&a, "escribir 0 1 4"},    {&b, "escribir 1 3 50"}, {&a, "escribir 2 0 Curl"},
        {&b, "escribir 3 0 Dips"}, {&a, "escribir 0 3 60"}, {&b, "escribir 1 4 55"}};
    for (const auto& [editor, orden] : ediciones)
        QCOMPARE(editor->orden(orden), QStringLiteral("ok"));
    // Resuming lets each engine pull the other's edits made while paused.
    uno.pedir("POST", "/rest/system/resume?device=" + dos.id);
    dos.pedir("POST", "/rest/system/resume?device=" + uno.id);

    QStringList vistas;
    // From the edits above, the merged routine must begin "Press|4|10|60|" and hold
    // "Remo|3|12|50|55|", with both sides equal, no conflict copy in either folder's top level and
    // both engines complete.
    auto estable = [&] {
        for (const Motor* m : {&uno, &dos})
            for (const QString& c : conflictos(m->carpeta + "/respaldos"))
                if (!vistas.contains(c)) vistas << c;
        const QByteArray r1 = leer(uno.carpeta + "/" + kRutina);
        const QByteArray r2 = leer(dos.carpeta + "/" + kRutina);
        return r1 == r2 && r1.startsWith("Press|4|10|60|") && r1.contains("\r\nRemo|3|12|50|55|") &&
               r1.contains("\r\nCurl|") && r1.contains("\r\nDips|") &&
               conflictos(uno.carpeta).isEmpty() && conflictos(dos.carpeta).isEmpty() &&
               completo(uno, dos) && completo(dos, uno);
    };
    // Up to 120 s, rescanning between checks.
    const bool bien = esperar(estable, escanear, 120);
    // On failure shows the first 120 bytes of each side's routine, the conflict copies left and
    // each editor's buffered output, notices included.
    QVERIFY2(bien, qPrintable("the two sides did not settle:\n" +
                              QString::fromLatin1(leer(uno.carpeta + "/" + kRutina).left(120)) +
                              "\n---\n" +
                              QString::fromLatin1(leer(dos.carpeta + "/" + kRutina).left(120)) +
                              "\nleft: " + conflictos(uno.carpeta).join(' ') + " | " +
                              conflictos(dos.carpeta).join(' ') + "\n" + a.avisos().join('\n') +
                              "\n" + b.avisos().join('\n')));
    // Whether the engine made conflict copies of the routine or not (both computers may have
    // written the same bytes from the journals by then), none is left outside "respaldos".
}

// Each row runs dosEquiposEnMarcha once with that many milliseconds between actions.
void TestSincronizacion::dosEquiposEnMarcha_data() {
    QTest::addColumn<int>("entreAcciones"); // milliseconds between two actions
    QTest::newRow("0.1 s apart") << 100;
    QTest::newRow("0.5 s apart") << 500;
}

void TestSincronizacion::dosEquiposEnMarcha() {
    // What lost a quarter to a half of such edits before the journals: 40 edits in columns no
    // edit of the other computer touches, 10 row moves each followed at once by an edit of the
    // moved row on the other computer, 3 new users on each; both engines running throughout.
    QFETCH(int, entreAcciones);
    const QString programa = QStandardPaths::findExecutable("syncthing");
    SIN_SYNCTHING_SALTAR(programa);
    // Rows 0 to 19 hold "Ejercicio 0" to "Ejercicio 19", the other 80 are empty.
    QByteArray inicial;
    for (int i = 0; i < 100; ++i)
        inicial += i < 20 ? "Ejercicio " + QByteArray::number(i) + "|3|10||||||||||0\r\n"
                          : QByteArray("||||||||||||0\r\n");
    Par par;
    QVERIFY2(par.preparar(programa, inicial), "the sync engines did not start or sync");
    Editor a, b;
    QVERIFY(a.empezar(par.uno.carpeta, par.tmp.path() + "/propia1"));
    QVERIFY(b.empezar(par.dos.carpeta, par.tmp.path() + "/propia2"));
    // Keyed by exercise name rather than row, so the expectation still holds after rows move; a
    // later write to the same key replaces the earlier one.
    QMap<std::pair<QByteArray, int>, QByteArray> esperado; // (exercise, column) -> text
    // The exercise is asked of the same editor just before writing, so it is the one that editor's
    // row held when the edit was made.
    auto editar = [&](Editor& e, int fila, int columna, const QByteArray& texto) {
        const QByteArray ejercicio = e.orden(QString("ejercicio %1").arg(fila)).toLatin1();
        QCOMPARE(e.orden(QString("escribir %1 %2 %3").arg(fila).arg(columna).arg(texto)), "ok");
        esperado[{ejercicio, columna}] = texto;
    };
    for (int k = 0; k < 40; ++k) {
        // One computer only in weight columns 1 to 4, the other only in 5 to 8.
        Editor& e = k % 2 ? b : a;
        // Editor a writes to columns 3 + (k/2)%4, that is 3 to 6, and b to 7 + (k/2)%4, that is 7
        // to 10: k=0 is a, row 0, column 3, "e0"; k=5 is b, row 5, column 9; k=20 is a, row 0,
        // column 5.
        editar(e, k % 20, (k % 2 ? 7 : 3) + (k / 2) % 4, "e" + QByteArray::number(k));
        QTest::qWait(entreAcciones);
    }
    QStringList movidos;
    // Moves alternate computers: k even moves on a and edits on b, k odd the other way; rows 0, 2,
    // ..., 18 are moved, so no two moves touch the same pair of rows.
    for (int k = 0; k < 10; ++k) {
        Editor& mueve = k % 2 ? b : a;
        Editor& edita = k % 2 ? a : b;
        // "bajar 2k" swaps rows 2k and 2k+1, so the exercise recorded in movidos must end in row
        // 2k+1.
        const int fila = 2 * k;
        movidos << mueve.orden(QString("ejercicio %1").arg(fila));
        QCOMPARE(mueve.orden(QString("bajar %1").arg(fila)), "ok");
        // At once, on the other computer, on the row as that computer sees it.
        editar(edita, fila, 2, "m" + QByteArray::number(k));
        QTest::qWait(entreAcciones);
    }
    // Three users from each editor; with Ana the list must end with seven names.
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(a.orden(QString("usuario A%1").arg(k)), "ok");
        QCOMPARE(b.orden(QString("usuario B%1").arg(k)), "ok");
        QTest::qWait(entreAcciones);
    }
    // Up to 240 s for both sides to settle, rescanning between checks.
    const bool bien = esperar([&] { return asentado(par, a, b); }, [&] { par.escanear(); }, 240);
    const QByteArray rutina = leer(par.uno.carpeta + "/" + kRutina);
    QVERIFY2(bien,
             qPrintable("the two sides did not settle:\n" + QString::fromLatin1(rutina.left(400)) +
                        "\n" + a.avisos().join('\n') + "\n" + b.avisos().join('\n')));
    // Each expected cell is looked up in the row whose first cell is its exercise, wherever that
    // row ended up.
    const QList<QList<QByteArray>> r = filas(rutina);
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        const auto fila = std::find_if(r.cbegin(), r.cend(), [&](const QList<QByteArray>& f) {
            return f.value(0) == it.key().first;
        });
        QVERIFY2(fila != r.cend(), it.key().first.constData());
        QVERIFY2(fila->value(it.key().second) == it.value(),
                 qPrintable(QString("%1, column %2: %3 instead of %4")
                                .arg(QString(it.key().first))
                                .arg(it.key().second)
                                .arg(QString(fila->value(it.key().second)), QString(it.value()))));
    }
    // Every exercise once, each moved one a row further down than it began.
    for (int i = 0; i < 20; ++i) {
        // The "|" after the name keeps "Ejercicio 1" from also matching "Ejercicio 11"; exactly
        // one match means the row was neither lost nor duplicated.
        const QByteArray ejercicio = "Ejercicio " + QByteArray::number(i);
        QCOMPARE(rutina.count(ejercicio + "|"), 1);
    }
    for (const QString& m : std::as_const(movidos)) {
        // "Ejercicio " is 10 characters, so "Ejercicio 4" gives 4 and its row must be index 5.
        const int antes = m.mid(10).toInt();
        const auto fila = std::find_if(r.cbegin(), r.cend(), [&](const QList<QByteArray>& f) {
            return f.value(0) == m.toLatin1();
        });
        QCOMPARE(int(fila - r.cbegin()), antes + 1);
    }
    // Names are split on "\r\n" with empty parts dropped, so the trailing line ending does not
    // count as a user.
    const QStringList usuarios = QString::fromLatin1(leer(par.uno.carpeta + "/USRS.kvldat"))
                                     .split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(usuarios.size(), 7);
    for (const char* u : {"Ana", "A0", "A1", "A2", "B0", "B1", "B2"})
        QVERIFY(usuarios.contains(u));
}

// The other computer sees the moved routine without the journal line for the move, must still show
// the moved row and write into it, and neither edit may be lost.
void TestSincronizacion::rutinaAntesQueSuDiario() {
    // The engine delivers the routine well before the journal line that made it (the journals
    // held back by an ignore pattern): the other computer edits meanwhile, loses nothing, and the
    // move stays.
    const QString programa = QStandardPaths::findExecutable("syncthing");
    SIN_SYNCTHING_SALTAR(programa);
    QByteArray inicial = "Press|3|10||||||||||0\r\nRemo|3|12||||||||||0\r\n";
    for (int i = 2; i < 100; ++i)
        inicial += "||||||||||||0\r\n";
    Par par;
    QVERIFY2(par.preparar(programa, inicial), "the sync engines did not start or sync");
    Editor a, b;
    QVERIFY(a.empezar(par.uno.carpeta, par.tmp.path() + "/propia1"));
    QVERIFY(b.empezar(par.dos.carpeta, par.tmp.path() + "/propia2"));
    // Both sides must first be settled, so the test begins from one shared state.
    QVERIFY(esperar([&] { return asentado(par, a, b); }, [&] { par.escanear(); }, 120));
    // Adding "diario" to the ignores stops the journals from syncing while the routine still does;
    // ".korval.lock" stays in both lists so the lock never travels.
    const QByteArray retenido = R"({"ignore": [".korval.lock", "diario"]})";
    // Posts the JSON to the engine's ignores endpoint and waits up to 5 s; the reply is not
    // checked.
    auto ignorar = [&](Motor& m, const QByteArray& cuerpo) {
        QNetworkRequest q(
            QUrl(QString("http://127.0.0.1:%1/rest/db/ignores?folder=korval").arg(m.puertoGui)));
        q.setRawHeader("X-API-Key", m.clave.toLatin1());
        q.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* r = m.red.post(q, cuerpo);
        QEventLoop bucle;
        QTimer::singleShot(5000, &bucle, &QEventLoop::quit);
        QObject::connect(r, &QNetworkReply::finished, &bucle, &QEventLoop::quit);
        bucle.exec();
        r->deleteLater();
    };
    ignorar(par.uno, retenido);
    ignorar(par.dos, retenido);
    // Moving row 0 down puts Remo in row 0 and Press in row 1; a then writes 60 in Press's column
    // 3.
    QCOMPARE(a.orden("bajar 0"), "ok");
    QCOMPARE(a.orden("escribir 1 3 60"), "ok");
    // The routine arrives on the other side without its lines.
    QVERIFY(esperar([&] { return leer(par.dos.carpeta + "/" + kRutina).startsWith("Remo|"); },
                    [&] { par.escanear(); }, 60));
    // The other session already shows Press in row 1, taken from the routine alone.
    QCOMPARE(b.orden("ejercicio 1"), "Press");
    // b writes 99 in column 7 of the row it sees as Press.
    QCOMPARE(b.orden("escribir 1 7 99"), "ok");
    // Restoring the ignore list without "diario" lets the held-back journals travel.
    const QByteArray libre = R"({"ignore": [".korval.lock"]})";
    ignorar(par.uno, libre);
    ignorar(par.dos, libre);
    // Up to 180 s, rescanning between checks, for the journals to arrive and both sides to settle.
    const bool bien = esperar([&] { return asentado(par, a, b); }, [&] { par.escanear(); }, 180);
    const QByteArray rutina = leer(par.uno.carpeta + "/" + kRutina);
    QVERIFY2(bien,
             qPrintable("the two sides did not settle:\n" + QString::fromLatin1(rutina.left(200))));
    const QList<QList<QByteArray>> r = filas(rutina);
    // The move stays: Remo is still row 0 after the journals are merged.
    QCOMPARE(r[0].mid(0, 3), (QList<QByteArray>{"Remo", "3", "12"}));
    // Press in row 1 holds a's 60 in column 3 and b's 99 in column 7, with columns 4 to 6 still
    // empty.
    QCOMPARE(r[1].mid(0, 8), (QList<QByteArray>{"Press", "3", "10", "60", "", "", "", "99"}));
}

// Builds a main on QCoreApplication, with no GUI, that runs every private slot as a test case.
QTEST_GUILESS_MAIN(TestSincronizacion)
#include "test_sincronizacion.moc"
