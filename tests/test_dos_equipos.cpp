// Two computers editing one routine through a sync tool, simulated here: each writes only its own
// journal, the tool carries journals whole and keeps one version of a routine both changed (the
// other as a conflict copy). Every edit ends in its row and column on both, byte for byte alike.
#include "general/errores.h"
#include "general/general.h"
#include "storage/conflictos.h"
#include "storage/diario.h"
#include "storage/guardado_diario.h"
#include "storage/lista_usuarios.h"
#include "storage/sesion.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDate kDia(2026, 12, 13);
const QString kRutina = QStringLiteral("20261213Ana.kvr");

QByteArray Leer(const QString& ruta) {
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Escribir(const QString& ruta, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(ruta).path());
    QFile f(ruta + ".tmp");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QVERIFY(QFile::rename(ruta + ".tmp", ruta) ||
            (QFile::remove(ruta) && QFile::rename(ruta + ".tmp", ruta)));
}

struct Computadora {
    QTemporaryDir tmp;
    QString datos = tmp.path() + "/KORVAL";
    QDateTime ahora = QDateTime(kDia, QTime(12, 0));
    QStringList avisos, fallos;
    std::unique_ptr<TSesion> s;
    Computadora() {
        QDir().mkpath(datos);
        s = std::make_unique<TSesion>(
            datos, [this] { return ahora; }, 100, 11);
        s->FijarCarpetaPropia(tmp.path() + "/propia");
        s->FijarQuietud(50);
        QObject::connect(s.get(), &TSesion::aviso, [this](const QString& m) { avisos << m; });
        QObject::connect(s.get(), &TSesion::fallo, [this](const QString& m) { fallos << m; });
        s->Mostrar("Ana", kDia);
        s->Activar();
    }
    QString ruta(const QString& n) const { return datos + "/" + n; }
    QByteArray rutina() const { return Leer(ruta(kRutina)); }
};

int gCopias = 0;

// Journals go whole to the other side (only one computer writes each: the longer is newer).
void SincronizarDiarios(Computadora& a, Computadora& b) {
    QStringList nombres = QDir(a.ruta("diario")).entryList(QDir::Files) +
                          QDir(b.ruta("diario")).entryList(QDir::Files);
    nombres.removeDuplicates();
    for (const QString& n : nombres) {
        const QByteArray x = Leer(a.ruta("diario/" + n)), y = Leer(b.ruta("diario/" + n));
        if (x.size() > y.size()) Escribir(b.ruta("diario/" + n), x);
        if (y.size() > x.size()) Escribir(a.ruta("diario/" + n), y);
    }
}

// A file changed on both sides: one version is kept on both, the other set aside.
void SincronizarRutina(Computadora& a, Computadora& b, bool ganaA,
                       const QString& nombre = kRutina) {
    const QByteArray x = Leer(a.ruta(nombre)), y = Leer(b.ruta(nombre));
    if (x == y) return;
    const QByteArray gana = ganaA ? x : y, pierde = ganaA ? y : x;
    const QString copia = QString("%1.sync-conflict-20261213-1200%2-ABCDEFG.%3")
                              .arg(nombre.section('.', 0, 0))
                              .arg(++gCopias, 2, 10, QChar('0'))
                              .arg(nombre.section('.', 1));
    for (Computadora* c : {&a, &b}) {
        if (!pierde.isEmpty()) Escribir(c->ruta(copia), pierde);
        Escribir(c->ruta(nombre), gana);
    }
}

// What the watch does when the tool has delivered, and the work it starts carried out.
void Ver(Computadora& c) {
    c.s->LeerDiario();
    c.s->Revisar();
    QTRY_VERIFY(!c.s->Ocupada() || c.s->FueraPendientes() > 0);
}

void Terminar(Computadora& a, Computadora& b) {
    for (int i = 0; i < 3; ++i) {
        SincronizarDiarios(a, b);
        Ver(a);
        Ver(b);
        SincronizarRutina(a, b, i % 2);
        Ver(a);
        Ver(b);
    }
    // The copies wait a moment for their lines, then go.
    QTest::qWait(150);
    for (Computadora* c : {&a, &b})
        c->s->ApartarConflictos();
}

} // namespace

class TestDosEquipos : public QObject {
    Q_OBJECT
  private slots:
    void edicionesCercanas_data();
    void edicionesCercanas();
    void filaMovidaYEditadaEnElOtro();
    void rutinaAntesQueSuLinea();
    void usuariosEnLosDos();
    void muchasRutinasAlVolver();
    void otraManoMientrasElSincronizadorEscribe();
    void lineaDeOtraVersion();
    void diarioQueNoSeSincroniza();
};

void TestDosEquipos::edicionesCercanas_data() {
    QTest::addColumn<int>("cadaCuanto"); // edits between two deliveries of the tool
    QTest::newRow("the tool delivers after every edit") << 1;
    QTest::newRow("after every third edit") << 3;
    QTest::newRow("once at the end") << 1000;
}

void TestDosEquipos::edicionesCercanas() {
    // 50 edits, one computer only in weight columns 1 to 4, the other only in 5 to 8: no two
    // touch one cell. Before the journals, a quarter to a half of such edits were lost.
    QFETCH(int, cadaCuanto);
    Computadora a, b;
    QList<QStringList> filas;
    for (int i = 0; i < 10; ++i)
        filas << QStringList{QString("Ejercicio %1").arg(i), "3", "10"};
    QVERIFY(a.s->EscribirBloque(0, 0, filas));
    Terminar(a, b);
    QCOMPARE(b.rutina(), a.rutina());
    QRandomGenerator azar(7);
    QList<std::tuple<int, int, QString>> hechas;
    for (int k = 0; k < 50; ++k) {
        Computadora& c = k % 2 ? b : a;
        const int fila = int(azar.bounded(10));
        const int columna = (k % 2 ? 7 : 3) + int(azar.bounded(4));
        const QString texto = QString::number(40 + k);
        c.ahora = c.ahora.addMSecs(100);
        QVERIFY(c.s->Escribir(fila, columna, texto));
        hechas.removeIf(
            [&](const auto& h) { return std::get<0>(h) == fila && std::get<1>(h) == columna; });
        hechas.append({fila, columna, texto});
        if ((k + 1) % cadaCuanto == 0) {
            const int como = int(azar.bounded(3));
            if (como != 1) SincronizarDiarios(a, b);
            if (como != 0) SincronizarRutina(a, b, azar.bounded(2));
            Ver(a);
            Ver(b);
        }
    }
    Terminar(a, b);
    QCOMPARE(b.rutina(), a.rutina());
    const QList<QByteArray> lineas = a.rutina().split('\n');
    for (const auto& [fila, columna, texto] : hechas)
        QVERIFY2(
            lineas[fila].split('|').value(columna) == texto.toLatin1(),
            qPrintable(
                QString("%1,%2 %3: %4").arg(fila).arg(columna).arg(texto, QString(lineas[fila]))));
    // Nothing was set aside that the routine lacks: no copy waits, none was unknown.
    for (Computadora* c : {&a, &b}) {
        QVERIFY(QDir(c->datos).entryList({"*sync-conflict*"}).isEmpty());
        QVERIFY2(c->fallos.isEmpty(), qPrintable(c->fallos.join('\n')));
    }
}

void TestDosEquipos::filaMovidaYEditadaEnElOtro() {
    // Ten moves, each followed at once by an edit of the moved row on the other computer, which
    // has not seen the move yet.
    Computadora a, b;
    QList<QStringList> filas;
    for (int i = 0; i < 12; ++i)
        filas << QStringList{QString("Ejercicio %1").arg(i), "3", "10"};
    QVERIFY(a.s->EscribirBloque(0, 0, filas));
    Terminar(a, b);
    QMap<std::pair<QString, int>, QString> esperado; // (exercise, column): the last text
    for (int k = 0; k < 10; ++k) {
        Computadora& mueve = k % 2 ? b : a;
        Computadora& edita = k % 2 ? a : b;
        const int fila = k;
        QVERIFY(mueve.s->Intercambiar(fila, fila + 1));
        esperado[{edita.s->Rutina().A[fila][0], 3 + k % 8}] = QString("m%1").arg(k);
        QVERIFY(edita.s->Escribir(fila, 3 + k % 8, QString("m%1").arg(k)));
        SincronizarDiarios(a, b);
        SincronizarRutina(a, b, k % 3 == 0);
        Ver(a);
        Ver(b);
    }
    Terminar(a, b);
    QCOMPARE(b.rutina(), a.rutina());
    const QList<QByteArray> lineas = a.rutina().split('\n');
    for (auto it = esperado.cbegin(); it != esperado.cend(); ++it) {
        // The edit is in the exercise's row wherever the moves put it.
        const QByteArray ejercicio = it.key().first.toLatin1();
        const auto fila = std::find_if(lineas.cbegin(), lineas.cend(), [&](const QByteArray& l) {
            return l.startsWith(ejercicio + '|');
        });
        QVERIFY(fila != lineas.cend());
        QCOMPARE(fila->split('|').value(it.key().second), it.value().toLatin1());
    }
    // Every exercise is still there, once.
    for (int i = 0; i < 12; ++i)
        QCOMPARE(a.rutina().count("Ejercicio " + QByteArray::number(i) + "|"), 1);
}

void TestDosEquipos::rutinaAntesQueSuLinea() {
    // The tool delivers the routine long before the line that made it, and this computer edits
    // meanwhile: nothing is lost and the move stays.
    Computadora a, b;
    QVERIFY(a.s->EscribirBloque(0, 0, {{"Press", "3", "10"}, {"Remo", "3", "8"}}));
    Terminar(a, b);
    QVERIFY(a.s->Intercambiar(0, 1));
    QVERIFY(a.s->Escribir(1, 3, "60"));
    Escribir(b.ruta(kRutina), a.rutina());
    Ver(b);
    QVERIFY(b.s->Escribir(0, 7, "99")); // Press for B, which has not seen the move
    Terminar(a, b);
    QCOMPARE(b.rutina(), a.rutina());
    const QList<QByteArray> lineas = a.rutina().split('\n');
    QVERIFY(lineas[0].startsWith("Remo|3|8|||"));
    QCOMPARE(lineas[1].split('|').mid(0, 8),
             (QList<QByteArray>{"Press", "3", "10", "60", "", "", "", "99"}));
}

void TestDosEquipos::usuariosEnLosDos() {
    // Three new users on each computer, the list delivered in between or not: all six on both,
    // in the same order, and the list's conflict copies add nothing by themselves.
    Computadora a, b;
    Escribir(a.ruta(kArchivoUsuarios), "Ana\r\n");
    Escribir(b.ruta(kArchivoUsuarios), "Ana\r\n");
    for (int i = 0; i < 3; ++i) {
        for (Computadora* c : {&a, &b}) {
            c->ahora = c->ahora.addMSecs(100);
            try {
                AnexarUsuarioConDiario(c->datos, QString("%1%2").arg(c == &a ? "A" : "B").arg(i),
                                       500, *c->s->Diario(), c->ahora);
            } catch (const ErrorKorval& e) {
                QFAIL(qPrintable(e.mensaje()));
            }
        }
        if (i == 1) SincronizarRutina(a, b, true, kArchivoUsuarios);
        if (i != 0) SincronizarDiarios(a, b);
        Ver(a);
        Ver(b);
    }
    for (int i = 0; i < 3; ++i) {
        SincronizarDiarios(a, b);
        Ver(a);
        Ver(b);
        SincronizarRutina(a, b, i % 2, kArchivoUsuarios);
        Ver(a);
        Ver(b);
    }
    QTest::qWait(150);
    for (Computadora* c : {&a, &b})
        c->s->ApartarConflictos();
    const QByteArray lista = Leer(a.ruta(kArchivoUsuarios));
    QCOMPARE(Leer(b.ruta(kArchivoUsuarios)), lista);
    QStringList nombres = QString::fromLatin1(lista).split("\r\n", Qt::SkipEmptyParts);
    QCOMPARE(nombres.size(), 7);
    QCOMPARE(nombres.first(), QStringLiteral("Ana"));
    nombres.sort();
    QCOMPARE(nombres, (QStringList{"A0", "A1", "A2", "Ana", "B0", "B1", "B2"}));
    for (Computadora* c : {&a, &b})
        QVERIFY(QDir(c->datos).entryList({"*sync-conflict*"}).isEmpty());
}

void TestDosEquipos::muchasRutinasAlVolver() {
    // A computer back after a month brings the lines of thirty days: the routines are written a
    // few per turn of the event loop, never all in one go on the window's thread.
    Computadora a, b;
    for (int d = 0; d < 30; ++d) {
        b.s->Mostrar("Ana", kDia.addDays(-d));
        QVERIFY(b.s->Escribir(0, 0, QString("Dia %1").arg(d)));
    }
    SincronizarDiarios(a, b);
    auto escritas = [&] {
        int n = 0;
        for (int d = 0; d < 30; ++d)
            n += QFile::exists(a.ruta(DayStamp(kDia.addDays(-d)) + "Ana.kvr"));
        return n;
    };
    a.s->LeerDiario();
    QVERIFY2(escritas() <= 5, qPrintable(QString::number(escritas())));
    QTRY_COMPARE(escritas(), 30);
    for (int d = 0; d < 30; ++d) {
        const QString n = DayStamp(kDia.addDays(-d)) + "Ana.kvr";
        QCOMPARE(Leer(a.ruta(n)), Leer(b.ruta(n)));
    }
}

void TestDosEquipos::otraManoMientrasElSincronizadorEscribe() {
    // A routine another hand changed is taken in only once the sync tool has finished with it:
    // while its temporary copy stands beside the file, the change waits.
    Computadora a;
    QVERIFY(a.s->Escribir(0, 0, "Press"));
    const QString temporal = a.ruta(".syncthing." + kRutina + ".tmp");
    Escribir(temporal, "a medias");
    Escribir(a.ruta(kRutina), QByteArray(a.rutina()).replace("Press|", "Press|4"));
    a.s->Revisar();
    QTest::qWait(200); // four times the quiet time
    QCOMPARE(a.s->FueraPendientes(), 1);
    QVERIFY(QFile::remove(temporal));
    QTRY_COMPARE(a.s->FueraPendientes(), 0);
    QCOMPARE(a.s->Rutina().A[0][1], QStringLiteral("4"));
    QVERIFY(Leer(a.ruta(kRutina)).startsWith("Press|4|"));
}

void TestDosEquipos::lineaDeOtraVersion() {
    // A line this version cannot read names the routine: it is kept, the routine is not written
    // by this computer any more, and the user is told once.
    Computadora a;
    QVERIFY(a.s->Escribir(0, 0, "Press"));
    const QByteArray antes = a.rutina();
    TLineaDiario futura;
    futura.formato = 2;
    futura.tipo = "celdas";
    futura.equipo = "bbbbbbbbbbbbbbbb";
    futura.secuencia = 1;
    futura.reloj = QDateTime(kDia, QTime(13, 0)).toMSecsSinceEpoch();
    futura.archivos = {kRutina.toLatin1()};
    futura.resto = {"algo", "nuevo"};
    Escribir(a.ruta("diario/bbbbbbbbbbbbbbbb-202612.kvd"), FormatearLinea(futura));
    Ver(a);
    Ver(a);
    QCOMPARE(a.avisos.size(), 1);
    QVERIFY2(a.avisos.first().contains("actualiza KORVAL en este equipo"),
             qPrintable(a.avisos.first()));
    QVERIFY_THROWS_EXCEPTION(ErrorKorval, a.s->Escribir(1, 0, "Remo"));
    QCOMPARE(a.rutina(), antes);
    // The line stays as it came.
    QVERIFY(Leer(a.ruta("diario/bbbbbbbbbbbbbbbb-202612.kvd")).contains("|algo|nuevo|"));
}

void TestDosEquipos::diarioQueNoSeSincroniza() {
    // The other computer's routine keeps arriving without its journal (the tool syncs the
    // routines but not "diario"): this computer's earlier version comes back again and again.
    // It is written from the journals a few times, then left alone, with one notice.
    Computadora a;
    QVERIFY(a.s->Escribir(0, 0, "Press"));
    const QByteArray vieja = a.rutina();
    QVERIFY(a.s->Escribir(0, 3, "60"));
    const QByteArray nueva = a.rutina();
    int reescrituras = 0;
    for (int i = 0; i < 8; ++i) {
        Escribir(a.ruta(kRutina), vieja);
        a.s->Revisar();
        QTest::qWait(20);
        if (a.rutina() == nueva) ++reescrituras;
    }
    QCOMPARE(reescrituras, 3);
    QCOMPARE(a.rutina(), vieja);
    QCOMPARE(a.avisos.size(), 1);
    QVERIFY2(a.avisos.first().contains("no se sincroniza"), qPrintable(a.avisos.first()));
}

QTEST_GUILESS_MAIN(TestDosEquipos)
#include "test_dos_equipos.moc"
