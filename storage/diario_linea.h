// One line of a computer's journal: what it changed, named so that every computer replays it
// alike, and how it is written as bytes and read back.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// The format this version writes and replays.
inline constexpr int kFormatoDiario = 1;

// One cell a `celdas` line changes: the row by its name, wherever it stands now.
struct TLugarCelda {
    QByteArray fila;    // "<computer>:<sequence>:<position>"
    bool nueva = false; // this line begins the row (it was empty in its writer's view)
    int columna = 0;
    QByteArray antes; // Windows-1252 bytes, as the routine file holds them
    QByteArray despues;
    bool operator==(const TLugarCelda&) const = default;
};

// One mark a `marcas` line changes: marks belong to positions.
struct TLugarMarca {
    int posicion = 0;
    qint32 antes = 0;
    qint32 despues = 0;
    bool operator==(const TLugarMarca&) const = default;
};

struct TLineaDiario {
    enum class Origen : char { Usuario = 'u', Fuera = 'f', Deshacer = 'd' };

    int formato = kFormatoDiario;
    // "base", "celdas", "marcas", "mover", "version" (routines), "lista", "usuario" (the user
    // list), or a later kind.
    QByteArray tipo;
    QByteArray equipo;
    qint64 secuencia = 0;
    qint64 reloj = 0;
    QList<QByteArray> archivos; // the files it changes, by name in the data folder
    QByteArray huella;          // SHA-256 (hex) of the file as its writer wrote it; may be empty
    Origen origen = Origen::Usuario;

    QByteArray bytes;          // base: the file as read
    QList<TLugarCelda> celdas; // celdas
    QList<TLugarMarca> marcas; // marcas
    // mover: the row moved, the row it was exchanged with or "@<position>", the side of the
    // other row it ends on ("abajo" or "arriba"), the positions it left and took.
    QByteArray movida, otra, lado;
    int desde = 0, hacia = 0;
    QList<QPair<QByteArray, qint64>> reflejadas; // version: per computer, the highest sequence
    QList<QByteArray> resto; // the fields of a kind or format this version does not read

    // True when this version replays it: its format and a kind it knows.
    bool Conocida() const;
    // The row a `celdas` line begins at `posicion`.
    QByteArray NombreDeFila(int posicion) const;
    bool operator==(const TLineaDiario&) const = default;
};

// The name of a row: the line that began it and the position it began at.
QByteArray NombreDeFila(const QByteArray& equipo, qint64 secuencia, int posicion);

// CRC-32 as zlib computes it.
quint32 Crc32(QByteArrayView bytes);

// The line as written: fields, checksum, LF.
QByteArray FormatearLinea(const TLineaDiario& l);
// A line without its LF; nothing when its checksum does not match or it cannot be read.
std::optional<TLineaDiario> LeerLinea(QByteArrayView linea);

// The lines of a journal's bytes, each read whole or skipped (a torn append, NUL blocks, a hand
// edit), reading on after each LF. `completo`, when given, receives how many bytes end in an LF:
// a reader that comes back later reads on from there. `malas` counts the lines skipped.
QList<TLineaDiario> LeerLineas(QByteArrayView bytes, qsizetype* completo = nullptr,
                               int* malas = nullptr);
