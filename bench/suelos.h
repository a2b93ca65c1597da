// The floors the benchmarks share: the same I/O as the program's, without its logic.
#pragma once

#include <QByteArray>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

// The floor of a save: the same bytes, temporary file, fsync, rename, folder fsync.
inline void escrituraDesnuda(const QByteArray& carpeta, const QByteArray& destino,
                             const QByteArray& bytes) {
    const QByteArray tmp = destino + ".tmp";
    const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) std::abort();
    ::fsync(fd);
    ::close(fd);
    ::rename(tmp.constData(), destino.constData());
    const int dir = ::open(carpeta.constData(), O_RDONLY | O_DIRECTORY);
    ::fsync(dir);
    ::close(dir);
}
