/*
 * Rebuilds a routine, a table of cells in Windows-1252 bytes with one mark per row, by replaying
 * journal lines from several computers. `De` sorts the lines, drops duplicates and feeds each one
 * to `Aplicar`, which dispatches on the line's type to a base snapshot, cell edits, mark edits or
 * a row move. Rows are tracked by name in `porNombre_`, and `enPosicion_` says which name stands
 * at each position; `alias_` maps names that turned out to be the same row. `conocidos_` and
 * `marcasConocidas_` record every value seen, `avisos_` collects the warnings, and `Bytes` writes
 * the final table.
 */
#include "storage/repeticion.h"

#include "general/errores.h"
#include "storage/rutina_archivo.h"
#include "storage/texto1252.h"

#include <QSet>

#include <algorithm>
#include <charconv>
#include <cstring>

// Orders by clock, then computer, then sequence, so every computer replays the same lines in the
// same order even when clocks tie.
bool AntesEnElOrden(const TLineaDiario& a, const TLineaDiario& b) {
    if (a.reloj != b.reloj) return a.reloj < b.reloj;
    if (a.equipo != b.equipo) return a.equipo < b.equipo;
    return a.secuencia < b.secuencia;
}

// A read that throws still leaves every row filled in, so the error is dropped and the cells are
// used. Each cell is converted with `A1252` into the byte form the replay compares.
QList<QList<QByteArray>> CeldasDeArchivo(const QByteArray& bytes, int filas, int columnas,
                                         QList<qint32>* marcas) {
    TTabla A;
    TMarcas C;
    try {
        LeerRutina(bytes, A, C, filas, columnas);
    } catch (const ErrorKorval&) {
        // Every row is read before a bad mark is told: the rows are there, that mark is 0.
    }
    QList<QList<QByteArray>> celdas(filas);
    for (int i = 0; i < filas; ++i) {
        celdas[i].reserve(columnas);
        for (int j = 0; j < columnas; ++j)
            celdas[i].append(A1252(A[i][j]));
    }
    if (marcas) *marcas = C;
    return celdas;
}

// Every position starts with no row and mark 0.
TRepeticion::TRepeticion(int filas, int columnas)
    : filas_(filas), columnas_(columnas), enPosicion_(filas), marcas_(filas, 0) {}

// `lines` is taken by value, so sorting it does not touch the caller's list.
TRepeticion TRepeticion::De(QList<TLineaDiario> lineas, int filas, int columnas) {
    std::sort(lineas.begin(), lineas.end(), AntesEnElOrden);
    TRepeticion r(filas, columnas);
    QSet<QPair<QByteArray, qint64>> vistas;
    for (const TLineaDiario& l : std::as_const(lineas)) {
        // One line found in a journal and in its conflict copy is one line.
        const QPair<QByteArray, qint64> clave{l.equipo, l.secuencia};
        if (vistas.contains(clave)) continue;
        vistas.insert(clave);
        r.Aplicar(l);
    }
    return r;
}

// Follows only one alias step; an alias's target is not looked up again.
QByteArray TRepeticion::nombre(const QByteArray& fila) const {
    return alias_.value(fila, fila);
}

bool TRepeticion::filaVacia(const TFila& f) const {
    return std::all_of(f.celdas.cbegin(), f.celdas.cend(),
                       [](const QByteArray& c) { return c.isEmpty(); });
}

// A position counts as free when no row stands there or its row has only empty cells; its mark
// does not matter here.
bool TRepeticion::Libre(int p) const {
    const QByteArray& n = enPosicion_[p];
    return n.isEmpty() || filaVacia(porNombre_[n]);
}

// Stricter than `Libre`: the mark must also be 0, so a marked blank row is not taken by a row
// looking for room.
bool TRepeticion::vacia(int p) const {
    return Libre(p) && marcas_[p] == 0;
}

int TRepeticion::PosicionDe(const QByteArray& fila) const {
    const auto it = porNombre_.constFind(nombre(fila));
    return it == porNombre_.cend() ? -1 : it->posicion;
}

QByteArray TRepeticion::Celda(int p, int columna) const {
    const QList<QByteArray>* f = CeldasEn(p);
    return f ? f->at(columna) : QByteArray();
}

const QList<QByteArray>* TRepeticion::CeldasEn(int p) const {
    const QByteArray& n = enPosicion_[p];
    if (n.isEmpty()) return nullptr;
    const auto it = porNombre_.constFind(n);
    return it == porNombre_.cend() ? nullptr : &it->celdas;
}

// Answers whether the row, through its alias, has ever held `valor` in that column, in any line
// replayed so far.
bool TRepeticion::ValorConocido(const QByteArray& fila, int columna,
                                const QByteArray& valor) const {
    const auto it = conocidos_.constFind(nombre(fila));
    return it != conocidos_.cend() && columna < it->size() && (*it)[columna].contains(valor);
}

void TRepeticion::conocer(const QByteArray& fila, int columna, const QByteArray& valor) {
    QList<QList<QByteArray>>& fv = conocidos_[fila];
    if (fv.size() <= columna) fv.resize(columnas_);
    QList<QByteArray>& v = fv[columna];
    if (!v.contains(valor)) v.append(valor);
}

// A position no line has given a mark for is taken to have known only 0.
bool TRepeticion::MarcaConocida(int posicion, qint32 marca) const {
    return marcasConocidas_.value(posicion).contains(marca) ||
           (marca == 0 && !marcasConocidas_.contains(posicion));
}

void TRepeticion::conocerMarca(int posicion, qint32 marca) {
    QList<qint32>& v = marcasConocidas_[posicion];
    if (!v.contains(marca)) v.append(marca);
}

// Returns the first occupied position, in row order, whose cells match exactly; it returns an
// empty name when none does.
QByteArray TRepeticion::igualA(const QList<QByteArray>& celdas) const {
    for (int p = 0; p < filas_; ++p)
        if (!Libre(p) && porNombre_[enPosicion_[p]].celdas == celdas) return enPosicion_[p];
    return QByteArray();
}

// Takes the asked position if it is free, otherwise the nearest empty one below it, then above it,
// or -1. Example: with 5 rows, asking for 2 when 2 is taken, 3 is marked and 4 is empty gives 4.
int TRepeticion::lugarPara(int p) const {
    if (p < 0 || p >= filas_) p = std::clamp(p, 0, filas_ - 1);
    if (Libre(p)) return p;
    for (int q = p + 1; q < filas_; ++q)
        if (vacia(q)) return q;
    for (int q = p - 1; q >= 0; --q)
        if (vacia(q)) return q;
    return -1;
}

void TRepeticion::poner(const QByteArray& fila, int p) {
    // An emptied row standing there gives its position up; its name stays, with where it was.
    if (const QByteArray antes = enPosicion_[p]; !antes.isEmpty() && antes != fila) {
        TFila& f = porNombre_[antes];
        f.posicion = -1;
        f.ultima = p;
    }
    TFila& f = porNombre_[fila];
    f.posicion = p;
    f.ultima = p;
    enPosicion_[p] = fila;
}

// Either position may be empty; only the positions that hold a name have their row's `posicion`
// and `ultima` updated.
void TRepeticion::intercambiar(int p, int q) {
    std::swap(enPosicion_[p], enPosicion_[q]);
    for (int x : {p, q})
        if (!enPosicion_[x].isEmpty()) {
            TFila& f = porNombre_[enPosicion_[x]];
            f.posicion = x;
            f.ultima = x;
        }
}

// Used in warnings: cell 0, the exercise, quoted; a blank one reads "una fila".
QString TRepeticion::ejercicio(const QByteArray& fila) const {
    const auto it = porNombre_.constFind(fila);
    const QString e = it == porNombre_.cend() ? QString() : De1252(it->celdas.value(0));
    return e.trimmed().isEmpty() ? QStringLiteral("una fila") : QStringLiteral("«%1»").arg(e);
}

void TRepeticion::aviso(const TLineaDiario& l, const QString& texto) {
    avisos_.append({l.equipo, l.secuencia, texto});
}

// Lines that are not `Conocida` are neither counted nor applied.
void TRepeticion::Aplicar(const TLineaDiario& l) {
    if (!l.Conocida()) return;
    ++lineas_;
    if (l.tipo == "base")
        aplicarBase(l);
    else if (l.tipo == "celdas")
        aplicarCeldas(l);
    else if (l.tipo == "marcas")
        aplicarMarcas(l);
    else if (l.tipo == "mover")
        aplicarMover(l);
}

// Every value of the new row is recorded as known. If there is no room, the row stays in
// `porNombre_` but has no position, so `Bytes` does not write it.
void TRepeticion::empezarFila(const TLineaDiario& l, int p, const QList<QByteArray>& celdas) {
    const QByteArray n = l.NombreDeFila(p);
    porNombre_[n].celdas = celdas;
    for (int j = 0; j < columnas_; ++j)
        conocer(n, j, celdas[j]);
    const int q = lugarPara(p);
    if (q >= 0)
        poner(n, q);
    else
        aviso(l, QStringLiteral("%1 no cabe en la rutina; sigue en el diario").arg(ejercicio(n)));
}

// Marks are taken from the base only where replay has left 0, so a mark set by an earlier line in
// the order wins.
void TRepeticion::aplicarBase(const TLineaDiario& l) {
    QList<qint32> marcas;
    const QList<QList<QByteArray>> celdas = CeldasDeArchivo(l.bytes, filas_, columnas_, &marcas);
    auto vacia = [](const QList<QByteArray>& fila) {
        return std::all_of(fila.cbegin(), fila.cend(),
                           [](const QByteArray& c) { return c.isEmpty(); });
    };
    if (base_.isEmpty()) {
        // The first base in the order: its rows stand where the file had them.
        base_ = l.equipo + ':' + QByteArray::number(l.secuencia);
        celdasBase_ = celdas;
        marcasBase_ = marcas;
        for (int p = 0; p < filas_; ++p) {
            if (marcas_[p] == 0) marcas_[p] = marcas[p];
            conocerMarca(p, marcas[p]);
            if (vacia(celdas[p])) continue;
            empezarFila(l, p, celdas[p]);
        }
        return;
    }
    // A later base (another computer read the file before it knew of the first one): its rows
    // are the same rows where they hold the same exercise, and what differs from the first base
    // was changed by another hand.
    QSet<int> usadas;
    // Each non-empty row looks for the nearest unused first-base row with the same exercise,
    // checking p+d before p-d. Example: a row at 3 with first-base matches at 5 and 1 finds 5 at
    // d=2.
    for (int p = 0; p < filas_; ++p) {
        if (vacia(celdas[p])) continue;
        int igual = -1;
        for (int d = 0; d < filas_ && igual < 0; ++d)
            for (int q : {p + d, p - d})
                if (igual < 0 && q >= 0 && q < filas_ && !usadas.contains(q) &&
                    !vacia(celdasBase_[q]) && celdasBase_[q][0] == celdas[p][0])
                    igual = q;
        const QByteArray n = l.NombreDeFila(p);
        if (igual < 0) {
            empezarFila(l, p, celdas[p]);
            continue;
        }
        usadas.insert(igual);
        // This is the name the first base's row at `igual` is given (base id, ':', position). The
        // later row becomes an alias of it.
        const QByteArray destino = base_ + ':' + QByteArray::number(igual);
        alias_.insert(n, destino);
        TFila& f = porNombre_[destino];
        for (int j = 0; j < columnas_; ++j) {
            conocer(destino, j, celdas[p][j]);
            // A three-way merge: a cell that differs from the first base is taken only where the
            // current row still holds the first base's value, so edits already replayed are kept.
            if (celdas[p][j] != celdasBase_[igual][j] && f.celdas[j] == celdasBase_[igual][j])
                f.celdas[j] = celdas[p][j];
        }
    }
    for (int p = 0; p < filas_; ++p) {
        conocerMarca(p, marcas[p]);
        // Marks follow the same rule as cells, position by position.
        if (marcas[p] != marcasBase_[p] && marcas_[p] == marcasBase_[p]) marcas_[p] = marcas[p];
    }
}

void TRepeticion::aplicarCeldas(const TLineaDiario& l) {
    // This user's own lines always overwrite. Lines from another hand overwrite only a cell that
    // still holds their `antes` value.
    const bool propia = l.origen == TLineaDiario::Origen::Usuario;
    const QByteArray propio = l.equipo + ':' + QByteArray::number(l.secuencia) + ':';
    QList<QByteArray> sinLugar;
    if (!propia) {
        // A row another hand began that a row here already holds, cell for cell, is that row:
        // the same file recorded before the line that made it had arrived.
        QHash<QByteArray, QList<QByteArray>> nuevas;
        for (const TLugarCelda& c : l.celdas)
            if (c.nueva && c.columna < columnas_ && !porNombre_.contains(nombre(c.fila))) {
                auto& celdas = nuevas[c.fila];
                if (celdas.isEmpty()) celdas = QList<QByteArray>(columnas_);
                celdas[c.columna] = c.despues;
            }
        for (auto it = nuevas.cbegin(); it != nuevas.cend(); ++it)
            if (const QByteArray igual = igualA(it.value()); !igual.isEmpty())
                alias_.insert(it.key(), igual);
    }
    for (const TLugarCelda& c : l.celdas) {
        if (c.columna >= columnas_) continue;
        const QByteArray n = nombre(c.fila);
        auto it = porNombre_.find(n);
        if (it == porNombre_.end()) {
            // A row is begun only by the line it is named after; a row begun by a line not read
            // yet waits for it (the routine is worked out again when it comes).
            if (!c.nueva || !n.startsWith(propio)) continue;
            bool ok = false;
            // The position comes from the name's tail. Example: with `propio` "pc:42:", the name
            // "pc:42:7" begins the row at 7.
            const int p = n.mid(propio.size()).toInt(&ok);
            if (!ok || p < 0 || p >= filas_) continue;
            TFila f;
            f.celdas = QList<QByteArray>(columnas_);
            f.ultima = p;
            porNombre_.insert(n, f);
            const int q = lugarPara(p);
            if (q >= 0)
                poner(n, q);
            else
                sinLugar.append(n);
            it = porNombre_.find(n);
        } else if (it->posicion < 0 && !sinLugar.contains(n)) {
            // Named again after it lost its place: back where it last stood, or near.
            const int q = lugarPara(it->ultima);
            if (q >= 0)
                poner(n, q);
            else
                sinLugar.append(n);
            it = porNombre_.find(n);
        }
        // Both values are recorded even when the edit is not applied, so `ValorConocido` knows
        // them later.
        conocer(n, c.columna, c.antes);
        conocer(n, c.columna, c.despues);
        QByteArray& celda = it->celdas[c.columna];
        if (propia) {
            // An own edit that replaces a third, non-empty value warns that the replaced value is
            // still in the journal.
            if (celda != c.antes && celda != c.despues && !celda.isEmpty())
                aviso(l, QStringLiteral("En %1 «%2» sustituyó a «%3»; «%3» sigue en el diario")
                             .arg(ejercicio(n), De1252(c.despues), De1252(celda)));
            celda = c.despues;
        } else if (celda == c.antes) {
            celda = c.despues;
        }
    }
    for (const QByteArray& n : std::as_const(sinLugar))
        aviso(l, QStringLiteral("%1 no cabe en la rutina; sigue en el diario").arg(ejercicio(n)));
}

void TRepeticion::aplicarMarcas(const TLineaDiario& l) {
    const bool propia = l.origen == TLineaDiario::Origen::Usuario;
    for (const TLugarMarca& m : l.marcas) {
        // Marks are kept by position, not by row name, so a move does not carry a mark with it.
        if (m.posicion >= filas_) continue;
        qint32& marca = marcas_[m.posicion];
        conocerMarca(m.posicion, m.antes);
        conocerMarca(m.posicion, m.despues);
        if (propia || marca == m.antes) marca = m.despues;
    }
}

void TRepeticion::aplicarMover(const TLineaDiario& l) {
    const int pm = PosicionDe(l.movida);
    if (pm < 0) return;
    // An undone move goes back only when the row is still where the move put it.
    if (l.origen != TLineaDiario::Origen::Usuario && pm != l.desde) return;
    // "@q" moves the row to position q, and only when q is free; a non-numeric or out-of-range q
    // is ignored.
    if (l.otra.startsWith('@')) {
        bool ok = false;
        const int q = l.otra.mid(1).toInt(&ok);
        if (ok && q >= 0 && q < filas_ && q != pm && Libre(q)) intercambiar(pm, q);
        return;
    }
    const int po = PosicionDe(l.otra);
    if (po < 0) return;
    const bool abajo = l.lado == "abajo";
    const int t = po + (abajo ? 1 : -1);
    if (pm == t) return; // already on that side: the same move made twice
    // A row already next to `otra` on the other side just swaps with it. Example: `otra` at 4,
    // "abajo" and the row at 3: a swap puts the row at 4, below `otra` at 3.
    if (pm == po + (abajo ? -1 : 1)) {
        intercambiar(pm, po);
        return;
    }
    // Any other case swaps with whatever stands on the target side; that row goes where the moved
    // one was.
    if (t >= 0 && t < filas_) intercambiar(pm, t);
}

QByteArray TRepeticion::Bytes() const {
    // Every save writes the whole routine: one buffer of the size it takes, written in place.
    qsizetype tam = qsizetype(filas_) * (columnas_ + 1 + 11 + 2);
    for (int p = 0; p < filas_; ++p)
        if (const QList<QByteArray>* f = CeldasEn(p))
            for (const QByteArray& c : *f)
                tam += c.size();
    QByteArray r(tam, Qt::Uninitialized);
    char* d = r.data();
    for (int p = 0; p < filas_; ++p) {
        const QList<QByteArray>* f = CeldasEn(p);
        for (int j = 0; j < columnas_; ++j) {
            // Positions with no row are written as empty cells that still carry their mark.
            // Example: 3 columns, cells "a", "", "b" and mark 5 give "a||b||5\r\n".
            if (f && !f->at(j).isEmpty()) {
                std::memcpy(d, f->at(j).constData(), size_t(f->at(j).size()));
                d += f->at(j).size();
            }
            *d++ = '|';
        }
        *d++ = '|';
        d = std::to_chars(d, d + 11, marcas_[p]).ptr;
        *d++ = '\r';
        *d++ = '\n';
    }
    r.truncate(d - r.data());
    return r;
}
