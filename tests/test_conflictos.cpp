// Conflict copies that sync tools leave: their names, and how they are put away into "respaldos"
// without taking anything from them (the journals carry every computer's changes).
#include "storage/conflictos.h"
#include "storage/lista_usuarios.h"
#include "storage/sesion.h"

#include "storage/respaldo.h"
#include "tests/costuras.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestConflictos : public QObject {
    Q_OBJECT
  private slots:
    void nombres_data();
    void nombres();
    void copiaConocida();
    void copiaDesconocida_data();
    void copiaDesconocida();
    void lista();
};

static const QDate kDia(2023, 1, 2);
static const QString kRutina = QStringLiteral("20230102Ana.kvr");
static const QString kCopia =
    QStringLiteral("20230102Ana.sync-conflict-20230102-101500-N3GUVG2.kvr");

using prueba::linea;
using prueba::rutina;

static void escribir(const QString& ruta, const QByteArray& bytes) {
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

static QByteArray leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void TestConflictos::nombres_data() {
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<QString>("original");
    QTest::newRow("syncthing") << kCopia << kRutina;
    QTest::newRow("syncthing, la lista") << "USRS.sync-conflict-20261211-011502-N3GUVG2.kvldat"
                                         << "USRS.kvldat";
    QTest::newRow("nextcloud") << "20230102Ana (conflicted copy 2023-01-02 101500).kvr" << kRutina;
    QTest::newRow("dropbox") << "20230102Ana (Ana's conflicted copy 2023-01-02).kvr" << kRutina;
    QTest::newRow("dropbox, segunda")
        << "20230102Ana (PC conflicted copy 2023-01-02 (1)).kvr" << kRutina;
    QTest::newRow("la rutina misma") << kRutina << "";
    QTest::newRow("otro archivo") << "notas.sync-conflict-20230102-101500-N3GUVG2.txt"
                                  << "";
    QTest::newRow("temporal de syncthing") << ".syncthing.20230102Ana.kvr.tmp"
                                           << "";
}

void TestConflictos::nombres() {
    QFETCH(QString, nombre);
    QFETCH(QString, original);
    QCOMPARE(OriginalDeConflicto(nombre), original);
}

// A folder with a routine of 40 exercises written through the journal, as the window leaves it.
struct Equipo {
    QTemporaryDir tmp;
    QString datos = tmp.path() + "/datos";
    QStringList avisos, fallos;
    QDateTime ahora = QDateTime(kDia, QTime(12, 0));
    std::unique_ptr<TSesion> s;
    Equipo() {
        QDir().mkpath(datos);
        s = std::make_unique<TSesion>(
            datos, [this] { return ahora; }, 100, 11);
        s->FijarCarpetaPropia(tmp.path() + "/propia");
        s->FijarQuietud(100);
        QObject::connect(s.get(), &TSesion::aviso, [this](const QString& m) { avisos << m; });
        QObject::connect(s.get(), &TSesion::fallo, [this](const QString& m) { fallos << m; });
        s->Mostrar("Ana", kDia);
        s->Activar();
        QList<QStringList> filas;
        for (int i = 0; i < 40; ++i)
            filas << QStringList{QString("Ejercicio %1").arg(i), "3", "10", "40"};
        s->EscribirBloque(0, 0, filas);
        s->Escribir(5, 4, "45");
    }
    QString ruta(const QString& n) const { return datos + "/" + n; }
    // The copy waits for its lines; after the wait it is put away.
    void esperar() {
        s->ApartarConflictos();
        QTest::qWait(250);
        s->ApartarConflictos();
    }
};

void TestConflictos::copiaConocida() {
    // A version every computer writes from the journals: put away at once, without a word.
    Equipo e;
    const QByteArray rutina = leer(e.ruta(kRutina));
    e.s->Escribir(6, 4, "50");
    escribir(e.ruta(kCopia), rutina);
    e.s->ApartarConflictos();
    QVERIFY(!QFile::exists(e.ruta(kCopia)));
    QCOMPARE(leer(e.ruta("respaldos/" + kCopia)), rutina);
    QVERIFY2(e.avisos.isEmpty(), qPrintable(e.avisos.join('\n')));
    QVERIFY(leer(e.ruta(kRutina)).contains("Ejercicio 6|3|10|40|50|"));
}

void TestConflictos::copiaDesconocida_data() {
    QTest::addColumn<QString>("como");
    QTest::newRow("empty") << "vacia";
    QTest::newRow("cut in half") << "cortada";
    QTest::newRow("binary") << "binaria";
    QTest::newRow("another computer's edit that lost the engine's conflict") << "ajena";
    QTest::newRow("a folder") << "carpeta";
    QTest::newRow("a link out of the folder") << "enlace";
}

void TestConflictos::copiaDesconocida() {
    // Nothing is taken from a copy and nothing is removed because of one: an empty copy once
    // wiped a day of 40 exercises.
    QFETCH(QString, como);
    Equipo e;
    const QByteArray rutina = leer(e.ruta(kRutina));
    QTemporaryDir fuera;
    if (como == "vacia") escribir(e.ruta(kCopia), "");
    if (como == "cortada") escribir(e.ruta(kCopia), rutina.left(rutina.size() / 2));
    if (como == "binaria")
        escribir(e.ruta(kCopia), QByteArray(3000, '\x01') + QByteArray(10, '\0'));
    if (como == "ajena")
        escribir(e.ruta(kCopia),
                 QByteArray(rutina).replace("Ejercicio 7|3|10|40|", "Ejercicio 7|3|10|42|"));
    if (como == "carpeta") QVERIFY(QDir().mkpath(e.ruta(kCopia)));
    if (como == "enlace") {
        escribir(fuera.path() + "/otra.kvr", rutina);
        QVERIFY(QFile::link(fuera.path() + "/otra.kvr", e.ruta(kCopia)));
    }
    e.s->ApartarConflictos();
    // Its lines may be on their way: it waits.
    QVERIFY(QFileInfo::exists(e.ruta(kCopia)) || QFileInfo(e.ruta(kCopia)).isSymLink());
    QVERIFY(e.avisos.isEmpty());
    e.esperar();
    QVERIFY(!QFileInfo::exists(e.ruta(kCopia)) && !QFileInfo(e.ruta(kCopia)).isSymLink());
    QVERIFY(QFileInfo::exists(e.ruta("respaldos/" + kCopia)) ||
            QFileInfo(e.ruta("respaldos/" + kCopia)).isSymLink());
    QCOMPARE(leer(e.ruta(kRutina)), rutina);
    QCOMPARE(e.avisos,
             QStringList{"«" + kCopia +
                         "» puede tener un cambio que no está en la rutina; está en respaldos"});
    QVERIFY(e.fallos.isEmpty());
    if (como == "enlace") QCOMPARE(leer(fuera.path() + "/otra.kvr"), rutina);
}

// A copy of the user list adds nothing by itself, however many names it holds: names come from
// the journals. It is put away like a routine's.
void TestConflictos::lista() {
    Equipo e;
    escribir(e.ruta("USRS.kvldat"), "Ana\r\nLuis\r\n");
    const QString copia = "USRS.sync-conflict-20230102-101500-N3GUVG2.kvldat";
    QByteArray muchos = "Ana\r\n";
    for (int i = 0; i < 3000; ++i)
        muchos += "Nombre" + QByteArray::number(i) + "\r\n";
    escribir(e.ruta(copia), muchos);
    e.esperar();
    QCOMPARE(leer(e.ruta("USRS.kvldat")), QByteArray("Ana\r\nLuis\r\n"));
    QCOMPARE(leer(e.ruta("respaldos/" + copia)), muchos);
    QCOMPARE(e.avisos, QStringList{"«" + copia +
                                   "» puede tener un cambio que no está en la lista de usuarios; "
                                   "está en respaldos"});
}

QTEST_GUILESS_MAIN(TestConflictos)
#include "test_conflictos.moc"
