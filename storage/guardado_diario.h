// A change of a routine saved through this computer's journal: the line first, flushed, then the
// routine file as every line about it makes it.
#pragma once

#include "storage/diario.h"
#include "storage/rutina.h"

#include <QSet>

// The lines `c` makes, told on `r`, the routine as its writer saw it (rows named by
// r.nombres). Rows empty in that view are begun by the line ("@<position>" until numbered).
// No line for what changes nothing.
QList<TLineaDiario> LineasDeCambio(const TRutina& r, const TCambio& c, TLineaDiario::Origen origen);

// The routine a replay makes, as `r` (its user, day and file) holds it.
void PonerRepeticion(TRutina& r, const TRepeticion& rep);

// Names the rows of `r` (read from its file, or another version) by the replay's rows: the row at
// the same position, or the nearest, holding the same exercise; rows with no such row stay
// unnamed (a change writes them as new rows).
void NombrarFilas(TRutina& r, const TRepeticion& rep);

// Saves `cambio`, made on `r`, under the data folder's lock: the first line about a routine
// that has a file is its base line (the file as it is); the change's lines are appended to this
// computer's journal and flushed; then the routine file is written as the lines make it. A file
// on disk that no line knows (written by another hand) is copied into "respaldos" first
// (`TGuardado::copia`). A routine with lines of a newer version is not written. Throws
// ErrorKorval when refused or when the save fails; nothing is written then.
TGuardado GuardarConDiario(const TRutina& r, const TCambio& cambio, const QString& carpetaDatos,
                           const QDateTime& momento, int esperaMs, TDiario& diario,
                           TLineaDiario::Origen origen = TLineaDiario::Origen::Usuario);

// Writes the routine file `archivo` of the data folder from its lines when it differs from them,
// and announces it with a `version` line. Returns true when it wrote. A file no line knows is
// copied into "respaldos" first and `copia` receives where. The caller holds the lock.
// `tomada`: the file's changes were just taken in as lines; it needs no copy.
bool EscribirDesdeDiario(const QString& carpetaDatos, const QString& archivo, TDiario& diario,
                         const QDateTime& momento, TRepeticion* resultado = nullptr,
                         QString* copia = nullptr, TIdentidad* identidad = nullptr,
                         bool tomada = false);

// True when the routine file's bytes can be taken as another hand's version: 100 lines that
// read without error. An empty, cut or unreadable file never counts as a change.
bool RutinaEntera(const QByteArray& bytes, int filas);

// What another hand changed in the routine file `disco` against the replay `rep`: the lines
// (origin `f`, not numbered) that record it. Rows are matched to the replay's rows by their
// exercise, nearest first; a cell counts as changed only where the file holds a value no line
// ever gave that place, so a file that merely lacks a line's change records nothing. Rows the
// replay has no match for are begun at their position.
QList<TLineaDiario> LineasDeFuera(const TRepeticion& rep, const QByteArray& disco,
                                  const QString& archivo);

// The user list as the lines about it make it: the first `lista` line's bytes as they are, then
// each name a later line adds (a `usuario` line, or a name another computer's `lista` line holds)
// that the list does not hold yet, in the order of the lines.
QByteArray ListaDeLineas(QList<TLineaDiario> lineas);
// Every name any line about the list gave.
QSet<QByteArray> NombresConocidos(const QList<TLineaDiario>& lineas);

// Adds a user through the journal: the list's base line when it has none and a file exists,
// then the `usuario` line, flushed; then the list written as the lines make it. The caller has
// checked the name. Throws ErrorKorval when refused or when the save fails (nothing written).
// When the list held text past an end-of-file mark, the list as it was goes to "respaldos"
// first and `copia` gets where.
void AnexarUsuarioConDiario(const QString& carpetaDatos, const QString& nombre, int esperaMs,
                            TDiario& diario, const QDateTime& momento, QString* copia = nullptr);

// Writes the user list from its lines when it differs from them. Names the file holds that no
// line ever gave (added by another hand) become lines first; a list that lost more than one name
// at once, or cannot be read, is copied into "respaldos" first (`copia` gets where). Returns true
// when it wrote. The caller holds the lock.
bool EscribirListaDesdeDiario(const QString& carpetaDatos, TDiario& diario,
                              const QDateTime& momento, QString* copia = nullptr);

// The message for a routine that a newer version's lines name.
QString MensajeOtraVersion();
