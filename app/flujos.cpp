// Workflows: repeat a past day today, import a routine file, and sharing.
#include "app/main_form.h"

#include "app/adaptadores_hoja.h"
#include "app/controles.h"
#include "app/interaccion.h"
#include "general/general.h"
#include "storage/respaldo.h"
#include "storage/sesion.h"

#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

void TMain::importar_a_hoyClick() {
    if (!ConfirmarEditor()) return;
    comprobarUsuarioElegido();
    const QString source = sesion_->Rutina().ruta;
    fijarDia(hoy());
    UsuarioDateChange();
    cargarEnRutinaActual(source);
}

void TMain::btnImportarClick() {
    if (!ConfirmarEditor()) return;
#ifdef Q_OS_WIN
    const QString carpeta = QStringLiteral("C:\\");
#else
    // Routines and the copies in "respaldos" live in the data folder.
    const QString carpeta = carpeta_principal;
#endif
    const QString file = Interaccion().elegirArchivo(
        carpeta, QStringLiteral("KORVAL files (*.kvr)"), QStringLiteral("*.kvr"));
    if (!file.isEmpty()) ImportarArchivos(file);
}

void TMain::ImportarArchivos(const QString& file) {
    if (!ConfirmarEditor()) return;
    comprobarUsuarioElegido();
    cargarEnRutinaActual(file);
}

void TMain::cargarEnRutinaActual(const QString& origen) {
    // The new content is read whole first: when it cannot be, nothing changes.
    // A file the user picked: read as it is, wherever it lies.
    TRutina nueva = TRutina::Vacia(RowCount(), ColumnCount());
    CargarTabla(origen, nueva.A, nueva.C, RowCount(), ColumnCount());
    comprobarUsuarioElegido();
    bool habiaAlgo = false;
    for (const QStringList& fila : sesion_->Rutina().A)
        for (const QString& celda : fila)
            habiaAlgo = habiaAlgo || !celda.isEmpty();
    // The routine about to be replaced is copied first, so it can be brought back.
    QString copia;
    if (!sesion_->Reemplazar(nueva.A, nueva.C, &copia)) return;
    if (habiaAlgo && !copia.isEmpty())
        Interaccion().aviso(
            QStringLiteral("La rutina que había se guardó en %1; Ctrl+Z la recupera")
                .arg(QDir(carpeta_principal).relativeFilePath(copia)));
}

void TMain::btnCompartirClick() {
    if (!ConfirmarEditor()) return;
    if (!estaArchivo(sesion_->Rutina().ruta)) {
        Interaccion().aviso(QStringLiteral("Rutina vacia"));
        return;
    }
    QGuiApplication::clipboard()->setText(
        ResumenRutina(sesion_->Rutina().dia, sesion_->Rutina().usuario, A()));
    Interaccion().aviso(QStringLiteral("Rutina copiada al portapapeles"));
}
