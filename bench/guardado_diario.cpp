// One committed cell edit through the journal against its floor, for callgrind: `korval N` makes
// N edits through the session (its line appended and flushed, then the routine written), `suelo
// N` does the same I/O without our logic: one line of the same length appended with fdatasync,
// then the same 100 lines written with the atomic save (temporary file, fsync, rename, folder
// fsync); `sin-diario N` makes the edits through a session without a journal, as the save was
// before the journals. All first make the same routine of 100 full rows (and its journal). The
// median time of one edit goes to standard error.
#include "bench/suelos.h"
#include "storage/sesion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

static void anexoDesnudo(const QByteArray& diario, const QByteArray& linea) {
    const int fd = ::open(diario.constData(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (::write(fd, linea.constData(), size_t(linea.size())) != linea.size()) std::abort();
    ::fdatasync(fd);
    ::close(fd);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "uso: bench_guardado_diario korval|suelo N\n");
        return 2;
    }
    const QByteArray modo = argv[1];
    const bool korval = modo != "suelo";
    const int n = std::atoi(argv[2]);
    QTemporaryDir tmp;
    const QString datos = tmp.path() + "/KORVAL";
    QDir().mkpath(datos);
    const QDate dia(2026, 12, 13);
    TSesion s(
        datos, [] { return QDateTime::currentDateTime(); }, 100, 11);
    if (modo != "sin-diario") s.FijarCarpetaPropia(tmp.path() + "/propia");
    s.Mostrar("Ana", dia);
    s.Activar();
    QList<QStringList> filas;
    for (int i = 0; i < 100; ++i) {
        QStringList f;
        for (int j = 0; j < 11; ++j)
            f << QString("c%1-%2").arg(i).arg(j);
        filas << f;
    }
    s.EscribirBloque(0, 0, filas);
    const QByteArray bytes = FormatearRutina(s.Rutina().A, s.Rutina().C, 100, 11);
    const QString diario = QDir(datos + "/diario").entryList(QDir::Files).value(0);
    const QByteArray carpeta = QFile::encodeName(datos);
    const QByteArray destino = QFile::encodeName(datos + "/piso.kvr");
    const QByteArray rutaDiario = QFile::encodeName(datos + "/diario/" + diario);
    // A line as long as a cell edit's: its fields, a row's name, two short texts, a fingerprint.
    const QByteArray linea = "1|celdas|0123456789abcdef|123|1765627200123|20261213Ana.kvr|" +
                             QByteArray(64, 'e') + "|u|0123456789abcdef:1:0||3|c0-3|60|0a1b2c3d\n";
    std::vector<qint64> t;
    QElapsedTimer reloj;
    for (int i = 0; i < n; ++i) {
        reloj.start();
        if (korval) {
            s.Escribir(0, 3, QString::number(i % 2 ? 60 : 65));
        } else {
            anexoDesnudo(rutaDiario.isEmpty() ? destino + ".kvd" : rutaDiario, linea);
            escrituraDesnuda(carpeta, destino, bytes);
        }
        t.push_back(reloj.nsecsElapsed());
    }
    if (!t.empty()) {
        std::sort(t.begin(), t.end());
        std::fprintf(stderr, "%s: %.1f us\n", modo.constData(), double(t[t.size() / 2]) / 1000.0);
    }
    return 0;
}
