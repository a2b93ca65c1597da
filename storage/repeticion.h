// A routine worked out from the journal lines about it: the same lines give the same bytes on
// every computer, whatever order they arrived in. A pure function of the lines; no I/O.
#pragma once

#include "storage/diario_linea.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The order every computer replays lines in: clock, then computer, then sequence.
bool AntesEnElOrden(const TLineaDiario& a, const TLineaDiario& b);

class TRepeticion {
  public:
    TRepeticion(int filas, int columnas);

    // The routine from `lineas` (about one file, in any order; the same line twice counts once).
    static TRepeticion De(QList<TLineaDiario> lineas, int filas, int columnas);

    // Replays one more line, which comes after every line replayed so far in the order.
    void Aplicar(const TLineaDiario& l);

    int Filas() const { return filas_; }
    int Columnas() const { return columnas_; }
    // True once some line gave the routine content (a base or a change).
    bool Vacia() const { return lineas_ == 0; }
    bool TieneBase() const { return !base_.isEmpty(); }
    // The routine file as the lines make it.
    QByteArray Bytes() const;
    QByteArray Celda(int posicion, int columna) const;
    // The cells of the row standing at `posicion`; nullptr when none stands there.
    const QList<QByteArray>* CeldasEn(int posicion) const;
    qint32 Marca(int posicion) const { return marcas_[posicion]; }
    // The name of the row standing at `posicion`, or empty when none stands there.
    QByteArray FilaEn(int posicion) const { return enPosicion_[posicion]; }
    // True when no row with text stands at `posicion` (a row written there is a new one).
    bool Libre(int posicion) const;
    // Where the row named `fila` stands now; -1 when it stands nowhere or is unknown.
    int PosicionDe(const QByteArray& fila) const;
    // Every value a line replayed so far gave, or found, at that cell of that row (before,
    // after, the base): another hand's value is one not among them.
    bool ValorConocido(const QByteArray& fila, int columna, const QByteArray& valor) const;
    // The same for the mark of a position.
    bool MarcaConocida(int posicion, qint32 marca) const;

    // Notices of the lines replayed: a value replaced that its line did not expect, a row
    // that found no place. Each names the line (computer and sequence) that caused it.
    struct TAviso {
        QByteArray equipo;
        qint64 secuencia = 0;
        QString texto;
    };
    const QList<TAviso>& Avisos() const { return avisos_; }

  private:
    struct TFila {
        QList<QByteArray> celdas;
        int posicion = -1; // -1: it lost its position (a row begun where it stood emptied)
        int ultima = 0;    // the position it last had
    };
    QByteArray nombre(const QByteArray& fila) const;
    bool filaVacia(const TFila& f) const;
    bool vacia(int posicion) const;
    // A position for a row begun or brought back at `p`: p when it is free, else the nearest
    // empty one below, else above; -1 when there is none.
    int lugarPara(int p) const;
    void poner(const QByteArray& fila, int p);
    void intercambiar(int p, int q);
    void aviso(const TLineaDiario& l, const QString& texto);
    QString ejercicio(const QByteArray& fila) const;
    // A row of a base line, named by it, at its position or the nearest free one.
    void empezarFila(const TLineaDiario& l, int p, const QList<QByteArray>& celdas);
    void aplicarBase(const TLineaDiario& l);
    void aplicarCeldas(const TLineaDiario& l);
    void aplicarMarcas(const TLineaDiario& l);
    void aplicarMover(const TLineaDiario& l);
    void conocer(const QByteArray& fila, int columna, const QByteArray& valor);
    void conocerMarca(int posicion, qint32 marca);
    // A row another hand began that holds what a row here holds already (the same file recorded
    // before its own line arrived): that row.
    QByteArray igualA(const QList<QByteArray>& celdas) const;

    int filas_;
    int columnas_;
    int lineas_ = 0;
    QList<QByteArray> enPosicion_;
    QList<qint32> marcas_;
    QHash<QByteArray, TFila> porNombre_;
    QHash<QByteArray, QByteArray> alias_; // a later base's row names: the rows they matched
    QByteArray base_;                     // "<computer>:<sequence>" of the base
    QList<QList<QByteArray>> celdasBase_;
    QList<qint32> marcasBase_;
    QHash<QByteArray, QList<QList<QByteArray>>> conocidos_; // by row, by column: values seen
    QHash<int, QList<qint32>> marcasConocidas_;
    QList<TAviso> avisos_;
};

// A routine file's rows as Windows-1252 bytes, read as the sheet reads it (an unreadable mark
// gives 0); `marcas` receives the marks.
QList<QList<QByteArray>> CeldasDeArchivo(const QByteArray& bytes, int filas, int columnas,
                                         QList<qint32>* marcas);
