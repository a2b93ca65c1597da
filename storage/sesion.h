// The routine shown and everything that follows it: loading, saving and merging, undo, the watch
// on its files, and the user's history. The window shows what this object holds and asks it for
// every change; nothing here knows of widgets.
#pragma once

#include "storage/diario.h"
#include "storage/historia.h"
#include "storage/lista_usuarios.h"
#include "storage/rutina.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QTimer;
template <typename T> class QFutureWatcher;

class TSesion : public QObject {
    Q_OBJECT
  public:
    // Undo steps kept for each routine while the program runs.
    static constexpr int kPasosMaximos = 100;

    // `carpetaDatos`: the data folder; `reloj`: the current date and time (the moment in the
    // names of copies). Nothing is read or watched until Mostrar and Activar.
    TSesion(const QString& carpetaDatos, std::function<QDateTime()> reloj, int filas, int columnas,
            QObject* padre = nullptr);
    ~TSesion() override;

    const QString& Carpeta() const { return carpeta_; }
    // The routine shown: its cells, marks, file and the version of it on disk.
    const TRutina& Rutina() const { return *rutina_; }
    // The same value, kept by whoever must later know which routine and version it was.
    const PRutina& Version() const { return rutina_; }

    // The file of a user's routine of a day, in the data folder.
    static QString NombreDeArchivo(const QString& usuario, const QDate& dia);
    // Shows the routine of `usuario` on `dia`; without a user, an empty routine of no file.
    // Watches its file and brings the user's history up to date. When the file cannot be read
    // the routine shown is what could be read, and then the error is thrown.
    void Mostrar(const QString& usuario, const QDate& dia, bool hayUsuario = true);

    // How long a save waits for the folder's lock; a window's wait by default.
    void FijarEsperaCerrojo(int ms) { esperaCerrojo_ = ms; }
    // A change refused because another program holds the folder's lock waits instead: it is
    // tried again every kReintentoMs for up to kEsperaMaximaMs (the change throws ErrorEnEspera
    // meanwhile), and stored without another key once the lock frees. One change waits at a
    // time; another one meanwhile is refused as before.
    static constexpr int kReintentoMs = 100;
    static constexpr int kEsperaMaximaMs = 30000;
    void FijarReintentos(bool si) { reintentos_ = si; }
    bool Esperando() const { return espera_.has_value(); }
    // One more attempt at the change that waits, before the day, the user or the window changes:
    // when it is refused again it is given up, and ErrorKorval says why (esperaTerminada is not
    // emitted then: the caller decides what becomes of the text that waited).
    void TerminarEspera();

    // Asked before every change: throws ErrorKorval when no change may be made now.
    void FijarPermiso(std::function<void()> comprobar) { permiso_ = std::move(comprobar); }

    // Changes of the routine shown. Each is saved at once and kept for undo. They throw
    // ErrorKorval when refused or when the save fails, and then nothing has changed. They return
    // false when the change could not follow its row in a version another program wrote:
    // nothing is saved, the routine shown is then that version, and aviso() tells the user.
    bool Escribir(int fila, int columna, const QString& texto);
    // A cell of `version` (an editor opened on it), which may no longer be the routine shown, or
    // no longer its version on disk: its own file takes the edit, onto the rows as they are now.
    bool EscribirEn(const PRutina& version, int fila, int columna, const QString& texto);
    // Cells from (fila, columna) on: each string list fills one row to the right.
    bool EscribirBloque(int fila, int columna, const QList<QStringList>& filas);
    bool Marcar(int fila, qint32 marca);
    bool Intercambiar(int f1, int f2);
    // The whole routine replaced ("Repetir hoy", an import). When `copia` is given, the file is
    // first copied to "respaldos" and `copia` receives where (empty when there was no file).
    bool Reemplazar(const TTabla& A, const TMarcas& C, QString* copia = nullptr);
    // Writes the routine as it is (a save the user asked for without a change).
    bool GuardarAhora();

    // Undo and redo of the routine shown; its steps stay with it while the program runs.
    bool PuedeDeshacer() const;
    bool PuedeRehacer() const;
    bool Deshacer();
    bool Rehacer();

    // After the window's first paint: watches the files and builds the history from now on.
    void Activar();
    bool Activa() const { return activa_; }
    // Compares the files with what is held: the routine shown is read again when another
    // program changed it, unless `ocupado` (an editor open on it) says to wait.
    void Revisar();
    void FijarOcupado(std::function<bool()> ocupado) { ocupado_ = std::move(ocupado); }

    // Where this computer keeps its identity as a writer of journals (never in the data folder);
    // set before Activar. Without it nothing is journalled: changes go straight to the files.
    void FijarCarpetaPropia(const QString& carpeta) { carpetaPropia_ = carpeta; }
    // The journals once Activar has opened them; nullptr before or without a folder of our own.
    TDiario* Diario() const { return diario_.get(); }
    // True while the journals are read after the start (on a worker thread); a change made
    // meanwhile waits for them.
    bool Leyendo() const { return lector_ != nullptr; }
    // Reads what the journals gained and writes the routines their lines changed; the routine
    // shown follows. Run by Activar and when the journals change.
    void LeerDiario();
    // How long a routine file written by another hand must stay unchanged before its changes are
    // recorded (a sync tool may still be writing it); after 12 times this it is put aside. A
    // conflict copy no line knows waits twice this for its lines.
    void FijarQuietud(int ms) { quietudMs_ = ms; }
    // Routine files seen changed by another hand and not yet taken in.
    int FueraPendientes() const { return int(fuera_.size()); }
    // True while any of the session's own waits is under way: a file of another hand, a
    // conflict copy waiting for its lines, a change waiting for the lock.
    bool Ocupada() const {
        return !fuera_.isEmpty() || !conflictosVistos_.isEmpty() || espera_.has_value() ||
               !porRevisar_.isEmpty() || lector_;
    }
    // Moves the conflict copies a sync tool left beside routines and the user list into
    // "respaldos": nothing is taken from them (the journals carry every computer's changes). A
    // copy no line knows waits a little for its lines, then is moved with a notice.
    void ApartarConflictos();

    // The user list, read; its version is kept so that a change on disk is told.
    TListaUsuarios LeerUsuarios();

    // The history of a user as built so far; nullptr before the first build.
    const THistoria* Historia(const QString& usuario) const;
    // The history of a user as the disk has it now, built here (only changed files are read).
    THistoria HistoriaAlDia(const QString& usuario, QStringList* fallidos);
    // How many history builds have started (tests count them).
    int Construcciones() const { return construcciones_; }
    // Stops a history build under way and waits for it.
    void Detener();

  signals:
    // Cells or marks of rows `desde` to `hasta` changed.
    void filasCambiadas(int desde, int hasta);
    // Another routine, or another version of it, is shown.
    void rutinaCambiada();
    // A notice for the user.
    void aviso(const QString& mensaje);
    // A failure seen outside a call of the window's (the watch) or after a save that stands.
    void fallo(const QString& mensaje);
    // Another program changed the user list.
    void usuariosCambiados();
    // A user's history changed (built, a day saved, a file changed elsewhere).
    void historiaCambiada(const QString& usuario);
    // Files the history could not read.
    void historiaIncompleta(const QStringList& fallidos);
    // The change that waited for the lock was stored (`guardado`), or given up with `mensaje`.
    void esperaTerminada(bool guardado, const QString& mensaje);

  private:
    struct TPila {
        QList<TCambio> pasos;
        qsizetype hechos = 0; // steps done; those after are redone
    };
    enum class Paso { Nuevo, Deshecho, Rehecho };
    bool hacer(const TRutina& desde, const TCambio& c, Paso paso);
    void reintentar();
    void mostrar(PRutina r);
    // Loads the routine at `ruta` (none: empty) and shows it, also when the load fails.
    void cargar(const QString& usuario, const QDate& dia, const QString& ruta);
    void vigilarRutina();
    void alCambiarArchivo();
    void alCambiarCarpeta();
    void recargar();
    void construirHistoria();
    void historiaLista();
    void ponerEnHistoria(const TRutina& r);
    static void ponerDia(THistoria& h, const TRutina& r);
    QString mensajePerdido(const TCambio& c, const QString& ejercicio, int fila) const;
    void moverARespaldos(const QString& nombre);
    void alCambiarDiario();
    // A routine file that differs from its lines: brought up to them, or what another hand
    // changed in it taken in once it stays still.
    void revisarFuera(const QString& archivo);
    void mirarFuera();
    void leerDiarioAparte();
    void trasLeer(const QStringList& archivos, int reanexadasAntes);
    void revisarPorTurnos();
    void seguirRutina(const QString& archivo, const TRepeticion& rep, const TIdentidad& identidad);
    void vigilarDiario();
    // The routine as its lines make it, when it has lines; the rows named either way.
    void alinear(TRutina& r);

    const QString carpeta_;
    const std::function<QDateTime()> reloj_;
    const int filas_;
    const int columnas_;
    int esperaCerrojo_ = kEsperaCerrojoVentanaMs;
    PRutina rutina_;
    std::function<void()> permiso_;
    std::function<bool()> ocupado_;
    QHash<QString, TPila> pilas_; // by file
    bool activa_ = false;
    QFileSystemWatcher* vigia_ = nullptr;
    QString vigilada_;             // the routine file under watch
    TIdentidad identidadUsuarios_; // the user list's version last read
    TIdentidad identidadCarpeta_;  // the folder as our last save left it
    struct TObra {
        QString usuario;
        THistoria historia;
        QStringList fallidos;
    };
    QFutureWatcher<TObra>* obra_ = nullptr; // the history being built, if any
    bool otraObra_ = false;                 // build again once this one is done
    // Days read or saved while a build runs: newer than what it may have read, so they go onto
    // its result again (a rewrite of the same size within the clock's tick keeps its identity,
    // and the next build would take the stale day for current).
    QList<TRutina> diasDuranteObra_;
    QHash<QString, THistoria> historias_; // by user: shown at once on a change
    int construcciones_ = 0;
    QString carpetaPropia_;
    std::unique_ptr<TDiario> diario_;
    QTimer* esperaConflictos_ = nullptr;
    QHash<QString, qint64> conflictosVistos_; // a copy no line knows: when first seen (ms)
    int quietudMs_ = 5000;
    struct TFuera {
        TIdentidad identidad; // as last seen
        qint64 quietoDesde = 0;
        qint64 vistoDesde = 0;
    };
    QHash<QString, TFuera> fuera_;
    QTimer* relojFuera_ = nullptr;
    // Routines whose lines changed, brought up to them a few per turn of the event loop.
    static constexpr int kPorTurno = 4;
    QStringList porRevisar_;
    QTimer* turno_ = nullptr;
    QFutureWatcher<TLecturaDiarios>* lector_ = nullptr;
    // Rewrites of a file found back at an earlier version of ours, since its lines last changed.
    static constexpr int kVueltasMaximas = 3;
    QHash<QString, int> vueltas_;
    QSet<QString> otraVersionDicha_;
    bool reintentos_ = false;
    bool reintentando_ = false;
    struct TEspera {
        PRutina desde;
        TCambio cambio;
        Paso paso;
        qint64 desdeMs = 0;
    };
    std::optional<TEspera> espera_;
    QTimer* reintento_ = nullptr;
};
