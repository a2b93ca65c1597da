// The journal's lines as bytes, and routines worked out from them.
#include "general/errores.h"
#include "storage/diario.h"
#include "storage/diario_linea.h"
#include "storage/guardado_diario.h"
#include "storage/repeticion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

#include <algorithm>

namespace {

// Sixteen-character byte strings used as the two computers' identities (the equipo field), and as
// the first argument of NombreDeFila when rows are named after a computer's line.
const QByteArray A = "aaaaaaaaaaaaaaaa";
const QByteArray B = "bbbbbbbbbbbbbbbb";

// Fills the fields every kind of line shares and points the line at one routine file. Helpers and
// tests that need other fields, or other files as for the user list, set them afterwards; the rest
// keep TLineaDiario's defaults.
TLineaDiario Linea(const QByteArray& tipo, const QByteArray& equipo, qint64 secuencia,
                   qint64 reloj) {
    TLineaDiario l;
    l.tipo = tipo;
    l.equipo = equipo;
    l.secuencia = secuencia;
    l.reloj = reloj;
    l.archivos = {"20261213Ana.kvr"};
    return l;
}

// A base line: `filas` are the routine's first rows, cells separated by "|".
TLineaDiario Base(const QByteArray& equipo, qint64 secuencia, qint64 reloj,
                  const QList<QByteArray>& filas, const QList<qint32>& marcas = {}) {
    TLineaDiario l = Linea("base", equipo, secuencia, reloj);
    // Always writes exactly 100 rows. Rows past `filas` get 11 empty cells, i.e. ten bars, then
    // "||0" and CRLF.
    for (int i = 0; i < 100; ++i) {
        QList<QByteArray> celdas = i < filas.size() ? filas[i].split('|') : QList<QByteArray>();
        celdas.resize(11);
        // Cells are padded or cut to 11 before joining, and marcas.value(i) gives 0 past the
        // list's end. Example: "Press|4|10|40" with no mark becomes "Press|4|10|40" followed by
        // nine bars, then "0\r\n".
        l.bytes += celdas.join('|') + "||" + QByteArray::number(marcas.value(i)) + "\r\n";
    }
    return l;
}

TLineaDiario Celda(const QByteArray& equipo, qint64 secuencia, qint64 reloj, const QByteArray& fila,
                   int columna, const QByteArray& antes, const QByteArray& despues,
                   TLineaDiario::Origen origen = TLineaDiario::Origen::Usuario) {
    // The false in the cell entry marks a change to an existing row; Nueva passes true for a row
    // this line begins.
    TLineaDiario l = Linea("celdas", equipo, secuencia, reloj);
    l.origen = origen;
    l.celdas = {{fila, false, columna, antes, despues}};
    return l;
}

// A row begun by this line at `posicion`, with its exercise.
TLineaDiario Nueva(const QByteArray& equipo, qint64 secuencia, qint64 reloj, int posicion,
                   const QByteArray& ejercicio) {
    TLineaDiario l = Linea("celdas", equipo, secuencia, reloj);
    // The new row is named from this line's own equipo and secuencia plus the position. Other
    // lines can therefore name the row before it exists, and wait for it (see the "wait" case in
    // repeticion_data).
    l.celdas = {{NombreDeFila(equipo, secuencia, posicion), true, 0, {}, ejercicio}};
    return l;
}

TLineaDiario Marca(const QByteArray& equipo, qint64 secuencia, qint64 reloj, int posicion,
                   qint32 antes, qint32 despues) {
    // One mark change at a position, from `antes` to `despues`.
    TLineaDiario l = Linea("marcas", equipo, secuencia, reloj);
    l.marcas = {{posicion, antes, despues}};
    return l;
}

TLineaDiario Mover(const QByteArray& equipo, qint64 secuencia, qint64 reloj,
                   const QByteArray& movida, const QByteArray& otra, bool abajo, int desde,
                   int hacia, TLineaDiario::Origen origen = TLineaDiario::Origen::Usuario) {
    // `otra` is the row the moved one lands beside, or a position written as "@n" as in the tests
    // below. `abajo` picks the side; `desde` and `hacia` are the positions before and after the
    // move.
    TLineaDiario l = Linea("mover", equipo, secuencia, reloj);
    l.origen = origen;
    l.movida = movida;
    l.otra = otra;
    l.lado = abajo ? "abajo" : "arriba";
    l.desde = desde;
    l.hacia = hacia;
    return l;
}

// The routine's first rows as "cells|...|mark", trailing empty cells dropped.
QList<QByteArray> Filas(const TRepeticion& r, int cuantas) {
    QList<QByteArray> filas;
    // Reads every column of each of the first `cuantas` rows. Dropping trailing empty cells keeps
    // the expectations short. Example: cells Press, 4, 10, 40 with mark -65536 give "Press|4|10|40
    // #-65536", and an empty unmarked row gives "".
    for (int p = 0; p < cuantas; ++p) {
        QList<QByteArray> c;
        for (int j = 0; j < r.Columnas(); ++j)
            c << r.Celda(p, j);
        while (!c.isEmpty() && c.last().isEmpty())
            c.removeLast();
        QByteArray f = c.join('|');
        if (r.Marca(p)) f += " #" + QByteArray::number(r.Marca(p));
        filas << f;
    }
    return filas;
}

} // namespace

// Lets QTest data columns and QFETCH hold TLineaDiario values and lists of them.
Q_DECLARE_METATYPE(TLineaDiario)

class TestDiario : public QObject {
    Q_OBJECT
  private slots:
    // Each *_data slot fills rows; QTest then runs the slot of the same name once for each row.
    void lineasDeVuelta_data();
    void lineasDeVuelta();
    void sumaQueNoCasa();
    void diarioCortadoYSucio();
    void repeticion_data();
    void repeticion();
    void listaDeUsuarios_data();
    void listaDeUsuarios();
    void anexoCortadoEnCadaByte();
    void dosProcesosDeUnEquipo();
    void identidadClonadaYCopiaRestaurada();
    void copiaEnConflictoDeUnDiario();
    void diarioQueEsUnEnlace();
    void diarioQueVuelveMasCorto();
};

namespace {

// A data folder and two computers' own folders.
struct TCarpetas {
    // Declared first because the path members below are initialised from it, in declaration order.
    // The folder is removed when the struct goes out of scope.
    QTemporaryDir dir;
    QString datos = dir.filePath("KORVAL"), uno = dir.filePath("uno"), dos = dir.filePath("dos");
    // Only the data folder is created here; tests create `dos` themselves where they copy files
    // into it.
    TCarpetas() { QDir().mkpath(datos); }
    QString diario() const { return datos + "/diario"; }
    // Files only, sorted by name, so value(0) is the first journal file in name order.
    QStringList diarios() const { return QDir(diario()).entryList(QDir::Files, QDir::Name); }
};

// Each line edits column 3 of the same row, from "40" to 41, 42 and so on. Equipo, secuencia and
// reloj are left empty or zero for Anexar to fill in; tests read the filled values back from the
// list afterwards.
QList<TLineaDiario> Lineas(int cuantas) {
    QList<TLineaDiario> l;
    for (int i = 0; i < cuantas; ++i)
        l << Celda({}, 0, 0, NombreDeFila(A, 1, 0), 3, "40", QByteArray::number(41 + i));
    return l;
}

QByteArray LeerTodo(const QString& ruta) {
    QFile f(ruta);
    // An empty array when the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

qint64 gCupo = 0; // bytes the write seam still lets through
// Write function for FijarFuncionEscribir. It passes at most gCupo bytes per call and subtracts
// what was written. Once the quota is used up, it fails with ENOSPC as a full disk would. Example:
// gCupo 5 and n 100 write 5 bytes; the next call returns -1.
ssize_t EscribirConCupo(int fd, const void* datos, size_t n) {
    if (gCupo <= 0) {
        errno = ENOSPC;
        return -1;
    }
    const ssize_t r = ::write(fd, datos, std::min<size_t>(n, size_t(gCupo)));
    if (r > 0) gCupo -= r;
    return r;
}

} // namespace

void TestDiario::listaDeUsuarios_data() {
    QTest::addColumn<QList<TLineaDiario>>("lineas");
    QTest::addColumn<QByteArray>("lista");
    // A "lista" line carries a whole user list in its bytes; a "usuario" line carries one name.
    auto lista = [](const QByteArray& equipo, qint64 s, qint64 t, const QByteArray& bytes) {
        TLineaDiario l = Linea("lista", equipo, s, t);
        l.archivos = {"USRS.kvldat"};
        l.bytes = bytes;
        return l;
    };
    auto usuario = [](const QByteArray& equipo, qint64 s, qint64 t, const QByteArray& nombre) {
        TLineaDiario l = Linea("usuario", equipo, s, t);
        l.archivos = {"USRS.kvldat"};
        l.bytes = nombre;
        return l;
    };
    // The expected names follow the clocks 100, 200, 201, 300, not the computers.
    QTest::newRow("users added on both computers")
        << QList{lista(A, 1, 100, "Ana\r\nLuis\r\n"), usuario(A, 2, 200, "Eva"),
                 usuario(B, 1, 201, "Pia"), usuario(B, 2, 300, "Noa")}
        << QByteArray("Ana\r\nLuis\r\nEva\r\nPia\r\nNoa\r\n");
    // The same name from two computers appears once.
    QTest::newRow("the same name added on both: once")
        << QList{lista(A, 1, 100, "Ana\r\n"), usuario(A, 2, 200, "Eva"), usuario(B, 1, 201, "Eva")}
        << QByteArray("Ana\r\nEva\r\n");
    // The first list's bytes are kept as they are; only a CRLF is added before the next name.
    QTest::newRow("the first list kept as it was: duplicates, no last line end, odd bytes")
        << QList{lista(A, 1, 100, "Ana\r\nAna\nJos\xe9?"), usuario(A, 2, 200, "Eva")}
        << QByteArray("Ana\r\nAna\nJos\xe9?\r\nEva\r\n");
    // B's list, at clock 101, adds only Mar, after A's names from clock 100.
    QTest::newRow("another computer's first list adds only the names missing")
        << QList{lista(A, 1, 100, "Ana\r\nLuis\r\n"), lista(B, 1, 101, "Luis\r\nAna\r\nMar\r\n")}
        << QByteArray("Ana\r\nLuis\r\nMar\r\n");
    // Pia's line has the earlier clock (50), so it comes first even though no list existed yet.
    QTest::newRow("a name added before any list was read")
        << QList{usuario(B, 1, 50, "Pia"), lista(A, 1, 100, "Ana\r\n")}
        << QByteArray("Pia\r\nAna\r\n");
}

void TestDiario::listaDeUsuarios() {
    QFETCH(QList<TLineaDiario>, lineas);
    QFETCH(QByteArray, lista);
    // Starting from the sorted order 0..n-1, next_permutation walks through every order of
    // arrival; with 4 lines that is 24 runs, and each must give the same list.
    QList<int> orden(lineas.size());
    std::iota(orden.begin(), orden.end(), 0);
    do {
        QList<TLineaDiario> llegada;
        for (int i : orden)
            llegada << lineas[i];
        QCOMPARE(ListaDeLineas(llegada), lista);
    } while (std::next_permutation(orden.begin(), orden.end()));
}

void TestDiario::anexoCortadoEnCadaByte() {
    TCarpetas c;
    TDiario d(c.datos, c.uno, "maquina");
    QList<TLineaDiario> primeras = Lineas(1);
    // The first append succeeds and sets `largo`, the size every failed append must return to.
    d.Anexar(primeras, 1000);
    const QString ruta = c.diario() + "/" + c.diarios().value(0);
    const qint64 largo = QFileInfo(ruta).size();
    const qint64 largoLinea = FormatearLinea(Lineas(1).first()).size() + 8; // a bit more than one
    // The quota runs from 0 to a few bytes past one formatted line. At every cut point Anexar must
    // throw and leave the file at its former size.
    for (qint64 cupo = 0; cupo < largoLinea; ++cupo) {
        gCupo = cupo;
        FijarFuncionEscribir(EscribirConCupo);
        QList<TLineaDiario> l = Lineas(1);
        QVERIFY_THROWS_EXCEPTION(ErrorKorval, d.Anexar(l, 2000));
        // The normal write is restored before the QCOMPARE. A failing compare returns from the
        // test and would otherwise leave the quota seam in place for later tests.
        FijarFuncionEscribir(nullptr);
        QCOMPARE(QFileInfo(ruta).size(), largo); // cut back to a whole line
    }
    QList<TLineaDiario> otra = Lineas(2);
    d.Anexar(otra, 3000);
    QFile f(ruta);
    QVERIFY(f.open(QIODevice::ReadOnly));
    int malas = 0;
    // One line from the first append and two from this one. The failed appends must leave no bad
    // line behind.
    const QList<TLineaDiario> leidas = LeerLineas(f.readAll(), nullptr, &malas);
    QCOMPARE(malas, 0);
    QCOMPARE(leidas.size(), 3);
    // No sequence number of a failed append is issued: the numbers run without a gap.
    QCOMPARE(leidas[0].secuencia, 1);
    QCOMPARE(leidas[1].secuencia, 2);
    QCOMPARE(leidas[2].secuencia, 3);

    // A journal torn by a power cut (no line end, then NUL blocks): the next append begins a line
    // of its own and every whole line reads.
    f.close();
    QVERIFY(f.open(QIODevice::Append));
    // The first 20 bytes of a line, with no LF, followed by 4096 NUL bytes, written past TDiario.
    f.write(FormatearLinea(Lineas(1).first()).left(20) + QByteArray(4096, '\0'));
    f.close();
    QList<TLineaDiario> mas = Lineas(1);
    d.Anexar(mas, 4000);
    TDiario lector(c.datos, c.dos, "otra");
    // A reader with its own folder counts 1 + 2 + 1 good lines and one bad line, the torn piece.
    lector.Leer();
    QCOMPARE(lector.LineasDe("20261213Ana.kvr").size(), 4);
    QCOMPARE(lector.LineasMalas(), 1);
}

void TestDiario::dosProcesosDeUnEquipo() {
    // Two windows of one computer (or a window and the command line) share its identity: their
    // lines are this computer's, numbered in one sequence, their clocks never going back.
    TCarpetas c;
    // Both instances use the same folder, so the identity they read or create there is the same.
    TDiario v1(c.datos, c.uno, "maquina"), v2(c.datos, c.uno, "maquina");
    QCOMPARE(v1.Equipo(), v2.Equipo());
    // Alternates which instance appends first. Each round adds 1 + 2 lines, 15 in all, and every
    // append passes the same time, 1000.
    for (int i = 0; i < 5; ++i) {
        QList<TLineaDiario> a = Lineas(1), b = Lineas(2);
        (i % 2 ? v1 : v2).Anexar(a, 1000);
        (i % 2 ? v2 : v1).Anexar(b, 1000);
    }
    TDiario lector(c.datos, c.dos, "otra");
    lector.Leer();
    const QList<TLineaDiario>& l = lector.LineasDe("20261213Ana.kvr");
    QCOMPARE(l.size(), 15);
    for (qsizetype i = 0; i < l.size(); ++i) {
        QCOMPARE(l[i].secuencia, i + 1);
        // Although every append passed 1000, the stored clocks must rise strictly.
        if (i) QVERIFY(l[i].reloj > l[i - 1].reloj);
    }
}

void TestDiario::identidadClonadaYCopiaRestaurada() {
    TCarpetas c;
    QByteArray primera;
    qint64 relojMaximo = 0;
    {
        TDiario d(c.datos, c.uno, "maquina");
        primera = d.Equipo();
        QList<TLineaDiario> l = Lineas(3);
        d.Anexar(l, 5000);
        relojMaximo = l.last().reloj;
    }
    // The same home folder on another machine: a new identity, clocks going on.
    QDir().mkpath(c.dos);
    // Copies every file of the first computer's folder, as a cloned home folder would carry them.
    for (const QString& n : QDir(c.uno).entryList(QDir::Files))
        QVERIFY(QFile::copy(c.uno + "/" + n, c.dos + "/" + n));
    {
        TDiario d(c.datos, c.dos, "otra maquina");
        QVERIFY(d.Equipo() != primera);
        QList<TLineaDiario> l = Lineas(1);
        // A time of 1, far below the clocks already written, must still yield a clock above them.
        d.Anexar(l, 1);
        QVERIFY(l.first().reloj > relojMaximo);
        relojMaximo = l.first().reloj;
    }
    {
        TDiario d(c.datos, c.uno, "maquina");
        QCOMPARE(d.Equipo(), primera); // nothing changed for the first computer
    }
    // A backup restored: the journal is shorter than this computer left it.
    const QString ruta = c.diario() + "/" + primera + "-197001.kvd";
    QVERIFY(QFileInfo::exists(ruta));
    // Halving the file cuts lines written under the first identity. Reopening must then give a new
    // identity, whose numbering starts again at 1 and whose clock still goes past the highest
    // seen.
    QVERIFY(::truncate(QFile::encodeName(ruta).constData(), QFileInfo(ruta).size() / 2) == 0);
    TDiario d(c.datos, c.uno, "maquina");
    QVERIFY(d.Equipo() != primera);
    d.Leer();
    QList<TLineaDiario> l = Lineas(1);
    d.Anexar(l, 1);
    QCOMPARE(l.first().secuencia, 1);
    QVERIFY(l.first().reloj > relojMaximo);
}

void TestDiario::copiaEnConflictoDeUnDiario() {
    TCarpetas c;
    TDiario d(c.datos, c.uno, "maquina");
    QList<TLineaDiario> l = Lineas(2);
    d.Anexar(l, 1000);
    const QString nombre = c.diarios().value(0);
    // The sync tool kept another version of the journal aside: the lines only it holds count.
    TLineaDiario soloEnLaCopia = Celda(d.Equipo(), 3, 5000, NombreDeFila(A, 1, 0), 4, "", "77");
    // chopped(4) drops ".kvd", so each copy's name begins with the journal's name.
    QFile copia(c.diario() + "/" + nombre.chopped(4) +
                ".sync-conflict-20261213-120000-ABCDEFG.kvd");
    QVERIFY(copia.open(QIODevice::WriteOnly));
    copia.write(FormatearLinea(l[0]) + FormatearLinea(soloEnLaCopia));
    copia.close();
    QFile otra(c.diario() + "/" + nombre.chopped(4) + " (conflicted copy 2026-12-13 120000).kvd");
    QVERIFY(otra.open(QIODevice::WriteOnly));
    // Holds only l[1], which the journal already has.
    otra.write(FormatearLinea(l[1]));
    otra.close();
    TDiario lector(c.datos, c.dos, "otra");
    const QStringList cambiados = lector.Leer();
    QCOMPARE(cambiados, QStringList{"20261213Ana.kvr"});
    // l[0] and l[1] appear in the journal and in a copy, yet each counts once; the copy's own line
    // makes three.
    QCOMPARE(lector.LineasDe("20261213Ana.kvr").size(), 3);
    // Read on: nothing new, nothing changed.
    QVERIFY(lector.Leer().isEmpty());
    TDiario tercero(c.datos, c.dir.filePath("tres"), "tres");
    QList<TLineaDiario> mas = Lineas(1);
    tercero.Anexar(mas, 6000);
    // A third computer's append is a change again, and it is the only new line.
    QCOMPARE(lector.Leer(), QStringList{"20261213Ana.kvr"});
    QCOMPARE(lector.LineasDe("20261213Ana.kvr").size(), 4);
}

void TestDiario::diarioQueEsUnEnlace() {
    TCarpetas c;
    QDir().mkpath(c.dir.filePath("fuera"));
    // The journal folder is a symbolic link to a folder outside the data folder.
    QVERIFY(QFile::link(c.dir.filePath("fuera"), c.diario()));
    TDiario d(c.datos, c.uno, "maquina");
    QList<TLineaDiario> l = Lineas(1);
    QVERIFY_THROWS_EXCEPTION(ErrorKorval, d.Anexar(l, 1000));
    // The append failed without writing anything through the link, and reading reports no changed
    // routine.
    QVERIFY(QDir(c.dir.filePath("fuera")).isEmpty());
    QVERIFY(d.Leer().isEmpty());
}

void TestDiario::lineasDeVuelta_data() {
    QTest::addColumn<TLineaDiario>("linea");
    // Mixes separators, backslashes and control bytes, so escaping on every text field is
    // exercised.
    const QByteArray raro = "a|b\\c\td\re\nf \xE9\x80 \\|\\n";
    // raro.left(3) is "a|b", which Base splits into two cells of row 1. Row 0 gets mark -65536.
    TLineaDiario base = Base(A, 1, 1765627200000, {"Press|4|10|40", raro.left(3)}, {-65536});
    // File names holding a tab and a bar must survive as well.
    base.archivos = {"20261213Ana.kvr", "otro\tnombre|raro.kvr"};
    QTest::newRow("base") << base;
    TLineaDiario celdas = Celda(A, 2, 5, NombreDeFila(A, 1, 0), 3, raro, "");
    celdas.huella = QByteArray(64, 'e');
    // A second cell entry, in a row it begins (true), at column 10 with an empty before.
    celdas.celdas.append({NombreDeFila(A, 2, 7), true, 10, "", raro});
    QTest::newRow("celdas, one begins a row") << celdas;
    QTest::newRow("celdas from another hand")
        << Celda(B, 9, 6, NombreDeFila(A, 1, 0), 0, "x", "y", TLineaDiario::Origen::Fuera);
    // The qint32 extremes. The minimum is written as -2147483647 - 1 because the literal
    // 2147483648 does not fit in an int.
    TLineaDiario marcas = Marca(A, 3, 7, 99, -2147483647 - 1, 2147483647);
    marcas.marcas.append({0, 5, 0});
    QTest::newRow("marcas") << marcas;
    QTest::newRow("mover to a row")
        << Mover(A, 4, 8, NombreDeFila(A, 1, 0), NombreDeFila(A, 1, 1), true, 0, 1);
    QTest::newRow("mover, undone, to a position")
        << Mover(A, 5, 9, NombreDeFila(A, 1, 0), "@4", false, 5, 4, TLineaDiario::Origen::Deshacer);
    TLineaDiario version = Linea("version", A, 6, 10);
    // Pairs of identity and sequence, together with a 64-byte huella.
    version.reflejadas = {{A, 5}, {B, 12}};
    version.huella = QByteArray(64, '0');
    QTest::newRow("version") << version;
    TLineaDiario usuario = Linea("usuario", A, 8, 12);
    usuario.archivos = {"USRS.kvldat"};
    usuario.bytes = "Jos\xe9|\\";
    QTest::newRow("usuario") << usuario;
    TLineaDiario lista = usuario;
    lista.tipo = "lista";
    lista.bytes = "Ana\r\nLuis\nEva";
    QTest::newRow("lista") << lista;
    TLineaDiario futura = Linea("renombrar", A, 7, 11);
    // A kind outside the known ones, with extra fields, one of them empty, that must come back
    // unchanged.
    futura.resto = {"x|y", "", "z"};
    QTest::newRow("a kind of a later version, kept as it came") << futura;
    TLineaDiario otroFormato = futura;
    // The same line under format 2 with a known kind is still kept as it came, and Conocida is
    // false for it.
    otroFormato.formato = 2;
    otroFormato.tipo = "celdas";
    QTest::newRow("a later format, kept as it came") << otroFormato;
}

void TestDiario::lineasDeVuelta() {
    QFETCH(TLineaDiario, linea);
    // Formatting then reading, minus the trailing LF, must give an equal line. Formatting that
    // line again must give the same bytes, so both ways are exact.
    const QByteArray bytes = FormatearLinea(linea);
    QVERIFY(bytes.endsWith('\n'));
    QCOMPARE(bytes.count('\n'), 1); // every LF of a text is escaped
    const auto leida = LeerLinea(QByteArrayView(bytes).chopped(1));
    QVERIFY(leida.has_value());
    QVERIFY(*leida == linea);
    QCOMPARE(FormatearLinea(*leida), bytes);
    // Only the two rows whose tag contains "later" may be unknown.
    QCOMPARE(leida->Conocida(), !QByteArray(QTest::currentDataTag()).contains("later"));
}

void TestDiario::sumaQueNoCasa() {
    // Any one byte changed (a hand edit, a bit flipped on the way) and the line is not read.
    TLineaDiario l = Celda(A, 2, 5, NombreDeFila(A, 1, 0), 3, "40", "42,5");
    const QByteArray bytes = FormatearLinea(l).chopped(1);
    // Flips the lowest bit of each byte in turn; the index is printed when a changed line still
    // reads.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        QByteArray otra = bytes;
        otra[i] = char(otra[i] ^ 0x01);
        QVERIFY2(!LeerLinea(otra).has_value(), qPrintable(QString::number(i)));
    }
    // One byte short, the line must not read either.
    QVERIFY(!LeerLinea(bytes.chopped(1)).has_value());
    QVERIFY(!LeerLinea("").has_value());
    QVERIFY(!LeerLinea("|00000000").has_value());
}

void TestDiario::diarioCortadoYSucio() {
    const QList<TLineaDiario> escritas = {Base(A, 1, 1, {"Press|4|10|40"}),
                                          Celda(A, 2, 2, NombreDeFila(A, 1, 0), 3, "40", "42"),
                                          Marca(A, 3, 3, 0, 0, -65536)};
    QByteArray diario;
    QList<qsizetype> finales;
    for (const TLineaDiario& l : escritas) {
        diario += FormatearLinea(l);
        finales << diario.size();
    }
    // An append cut at any byte: the lines before it are read, the cut one is not, and a
    // reader that comes back reads on from the last LF.
    for (qsizetype corte = 0; corte <= diario.size(); ++corte) {
        qsizetype completo = -1;
        const QList<TLineaDiario> leidas = LeerLineas(diario.left(corte), &completo);
        const qsizetype enteras = std::count_if(finales.cbegin(), finales.cend(),
                                                [corte](qsizetype f) { return f <= corte; });
        QCOMPARE(leidas.size(), enteras);
        // `completo` is the offset just past the last whole line, or 0 when there is none.
        // Example: a cut at finales[0] reads one line with completo == finales[0]; one byte less
        // reads none with completo 0.
        QCOMPARE(completo, enteras ? finales[enteras - 1] : 0);
        // The writer's next append starts with an LF when the journal did not end in one: the
        // torn line is skipped and the next is read.
        QByteArray siguiente = diario.left(corte);
        // Simulates the writer's next append, which adds an LF first when the text ends mid-line.
        if (!siguiente.isEmpty() && !siguiente.endsWith('\n')) siguiente += '\n';
        siguiente += FormatearLinea(Marca(A, 4, 4, 1, 0, -256));
        // (a line cut just before its LF is whole again with that LF).
        const qsizetype sinFin = std::count_if(finales.cbegin(), finales.cend(),
                                               [corte](qsizetype f) { return f - 1 <= corte; });
        int malas = 0;
        const QList<TLineaDiario> despues = LeerLineas(siguiente, nullptr, &malas);
        QCOMPARE(despues.size(), sinFin + 1);
        QCOMPARE(despues.last().secuencia, 4);
        // A cut at 0, at a line end, or just before an LF leaves no torn piece; any other cut
        // leaves exactly one bad line.
        const bool enLimite = corte == 0 || finales.contains(corte) || finales.contains(corte + 1);
        QCOMPARE(malas, enLimite ? 0 : 1);
    }
    // NUL blocks after a power cut, and a line edited by hand, between good lines.
    QByteArray sucio = FormatearLinea(escritas[0]) + QByteArray(4096, '\0') + "\n" +
                       FormatearLinea(escritas[1]).replace("42", "43") + QByteArray(512, '\0') +
                       FormatearLinea(escritas[2]);
    int malas = 0;
    const QList<TLineaDiario> leidas = LeerLineas(sucio, nullptr, &malas);
    QCOMPARE(leidas.size(), 2);
    QCOMPARE(leidas[0].secuencia, 1);
    QCOMPARE(leidas[1].secuencia, 3);
    QCOMPARE(malas, 1);
}

void TestDiario::repeticion_data() {
    QTest::addColumn<QList<TLineaDiario>>("lineas");
    QTest::addColumn<QList<QByteArray>>("filas");
    using O = TLineaDiario::Origen;
    // Rows 0 and 1 of A's base line, named as later lines name them.
    const QByteArray press = NombreDeFila(A, 1, 0), remo = NombreDeFila(A, 1, 1);
    const TLineaDiario base = Base(A, 1, 100, {"Press|4|10|40", "Remo|3|8|50"});

    // Different cells edited on two computers both apply. The third expectation checks that row 2
    // stays empty.
    QTest::newRow("edits of other cells on two computers")
        << QList{base, Celda(A, 2, 200, press, 3, "40", "42"), Celda(B, 1, 201, press, 4, "", "45")}
        << QList<QByteArray>{"Press|4|10|42|45", "Remo|3|8|50", ""};
    // The same cell on both: A's clock 300 beats B's 200.
    QTest::newRow("one cell on both: the later wins")
        << QList{base, Celda(A, 2, 300, press, 3, "40", "42"),
                 Celda(B, 1, 200, press, 3, "40", "50")}
        << QList<QByteArray>{"Press|4|10|42", "Remo|3|8|50"};
    // This row and the next give the same result with the two lines in either order within the
    // data.
    QTest::newRow("moved on one side, then edited on the other")
        << QList{base, Mover(A, 2, 200, press, remo, true, 0, 1),
                 Celda(B, 1, 201, press, 3, "40", "45")}
        << QList<QByteArray>{"Remo|3|8|50", "Press|4|10|45"};
    QTest::newRow("edited on one side, then moved on the other")
        << QList{base, Celda(B, 1, 200, press, 3, "40", "45"),
                 Mover(A, 2, 201, press, remo, true, 0, 1)}
        << QList<QByteArray>{"Remo|3|8|50", "Press|4|10|45"};
    QTest::newRow("moved and edited on both sides")
        << QList{base, Mover(A, 2, 200, press, remo, true, 0, 1),
                 Celda(A, 3, 202, press, 3, "40", "45"), Mover(B, 1, 201, press, remo, true, 0, 1),
                 Celda(B, 2, 203, press, 4, "", "50")}
        << QList<QByteArray>{"Remo|3|8|50", "Press|4|10|45|50", ""};
    QTest::newRow("a move no longer between neighbours")
        << QList{Base(A, 1, 100, {"Press", "Remo", "Curl"}),
                 Mover(A, 2, 200, NombreDeFila(A, 1, 2), NombreDeFila(A, 1, 1), false, 2, 1),
                 Mover(B, 1, 201, NombreDeFila(A, 1, 0), NombreDeFila(A, 1, 1), true, 0, 1)}
        << QList<QByteArray>{"", "Curl", "Remo", "Press"};
    // Both new rows are kept: Curl at clock 200 takes position 2 and Dips at 201 goes below it.
    QTest::newRow("a row begun in one empty position on both sides")
        << QList{base, Nueva(A, 2, 200, 2, "Curl"), Nueva(B, 1, 201, 2, "Dips")}
        << QList<QByteArray>{"Press|4|10|40", "Remo|3|8|50", "Curl", "Dips", ""};
    // Every position is marked -1 except 97, which B sets to 0. With nothing free below 99, the
    // later Dips goes up to 97, skipping the still-marked 98. These three rows are checked in
    // repeticion.
    QTest::newRow("the later row goes above when nothing is empty below")
        << QList{Base(A, 1, 100, {}, QList<qint32>(100, -1)), Marca(B, 1, 150, 97, -1, 0),
                 Nueva(A, 2, 200, 99, "Curl"), Nueva(B, 2, 201, 99, "Dips")}
        << QList<QByteArray>{}; // rows 97 to 99 checked below
    // Marks stay with positions: after the swap, position 0 still holds A's mark and position 1
    // B's.
    QTest::newRow("a mark on each side, by position")
        << QList{base, Marca(A, 2, 200, 0, 0, -65536), Marca(B, 1, 201, 1, 0, -256),
                 Mover(A, 3, 202, press, remo, true, 0, 1)}
        << QList<QByteArray>{"Remo|3|8|50 #-65536", "Press|4|10|40 #-256"};
    // A's clock 900000 beats B's edit of the same cell, while B's column 5 edit still applies,
    // leaving column 4 empty.
    QTest::newRow("a late line from a computer away a week")
        << QList{base, Celda(A, 2, 900000, press, 3, "40", "42"),
                 Celda(B, 1, 200, press, 3, "40", "41"), Celda(B, 2, 201, press, 5, "", "60")}
        << QList<QByteArray>{"Press|4|10|42||60", "Remo|3|8|50"};
    // A Fuera line applies only where its before still matches: 40 is no longer there on Press,
    // while Remo still holds 50.
    QTest::newRow("another hand's change where its before no longer holds")
        << QList{base, Celda(A, 2, 200, press, 3, "40", "42"),
                 Celda(B, 1, 201, press, 3, "40", "45", O::Fuera),
                 Celda(B, 2, 202, remo, 3, "50", "55", O::Fuera)}
        << QList<QByteArray>{"Press|4|10|42", "Remo|3|8|55"};
    // The undo's before (42) no longer holds after B's later 45, so 45 stays.
    QTest::newRow("an undo after another computer's later edit of the same cell")
        << QList{base, Celda(A, 2, 200, press, 3, "40", "42"),
                 Celda(B, 1, 300, press, 3, "42", "45"),
                 Celda(A, 3, 400, press, 3, "42", "40", O::Deshacer)}
        << QList<QByteArray>{"Press|4|10|45", "Remo|3|8|50"};
    // Here the undone cell still holds 42, so it goes back to 40 while B's column 4 edit stays.
    QTest::newRow("an undo after another computer's edit of another cell")
        << QList{base, Celda(A, 2, 200, press, 3, "40", "42"), Celda(B, 1, 300, press, 4, "", "45"),
                 Celda(A, 3, 400, press, 3, "42", "40", O::Deshacer)}
        << QList<QByteArray>{"Press|4|10|40|45", "Remo|3|8|50"};
    QTest::newRow("a move undone only where it left the row")
        << QList{base, Mover(A, 2, 200, press, remo, true, 0, 1),
                 Mover(B, 1, 300, press, remo, false, 1, 0),
                 Mover(A, 3, 400, press, remo, false, 1, 0, O::Deshacer)}
        << QList<QByteArray>{"Press|4|10|40", "Remo|3|8|50"};
    // B names the row through its own base line, yet the edit lands on the same row as A's column
    // 4 edit.
    QTest::newRow("a routine from before the journals opened on both computers")
        << QList{base, Base(B, 1, 101, {"Press|4|10|40", "Remo|3|8|50"}),
                 Celda(B, 2, 200, NombreDeFila(B, 1, 0), 3, "40", "45"),
                 Celda(A, 2, 201, press, 4, "", "50")}
        << QList<QByteArray>{"Press|4|10|45|50", "Remo|3|8|50", ""};
    QTest::newRow("a later base with another hand's change and a row of its own")
        << QList{base, Base(B, 1, 101, {"Remo|3|8|52", "Press|4|10|40", "Curl"}),
                 Celda(A, 2, 150, remo, 3, "50", "51")}
        << QList<QByteArray>{"Press|4|10|40", "Remo|3|8|51", "Curl"};
    // The emptied Press row, edited again later, comes back at position 1 with only column 3
    // filled.
    QTest::newRow("an emptied row named again goes back near its place")
        << QList{Base(A, 1, 100, {"Press"}), Celda(A, 2, 200, press, 0, "Press", ""),
                 Nueva(A, 3, 300, 0, "Remo"), Celda(B, 1, 400, press, 3, "", "40")}
        << QList<QByteArray>{"Remo", "|||40", ""};
    // B's row, begun at clock 150, keeps position 1; the move of Press does not take it.
    QTest::newRow("a move to an empty position taken meanwhile")
        << QList{Base(A, 1, 100, {"Press"}), Mover(A, 2, 200, press, "@1", true, 0, 1),
                 Nueva(B, 1, 150, 1, "Remo")}
        << QList<QByteArray>{"Press", "Remo"};
    // The edit names a row from A's sequence 9, which never arrives, so it changes nothing.
    QTest::newRow("lines naming a row whose beginning has not arrived wait")
        << QList{Celda(B, 1, 200, NombreDeFila(A, 9, 0), 3, "", "40"), Nueva(A, 1, 100, 0, "Press")}
        << QList<QByteArray>{"Press", ""};
    // The same line twice, as from a journal and its copy, applies once.
    QTest::newRow("the same line from a journal and its conflict copy")
        << QList{base, Celda(A, 2, 200, press, 3, "40", "42"),
                 Celda(A, 2, 200, press, 3, "40", "42")}
        << QList<QByteArray>{"Press|4|10|42", "Remo|3|8|50"};
}

void TestDiario::repeticion() {
    QFETCH(QList<TLineaDiario>, lineas);
    QFETCH(QList<QByteArray>, filas);
    // Every order of arrival gives the same bytes.
    QList<int> orden(lineas.size());
    std::iota(orden.begin(), orden.end(), 0);
    QByteArray primera;
    int ordenes = 0;
    do {
        QList<TLineaDiario> llegada;
        for (int i : orden)
            llegada << lineas[i];
        // 100 rows of 11 columns, matching what Base writes.
        const TRepeticion r = TRepeticion::De(llegada, 100, 11);
        // Only the first order is checked against `filas`. Every other order must give
        // byte-for-byte the same routine; with 5 lines that is 120 orders.
        if (ordenes++ == 0) {
            primera = r.Bytes();
            QCOMPARE(Filas(r, int(filas.size())), filas);
            if (QByteArray(QTest::currentDataTag()).startsWith("the later row goes above")) {
                QCOMPARE(r.Celda(99, 0), QByteArray("Curl"));
                QCOMPARE(r.Celda(97, 0), QByteArray("Dips"));
                QCOMPARE(r.Celda(98, 0), QByteArray());
            }
        } else {
            QCOMPARE(r.Bytes(), primera);
        }
    } while (std::next_permutation(orden.begin(), orden.end()));
    // Whatever the lines, the routine always has 100 CRLF-ended rows.
    QCOMPARE(primera.count("\r\n"), 100);
}

void TestDiario::diarioQueVuelveMasCorto() {
    // Another computer's journal comes back shorter (a backup restored there): the lines this
    // computer had read from it go into this computer's journal, unchanged and under their own
    // names, so a third computer still replays them.
    TCarpetas c;
    TDiario otro(c.datos, c.dos, "otra"), este(c.datos, c.uno, "maquina");
    QList<TLineaDiario> l = Lineas(3);
    otro.Anexar(l, 1000);
    // The other computer's three lines are read before its journal shrinks.
    QCOMPARE(este.Leer(), QStringList{"20261213Ana.kvr"});
    const QString suyo = c.diario() + "/" + otro.Equipo() + "-197001.kvd";
    const QByteArray entero = LeerTodo(suyo);
    // Keeps only the first line of the other computer's journal.
    QVERIFY(::truncate(QFile::encodeName(suyo).constData(), FormatearLinea(l[0]).size()) == 0);
    este.Leer();
    // The two lines this computer had read and the other journal lost are appended again here.
    QCOMPARE(este.Reanexadas(), 2);
    // Read again, nothing more to put back.
    este.Leer();
    // A second read finds nothing more to put back, so the count stays at 2.
    QCOMPARE(este.Reanexadas(), 2);
    TDiario tercero(c.datos, c.dir.filePath("tres"), "tres");
    tercero.Leer();
    const QList<TLineaDiario>& vistas = tercero.LineasDe("20261213Ana.kvr");
    QCOMPARE(vistas.size(), 3);
    for (const TLineaDiario& v : vistas)
        QCOMPARE(v.equipo, otro.Equipo());
    // The shortened journal is a prefix of what it held before.
    QVERIFY(entero.startsWith(LeerTodo(suyo)));
}

QTEST_GUILESS_MAIN(TestDiario)
#include "test_diario.moc"
