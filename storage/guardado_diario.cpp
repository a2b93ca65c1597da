/*
 * Turns a change to a routine, or a new user, into journal lines, writes those lines, and then
 * rewrites the file as the replay of every line about it makes it. GuardarConDiario takes the data
 * folder's lock and reads the journal. It adds a base line when a routine has no lines yet, or
 * lines recording a foreign version found on disk, before naming the view's rows by the replay and
 * appending the change's lines. The journal is always written before the file. A failure before
 * the file is replaced retracts the lines; ErrorTrasReemplazar keeps them. The EscribirDesde
 * functions rewrite a file from its lines and announce it with a `version` line.
 */
#include "storage/guardado_diario.h"

#include "general/errores.h"
#include "general/general.h"
#include "storage/enlaces.h"
#include "storage/lista_usuarios.h"
#include "storage/respaldo.h"
#include "storage/rutina_archivo.h"
#include "storage/texto1252.h"

#include <QFileInfo>
#include <QSet>

namespace {

// A row with no name, or empty in the writer's view, is told by "@<position>" and marked new: row
// 4 unnamed gives "@4". QList::value yields an empty name past the list's end, so such a row also
// counts as new.
QByteArray NombreONueva(const TRutina& r, int fila, const QStringList& antes, bool* nueva) {
    const QByteArray n = r.nombres.value(fila);
    *nueva = n.isEmpty() || FilaVacia(antes);
    return *nueva ? '@' + QByteArray::number(fila) : n;
}

// Adds one cell per column whose Windows-1252 bytes differ, comparing only up to the shorter of
// the two lists, so extra columns on either side record nothing.
void Celdas(TLineaDiario& l, const TRutina& r, int fila, const QStringList& antes,
            const QStringList& despues) {
    // An unchanged row returns before it is named, so it never adds a new-row marker.
    if (antes == despues) return;
    bool nueva = false;
    const QByteArray n = NombreONueva(r, fila, antes, &nueva);
    for (qsizetype j = 0; j < despues.size() && j < antes.size(); ++j) {
        const QByteArray a = A1252(antes[j]), d = A1252(despues[j]);
        if (a != d) l.celdas.append({n, nueva, int(j), a, d});
    }
}

// Only kind, encoded file name and origin are set; computer, sequence and clock stay at their
// defaults here.
TLineaDiario Vacia(const QByteArray& tipo, const QString& archivo, TLineaDiario::Origen origen) {
    TLineaDiario l;
    l.tipo = tipo;
    l.archivos = {QFile::encodeName(archivo)};
    l.origen = origen;
    return l;
}

} // namespace

QString MensajeOtraVersion() {
    return QStringLiteral("Esta rutina tiene cambios hechos con una versión más nueva de KORVAL; "
                          "actualiza KORVAL en este equipo");
}

// Builds at most one `mover`, one `celdas` and one `marcas` line, returned in that order; kinds
// with nothing to change yield an empty list.
QList<TLineaDiario> LineasDeCambio(const TRutina& r, const TCambio& c,
                                   TLineaDiario::Origen origen) {
    const QString archivo = QFileInfo(r.ruta).fileName();
    TLineaDiario celdas = Vacia("celdas", archivo, origen);
    TLineaDiario marcas = Vacia("marcas", archivo, origen);
    QList<TLineaDiario> lineas;
    switch (c.tipo) {
    case TCambio::Celdas:
        for (const TCambio::TFila& f : c.filas)
            Celdas(celdas, r, f.fila, f.antes, f.despues);
        break;
    case TCambio::Marca:
        if (c.marcaAntes != c.marcaDespues)
            marcas.marcas.append({c.filaMarca, c.marcaAntes, c.marcaDespues});
        break;
    case TCambio::Intercambio: {
        if (c.filas.size() != 2) break;
        const TCambio::TFila &a = c.filas[0], &b = c.filas[1];
        // The row that moves is one with text; an empty position is told by its number.
        const bool aLlena = !FilaVacia(a.antes), bLlena = !FilaVacia(b.antes);
        // Exchanging two empty rows moves nothing.
        if (!aLlena && !bLlena) break;
        const TCambio::TFila& m = aLlena ? a : b;
        const TCambio::TFila& o = aLlena ? b : a;
        TLineaDiario mover = Vacia("mover", archivo, origen);
        mover.movida = r.nombres.value(m.fila);
        // An unnamed moved row cannot be told by name, so the exchange gets no line.
        if (mover.movida.isEmpty()) break;
        // When a is the moved row, the other is b; otherwise the other is a, which is empty here.
        // Example: a empty at 3 and b full at 7 give movida b's name, otra "@3", lado "arriba",
        // desde 7 and hacia 3.
        const bool otraLlena = aLlena ? bLlena : aLlena;
        mover.otra = otraLlena ? r.nombres.value(o.fila) : '@' + QByteArray::number(o.fila);
        if (mover.otra.isEmpty()) break;
        mover.lado = o.fila > m.fila ? "abajo" : "arriba";
        mover.desde = m.fila;
        mover.hacia = o.fila;
        lineas << mover;
        break;
    }
    // The whole routine is compared position by position, up to the shorter of the before and
    // after tables.
    case TCambio::Todo:
        for (int p = 0; p < c.despuesA.size() && p < c.antesA.size(); ++p)
            Celdas(celdas, r, p, c.antesA[p], c.despuesA[p]);
        for (int p = 0; p < c.despuesC.size() && p < c.antesC.size(); ++p)
            if (c.antesC[p] != c.despuesC[p]) marcas.marcas.append({p, c.antesC[p], c.despuesC[p]});
        break;
    }
    if (!celdas.celdas.isEmpty()) lineas << celdas;
    if (!marcas.marcas.isEmpty()) lineas << marcas;
    return lineas;
}

// Replaces table, marks and names wholesale from the replay. Cells the replay leaves empty stay
// empty strings.
void PonerRepeticion(TRutina& r, const TRepeticion& rep) {
    const int filas = rep.Filas(), columnas = rep.Columnas();
    // A negative count never equals a journal's size, so the next save of this routine cannot take
    // the up-to-date path.
    r.lineasDiario = -1; // the caller knows how many lines made it
    r.A = TTabla(filas, QStringList(columnas));
    r.C = TMarcas(filas, 0);
    r.nombres = QList<QByteArray>(filas);
    for (int p = 0; p < filas; ++p) {
        if (const QList<QByteArray>* f = rep.CeldasEn(p))
            for (int j = 0; j < columnas; ++j)
                if (!f->at(j).isEmpty()) r.A[p][j] = De1252(f->at(j));
        r.C[p] = rep.Marca(p);
        r.nombres[p] = rep.FilaEn(p);
    }
}

// Rejects a file holding NUL bytes, or with fewer line views than `filas`, before parsing it. Any
// ErrorKorval from reading 11 columns means the file is not whole.
bool RutinaEntera(const QByteArray& bytes, int filas) {
    if (bytes.isEmpty() || bytes.contains('\0')) return false;
    if (VistasDeLineas(bytes).size() < filas) return false;
    TTabla A;
    TMarcas C;
    try {
        LeerRutina(bytes, A, C, filas, 11);
    } catch (const ErrorKorval&) {
        return false;
    }
    return true;
}

QList<TLineaDiario> LineasDeFuera(const TRepeticion& rep, const QByteArray& disco,
                                  const QString& archivo) {
    const int filas = rep.Filas(), columnas = rep.Columnas();
    QList<qint32> marcas;
    // The loops below index `celdas` and `marcas` up to `filas`, so CeldasDeArchivo is relied on
    // to return that many rows and marks.
    const QList<QList<QByteArray>> celdas = CeldasDeArchivo(disco, filas, columnas, &marcas);
    TLineaDiario l = Vacia("celdas", archivo, TLineaDiario::Origen::Fuera);
    TLineaDiario m = Vacia("marcas", archivo, TLineaDiario::Origen::Fuera);
    auto vacia = [](const QList<QByteArray>& f) {
        return std::all_of(f.cbegin(), f.cend(), [](const QByteArray& c) { return c.isEmpty(); });
    };
    QSet<int> usadas;
    for (int p = 0; p < filas; ++p) {
        if (vacia(celdas[p])) continue;
        // The row here that holds the same exercise, nearest first; or the row at this
        // position renamed in place (to a name that row never had).
        int q = -1;
        // Searches outward from p: distance 0 tries p itself, then p+1, p-1 and so on. Each replay
        // row is taken by at most one disk row, through `usadas`.
        for (int d = 0; d < filas && q < 0; ++d)
            for (int x : {p + d, p - d})
                if (q < 0 && x >= 0 && x < filas && !usadas.contains(x) && !rep.Libre(x) &&
                    rep.Celda(x, 0) == celdas[p][0])
                    q = x;
        // Example: replay row 5 holds "X", and disk row 5 holds "Y", which no line ever gave row
        // 5's column 0. Then q is 5, and column 0 records "X" to "Y" as a rename in place.
        if (q < 0 && !rep.Libre(p) && !usadas.contains(p) &&
            !rep.ValorConocido(rep.FilaEn(p), 0, celdas[p][0]))
            q = p;
        // With no match, every non-empty cell is written as a new row at p, with nothing before
        // it.
        if (q < 0) {
            for (int j = 0; j < columnas; ++j)
                if (!celdas[p][j].isEmpty())
                    l.celdas.append({'@' + QByteArray::number(p), true, j, {}, celdas[p][j]});
            continue;
        }
        usadas.insert(q);
        const QByteArray fila = rep.FilaEn(q);
        for (int j = 0; j < columnas; ++j) {
            const QByteArray ahora = rep.Celda(q, j);
            // A disk value equal to one some line once gave this place is an old state, not a
            // change, so it records nothing.
            if (celdas[p][j] != ahora && !rep.ValorConocido(fila, j, celdas[p][j]))
                l.celdas.append({fila, false, j, ahora, celdas[p][j]});
        }
    }
    // Marks belong to positions, so they are compared position by position with no matching.
    for (int p = 0; p < filas; ++p)
        if (marcas[p] != rep.Marca(p) && !rep.MarcaConocida(p, marcas[p]))
            m.marcas.append({p, rep.Marca(p), marcas[p]});
    QList<TLineaDiario> lineas;
    if (!l.celdas.isEmpty()) lineas << l;
    if (!m.marcas.isEmpty()) lineas << m;
    return lineas;
}

// Clears every name first, then gives each non-empty row the nearest replay row holding the same
// exercise. There is no rename fallback, so rows left unnamed are begun as new by NombreONueva.
void NombrarFilas(TRutina& r, const TRepeticion& rep) {
    const int filas = r.filas();
    r.nombres = QList<QByteArray>(filas);
    QSet<int> usadas;
    for (int p = 0; p < filas && p < rep.Filas(); ++p) {
        if (FilaVacia(r.A[p])) continue;
        const QByteArray ejercicio = A1252(r.A[p][0]);
        // Stops at the first distance that finds a free match; rows beyond the replay's row count
        // stay unnamed.
        for (int d = 0; d < filas; ++d) {
            int q = -1;
            for (int x : {p + d, p - d})
                if (q < 0 && x >= 0 && x < rep.Filas() && !usadas.contains(x) && !rep.Libre(x) &&
                    rep.Celda(x, 0) == ejercicio)
                    q = x;
            if (q >= 0) {
                usadas.insert(q);
                r.nombres[p] = rep.FilaEn(q);
                break;
            }
        }
    }
}

// Keeps the replay's warnings whose computer and sequence match one of `lineas`.
static QStringList AvisosDe(const TRepeticion& rep, const QList<TLineaDiario>& lineas) {
    QStringList avisos;
    for (const TRepeticion::TAviso& a : rep.Avisos())
        for (const TLineaDiario& l : lineas)
            if (a.equipo == l.equipo && a.secuencia == l.secuencia) avisos << a.texto;
    return avisos;
}

TGuardado GuardarConDiario(const TRutina& r, const TCambio& cambio, const QString& carpetaDatos,
                           const QDateTime& momento, int esperaMs, TDiario& diario,
                           TLineaDiario::Origen origen) {
    if (r.ruta.isEmpty())
        throw ErrorKorval(QStringLiteral("Elige o crea un usuario antes de escribir"));
    ComprobarEnlaceDeDatos(r.ruta);
    const QString archivo = QFileInfo(r.ruta).fileName();
    const int filas = r.filas(), columnas = r.columnas();
    TGuardado g;
    g.rutina = r;
    // The lock lives until return, so reading, numbering and writing happen with no other save in
    // between.
    const TCerrojo cerrojo(carpetaDatos, esperaMs);
    if (!diario.Leido()) diario.Leer();
    if (diario.DeOtraVersion(archivo)) throw ErrorKorval(MensajeOtraVersion());
    TRepeticion rep = diario.Repeticion(archivo, filas, columnas);
    TRutina vista = r;
    QList<TLineaDiario> lineas;
    const TIdentidad ahora = IdentidadDe(r.ruta);
    const qint64 relojPared = momento.toMSecsSinceEpoch();
    // The view is the replay as it stands when nothing was read or written about the routine
    // since it was made from it, and the file is the one it was made with.
    const bool alDia = r.lineasDiario >= 0 && r.lineasDiario == diario.LineasDe(archivo).size() &&
                       ahora == r.identidad;
    const QByteArray vistaBytes = alDia ? QByteArray() : FormatearRutina(r.A, r.C, filas, columnas);
    const bool vistaVacia =
        std::all_of(r.A.cbegin(), r.A.cend(), [](const QStringList& f) { return FilaVacia(f); }) &&
        std::all_of(r.C.cbegin(), r.C.cend(), [](qint32 m) { return m == 0; });
    // With no lines, no file and an empty view, no base is written, and the change's lines start
    // from empty rows.
    if (rep.Vacia() && (ahora.existe || !vistaVacia)) {
        // A routine from before the journals: its file as it is now is the base every line
        // about it builds on. A file the sheet could not hold whole (kept in "respaldos" below)
        // or one gone meanwhile: the routine as the sheet holds it.
        TLineaDiario base = Vacia("base", archivo, TLineaDiario::Origen::Usuario);
        // With the file unchanged since it was read but marked for `respaldar`, the base is the
        // view, and the file itself is copied at the later backup step.
        if (!ahora.existe || (ahora == r.identidad && r.respaldar))
            base.bytes = vistaBytes;
        else
            base.bytes = LeerBytesDeRutina(r.ruta);
        base.huella = Huella(base.bytes);
        lineas << base;
        // The base is numbered before the change so it precedes it. Clearing the names makes the
        // view be renamed by the replay that now holds it.
        diario.Numerar(lineas, relojPared);
        rep.Aplicar(lineas.first());
        vista.nombres.clear();
    } else if (ahora.existe && ahora != r.identidad) {
        // Written since this routine was read. Another computer's version may be ahead of its
        // lines here: read what the journals gained first.
        QByteArray disco = LeerBytesDeRutina(r.ruta);
        // A file equal to the replay, or whose SHA-256 some line carries, is one of the journals'
        // own versions and is not treated as foreign.
        if (disco != rep.Bytes() && !diario.HuellaConocida(Huella(disco))) {
            diario.Leer();
            rep = diario.Repeticion(archivo, filas, columnas);
        }
        if (disco != rep.Bytes() && !diario.HuellaConocida(Huella(disco))) {
            // Another hand's version: what it changed becomes lines before anything replaces
            // it; a file that cannot be such a version (empty, cut) is kept in "respaldos".
            if (RutinaEntera(disco, filas)) {
                // Foreign lines are numbered and applied before the change, so the change's lines
                // replay on top of them.
                QList<TLineaDiario> fuera = LineasDeFuera(rep, disco, archivo);
                diario.Numerar(fuera, relojPared);
                for (const TLineaDiario& l : std::as_const(fuera))
                    rep.Aplicar(l);
                lineas += fuera;
                g.fusionado = true;
            } else {
                // A file that is not whole gives no lines; only its copy is kept.
                g.copia = RespaldarArchivo(carpetaDatos, r.ruta, momento);
            }
        }
    }
    if (vista.nombres.size() != filas) NombrarFilas(vista, rep);
    // Marks where the change's own lines begin, for the warnings at the end.
    const qsizetype antesDelCambio = lineas.size();
    QList<TLineaDiario> cambios = LineasDeCambio(vista, cambio, origen);
    diario.Numerar(cambios, relojPared);
    // The replay before the change, compared later with the view to tell whether other lines were
    // already in.
    const QByteArray previo = alDia ? QByteArray() : rep.Bytes();
    for (const TLineaDiario& l : std::as_const(cambios))
        rep.Aplicar(l);
    const QByteArray bytes = rep.Bytes();
    const QByteArray huella = Huella(bytes);
    // Only the change's lines carry the resulting file's hash; foreign lines keep theirs empty.
    for (TLineaDiario& l : cambios)
        l.huella = huella;
    lineas += cambios;
    // The copy is skipped when the not-whole file was already copied above.
    if (r.respaldar && g.copia.isEmpty()) RespaldarArchivo(carpetaDatos, r.ruta, momento);
    diario.Escribir(lineas);
    try {
        // ErrorTrasReemplazar means the file was replaced, so its lines stay and only the message
        // is reported.
        ReemplazarArchivo(r.ruta, bytes, &g.rutina.identidad);
    } catch (const ErrorTrasReemplazar& e) {
        g.errorTrasGuardar = e.mensaje();
    } catch (...) {
        // The routine could not be written: the change was not made, so its lines go too.
        diario.Retirar(lineas);
        throw;
    }
    // Other lines than the writer's view are in: the routine shown changes beyond the change.
    g.fusionado = g.fusionado || previo != vistaBytes;
    // Mostly the lines made just what the change makes of the view: the view's texts are kept,
    // not decoded again. Anything else is read from the replay.
    bool hecha = false;
    if (!g.fusionado) {
        TRutina v = r;
        // A cell or a mark made on the replay itself is exactly what its line makes; anything
        // else is checked against the replay's bytes.
        const bool simple =
            alDia && (cambio.tipo == TCambio::Celdas || cambio.tipo == TCambio::Marca);
        // For other kinds, the view with the change applied is formatted and must equal the
        // replay's bytes. Names are still taken from the replay, since the change's lines may have
        // begun rows.
        if (AplicarCambio(v, cambio) &&
            (simple || FormatearRutina(v.A, v.C, filas, columnas) == bytes)) {
            g.rutina.A = std::move(v.A);
            g.rutina.C = std::move(v.C);
            g.rutina.nombres.clear();
            for (int p = 0; p < filas; ++p)
                g.rutina.nombres << rep.FilaEn(p);
            hecha = true;
        }
    }
    // Otherwise the routine shown is rebuilt whole from the replay.
    if (!hecha) PonerRepeticion(g.rutina, rep);
    // Recording the journal's current count lets the next save of this routine be up to date while
    // its file stays unchanged.
    g.rutina.lineasDiario = diario.LineasDe(archivo).size();
    g.rutina.respaldar = false;
    g.avisos = AvisosDe(rep, lineas.mid(antesDelCambio));
    g.guardado = true;
    return g;
}

// Replays the fixed 100 rows and 11 columns. Returns false with no lines, with a newer version's
// lines, or when the disk already matches.
bool EscribirDesdeDiario(const QString& carpetaDatos, const QString& archivo, TDiario& diario,
                         const QDateTime& momento, TRepeticion* resultado, QString* copia,
                         TIdentidad* identidad, bool tomada) {
    const QString ruta = CombinePath(carpetaDatos, archivo);
    ComprobarEnlaceDeDatos(ruta);
    if (diario.DeOtraVersion(archivo)) return false;
    TRepeticion rep = diario.Repeticion(archivo, 100, 11);
    // The caller gets the replay even when nothing is written.
    if (resultado) *resultado = rep;
    if (rep.Vacia()) return false;
    const QByteArray bytes = rep.Bytes();
    TIdentidad leida;
    QByteArray disco;
    if (IdentidadDe(ruta).existe) {
        disco = LeerBytesDeRutina(ruta, &leida);
        if (disco == bytes) {
            // An unchanged file still reports its identity, so the caller can treat its view as
            // current.
            if (identidad) *identidad = leida;
            return false;
        }
        // Only a file no line knows and not just taken in is copied before it is overwritten.
        if (!tomada && !diario.HuellaConocida(Huella(disco))) {
            const QString c = RespaldarArchivo(carpetaDatos, ruta, momento);
            if (copia) *copia = c;
        }
    }
    // Announced first: another computer then knows the file for one of ours.
    TLineaDiario version;
    version.tipo = "version";
    version.archivos = {QFile::encodeName(archivo)};
    version.huella = Huella(bytes);
    // Holds each computer's highest sequence among non-`version` lines, sorted by computer name.
    // Example: A at 3 and 7 and B at 2 give (A,7),(B,2).
    QHash<QByteArray, qint64> hasta;
    for (const TLineaDiario& l : diario.LineasDe(archivo))
        if (l.tipo != "version") hasta[l.equipo] = std::max(hasta.value(l.equipo), l.secuencia);
    QList<QByteArray> equipos = hasta.keys();
    std::sort(equipos.begin(), equipos.end());
    for (const QByteArray& e : equipos)
        version.reflejadas.append({e, hasta[e]});
    QList<TLineaDiario> lineas{version};
    diario.Anexar(lineas, momento.toMSecsSinceEpoch());
    ReemplazarArchivo(ruta, bytes, identidad);
    return true;
}

// Lines seen twice with the same computer and sequence count once.
QByteArray ListaDeLineas(QList<TLineaDiario> lineas) {
    std::sort(lineas.begin(), lineas.end(), AntesEnElOrden);
    QByteArray lista;
    QSet<QByteArray> presentes;
    QSet<QPair<QByteArray, qint64>> vistas;
    // Names are ended with CRLF. Example: a list "X\r\nY" with no final end, then a `usuario` line
    // "Z", gives "X\r\nY\r\nZ\r\n".
    auto anadir = [&](const QByteArray& nombre) {
        if (presentes.contains(nombre)) return;
        // A list whose last line has no line end gets one first: no name joins another.
        if (!lista.isEmpty() && !lista.endsWith('\n') && !lista.endsWith('\r')) lista += "\r\n";
        lista += nombre + "\r\n";
        presentes.insert(nombre);
    };
    for (const TLineaDiario& l : std::as_const(lineas)) {
        if (vistas.contains({l.equipo, l.secuencia})) continue;
        vistas.insert({l.equipo, l.secuencia});
        if (l.tipo == "lista") {
            const QList<QByteArray> nombres = SepararLineas(l.bytes);
            // A first list with empty bytes leaves the list empty, so the next `lista` line is
            // again taken as it is.
            if (lista.isEmpty()) {
                // The first list in the order, as it was: odd lines and duplicates stay.
                lista = l.bytes;
                for (const QByteArray& n : nombres)
                    presentes.insert(n);
            } else {
                for (const QByteArray& n : nombres)
                    anadir(n);
            }
        } else if (l.tipo == "usuario") {
            anadir(l.bytes);
        }
    }
    return lista;
}

// Order and duplicates are ignored: every `usuario` name and every name in any `lista` line.
QSet<QByteArray> NombresConocidos(const QList<TLineaDiario>& lineas) {
    QSet<QByteArray> n;
    for (const TLineaDiario& l : lineas) {
        if (l.tipo == "usuario") n.insert(l.bytes);
        if (l.tipo == "lista")
            for (const QByteArray& x : SepararLineas(l.bytes))
                n.insert(x);
    }
    return n;
}

// Reads the whole list within kTamMaximoLista; the message is for a list larger than that.
static QByteArray BytesDeLista(const QString& ruta) {
    return LeerArchivoEntero(ruta, nullptr, kTamMaximoLista,
                             QStringLiteral("La lista de usuarios es demasiado grande"));
}

void AnexarUsuarioConDiario(const QString& carpetaDatos, const QString& nombre, int esperaMs,
                            TDiario& diario, const QDateTime& momento, QString* copia) {
    const QString ruta = CombinePath(carpetaDatos, kArchivoUsuarios);
    ComprobarEnlaceDeDatos(ruta);
    const TCerrojo cerrojo(carpetaDatos, esperaMs);
    if (!diario.Leido()) diario.Leer();
    if (diario.DeOtraVersion(kArchivoUsuarios)) throw ErrorKorval(MensajeOtraVersion());
    QList<TLineaDiario> lineas;
    const bool existe = IdentidadDe(ruta).existe;
    if (existe) {
        // The text after an end-of-file mark is not the list's: kept in a copy before the
        // rewrite drops it.
        if (LeerCopiaExacta(ruta).contains('\x1a')) {
            const QString c = RespaldarArchivo(carpetaDatos, ruta, momento);
            if (copia) *copia = c;
        }
    }
    // The first line about an existing list is its base: the file as read.
    if (!diario.HayLineasDe(kArchivoUsuarios) && existe) {
        TLineaDiario base = Vacia("lista", kArchivoUsuarios, TLineaDiario::Origen::Usuario);
        base.bytes = BytesDeLista(ruta);
        base.huella = Huella(base.bytes);
        lineas << base;
    } else if (existe) {
        // Names another hand added since: lines before ours, so none is lost.
        EscribirListaDesdeDiario(carpetaDatos, diario, momento);
    }
    TLineaDiario linea = Vacia("usuario", kArchivoUsuarios, TLineaDiario::Origen::Usuario);
    linea.bytes = A1252(nombre);
    lineas << linea;
    // Base and name are numbered together, so the base comes first. Only the last line carries the
    // resulting list's hash.
    diario.Numerar(lineas, momento.toMSecsSinceEpoch());
    QList<TLineaDiario> todas = diario.LineasDe(kArchivoUsuarios);
    todas += lineas;
    const QByteArray bytes = ListaDeLineas(todas);
    lineas.last().huella = Huella(bytes);
    diario.Escribir(lineas);
    try {
        ReemplazarArchivo(ruta, bytes);
    } catch (const ErrorTrasReemplazar&) {
        throw;
    } catch (...) {
        diario.Retirar(lineas);
        throw;
    }
}

bool EscribirListaDesdeDiario(const QString& carpetaDatos, TDiario& diario,
                              const QDateTime& momento, QString* copia) {
    const QString ruta = CombinePath(carpetaDatos, kArchivoUsuarios);
    ComprobarEnlaceDeDatos(ruta);
    if (diario.DeOtraVersion(kArchivoUsuarios) || !diario.HayLineasDe(kArchivoUsuarios))
        return false;
    QByteArray bytes = ListaDeLineas(diario.LineasDe(kArchivoUsuarios));
    if (IdentidadDe(ruta).existe) {
        QByteArray disco;
        bool legible = true;
        try {
            disco = BytesDeLista(ruta);
        } catch (const ErrorKorval&) {
            legible = false;
        }
        if (legible && disco == bytes) return false;
        const QSet<QByteArray> conocidos = NombresConocidos(diario.LineasDe(kArchivoUsuarios));
        const QList<QByteArray> enDisco = legible ? SepararLineas(disco) : QList<QByteArray>();
        const QSet<QByteArray> enDiscoSet(enDisco.cbegin(), enDisco.cend());
        // Counts the names the lines give that the disk lacks. Example: lines give X, Y and Z, and
        // the disk holds only X, so perdidos is 2 and the file is copied before it is rewritten.
        int perdidos = 0;
        for (const QByteArray& n : SepararLineas(bytes))
            if (!enDiscoSet.contains(n)) ++perdidos;
        if (!legible || perdidos > 1) {
            const QString c = RespaldarArchivo(carpetaDatos, ruta, momento);
            if (copia) *copia = c;
        } else if (!diario.HuellaConocida(Huella(disco))) {
            // Names another hand added (an older KORVAL, an editor): this computer's lines now.
            QList<TLineaDiario> fuera;
            // Empty names, names already known, and names MotivoNombreInseguro gives a reason
            // against are left out.
            for (const QByteArray& n : enDisco)
                if (!n.isEmpty() && !conocidos.contains(n) &&
                    MotivoNombreInseguro(De1252(n), carpetaDatos).isEmpty()) {
                    TLineaDiario l =
                        Vacia("usuario", kArchivoUsuarios, TLineaDiario::Origen::Fuera);
                    l.bytes = n;
                    fuera << l;
                }
            if (!fuera.isEmpty()) {
                diario.Anexar(fuera, momento.toMSecsSinceEpoch());
                bytes = ListaDeLineas(diario.LineasDe(kArchivoUsuarios));
                // Once the disk's names are lines, a disk equal to the lines' list needs neither
                // rewrite nor announcement.
                if (disco == bytes) return false;
            }
        }
    }
    // Announces the rewrite with the list's hash before the file is replaced.
    TLineaDiario version = Vacia("version", kArchivoUsuarios, TLineaDiario::Origen::Usuario);
    version.huella = Huella(bytes);
    QList<TLineaDiario> lineas{version};
    diario.Anexar(lineas, momento.toMSecsSinceEpoch());
    ReemplazarArchivo(ruta, bytes);
    return true;
}
