// The journals of a data folder on disk: this computer's identity as a writer, the appends to its
// own journal, and the reading of every computer's journals (their conflict copies too).
#pragma once

#include "storage/archivo_es.h"
#include "storage/diario_linea.h"
#include "storage/repeticion.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// The sub-folder of the data folder that holds the journals. Not a hidden name: some sync tools
// skip hidden files.
inline const QString kCarpetaDiario = QStringLiteral("diario");

// True when `nombre` is a journal or a conflict copy of one: "<16 hex>-<yyyymm>…kvd".
bool EsNombreDeDiario(const QString& nombre);

// How far one journal file was read.
struct TLeido {
    TIdentidad identidad;
    qint64 leido = 0;
    QByteArray cola; // the last bytes read, to tell a journal that grew from one rewritten
};

// What a read of the journals found; made without touching the TDiario, so a worker thread can
// make it while the window goes on.
struct TLecturaDiarios {
    struct TArchivo {
        QString nombre;
        qint64 desde = 0; // 0: read whole
        TLeido leido;     // how far it is read now
        QList<TLineaDiario> lineas;
        int malas = 0;
    };
    QList<TArchivo> archivos;
    int generacion = 0; // the TDiario's reads before this one
};

class TDiario {
  public:
    // `carpetaDatos`: the data folder; `carpetaPropia`: where this computer keeps its identity
    // (never in the data folder); `maquina`: the machine's id (a home folder copied to another
    // machine then starts an identity of its own).
    TDiario(const QString& carpetaDatos, const QString& carpetaPropia, const QByteArray& maquina);
    ~TDiario();
    TDiario(const TDiario&) = delete;
    TDiario& operator=(const TDiario&) = delete;

    // This computer's identity in the journals.
    const QByteArray& Equipo() const { return equipo_; }

    // Reads what every journal gained since the last read (a journal changed otherwise than by
    // growing is read again whole) and gives the files whose lines changed. Lines of a kind or
    // format this version cannot read are kept too.
    QStringList Leer();
    // True once Leer has run.
    bool Leido() const { return leido_; }
    // The same read in two steps: a reader that touches nothing of this object (for a worker
    // thread; it holds copies of what it needs), then what it found taken in here. What this
    // object read meanwhile stays: the lines are taken once, and how far each journal was read
    // is kept from the later read.
    std::function<TLecturaDiarios()> Lector() const;
    QStringList Incorporar(const TLecturaDiarios& lectura);

    // Appends the lines to this computer's journal and flushes it to disk; each line gets its
    // computer, sequence number and clock here (`relojPared`: the wall clock in milliseconds).
    // The caller holds the data folder's lock. A failure leaves the journal as it was (an append
    // cut short is cut back) and throws ErrorKorval.
    void Anexar(QList<TLineaDiario>& lineas, qint64 relojPared);
    // The same in two steps: each line gets its computer, sequence number and clock (a row a
    // `celdas` place begins, named "@<position>" until then, gets its name), then the lines are
    // appended. The numbers of lines that could not be written are issued again.
    void Numerar(QList<TLineaDiario>& lineas, qint64 relojPared);
    void Escribir(const QList<TLineaDiario>& lineas);
    // Takes back the lines the last Escribir appended (the change they tell could not be made
    // after all): the journal is cut back to where it ended before them. The caller still holds
    // the lock it wrote them under.
    void Retirar(const QList<TLineaDiario>& lineas);

    // The lines about a file, as read or written here.
    const QList<TLineaDiario>& LineasDe(const QString& archivo) const;
    bool HayLineasDe(const QString& archivo) const { return porArchivo_.contains(archivo); }
    // The routine the lines about `archivo` make.
    TRepeticion Repeticion(const QString& archivo, int filas, int columnas) const;
    // True when a line names a kind or format this version cannot replay for `archivo`.
    bool DeOtraVersion(const QString& archivo) const { return deOtraVersion_.contains(archivo); }
    // True when some line read or written here gives this fingerprint: the file is one a
    // computer wrote from the journals.
    bool HuellaConocida(const QByteArray& huella) const { return huellas_.contains(huella); }
    // Lines skipped because their checksum failed.
    int LineasMalas() const { return malas_; }
    // Lines another computer's journal no longer holds (it came back shorter or changed: a
    // backup restored, a hand edit) that this computer had read: appended unchanged to this
    // computer's journal, so every computer keeps replaying them. How many so far.
    int Reanexadas() const { return reanexadas_; }

  private:
    void cargarEquipo(const QByteArray& maquina);
    void nuevaIdentidad();
    void guardarEquipo();
    void tomar(TLineaDiario l, QStringList* cambiados);
    static TLecturaDiarios::TArchivo leerArchivo(const QString& carpeta, const QString& nombre,
                                                 TLeido previo);
    void incorporar(const TLecturaDiarios::TArchivo& a, bool posiciones, QStringList* cambiados);
    void reanexar(const QList<TLineaDiario>& lineas);
    // Appends the bytes to this computer's journal file `nombre` (a line end first when it has
    // none), flushed; a failure cuts it back and throws. Returns its length before them.
    qint64 anexarBytes(const QString& nombre, QByteArray bytes, TIdentidad* identidad);
    QString rutaDiario() const;
    QString nombreDiario(qint64 reloj) const;

    QString carpeta_;
    QString carpetaDiario_;
    QString rutaEquipo_;
    int fdEquipo_ = -1;
    QByteArray maquina_;
    QByteArray equipo_;
    qint64 secuencia_ = 0;
    qint64 reloj_ = 0;
    QString ultimoDiario_; // this computer's journal of the last append, and its length after it
    qint64 ultimoLargo_ = 0;
    qint64 largoAntesDelAnexo_ = -1; // the journal's length before the last append
    QString anteriorDiario_;         // and ultimoDiario_/ultimoLargo_ before it
    qint64 anteriorLargo_ = 0;
    bool leido_ = false;
    int lecturas_ = 0;
    int malas_ = 0;
    int reanexadas_ = 0;
    // For each computer's own journal file: the sequence numbers read from it.
    QHash<QString, QSet<qint64>> enSuDiario_;
    QList<QPair<QByteArray, qint64>> faltan_;
    QHash<QString, TLeido> leidos_;
    QHash<QString, QList<TLineaDiario>> porArchivo_;
    QSet<QPair<QByteArray, qint64>> vistas_;
    QSet<QByteArray> huellas_;
    QSet<QString> deOtraVersion_;
    // The replay of each file as last worked out, carried on line by line while lines arrive in
    // the order; worked out again when one arrives earlier in it.
    struct TCache {
        TRepeticion rep;
        qsizetype lineas = 0;
        TLineaDiario ultima;
    };
    mutable QHash<QString, TCache> repeticiones_;
};

// Where this computer keeps its identity: the desktop's per-user data folder
// (~/.local/share/korval); empty when there is no home to keep it in.
QString CarpetaPropiaDelEquipo();

// SHA-256 of the bytes, 64 lowercase hexadecimal digits.
QByteArray Huella(const QByteArray& bytes);
