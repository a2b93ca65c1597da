// The history of the user shown, as the session builds it: the line with the last time and the
// best of the selected row's exercise, that cell's tooltip, and filling a row from the last time.
#include "app/main_form.h"

#include "app/adaptadores_hoja.h"
#include "app/controles.h"
#include "app/interaccion.h"
#include "general/general.h"
#include "storage/sesion.h"

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QFileInfo>
#include <QLabel>

void TMain::avisarFallidos(const QStringList& fallidos) {
    const QString mostrado = QFileInfo(sesion_->Rutina().ruta).fileName();
    QStringList nuevos;
    for (const QString& f : fallidos)
        if (!fallidosDichos_.contains(f) && !f.startsWith(mostrado + u':')) nuevos << f;
    fallidosDichos_ << fallidos;
    // Found while the history builds, behind what the user does: on the bar of notices.
    if (!nuevos.isEmpty())
        Interaccion().nota(BarraAvisos, QStringLiteral("El historial no incluye estos archivos: ") +
                                            nuevos.join(QStringLiteral("; ")));
}

QString TMain::lineaDeFila(int fila) const {
    const TRutina& r = sesion_->Rutina();
    if (fila < 0 || fila >= r.A.size()) return QString();
    const THistoria* h = sesion_->Historia(r.usuario);
    return h ? h->Linea(r.A[fila][0], r.dia) : QString();
}

void TMain::contarMarcas() {
    // A screen reader keeps what it was told of each cell: when a row's mark changes, each of
    // its cells tells its new description. Nothing to do with no screen reader listening.
    const TMarcas& C = sesion_->Rutina().C;
    if (!QAccessible::isActive()) {
        marcasDichas_ = C;
        return;
    }
    QAccessibleInterface* hoja = QAccessible::queryAccessibleInterface(Rutina);
    QAccessibleTableInterface* tabla = hoja ? hoja->tableInterface() : nullptr;
    for (int f = 0; tabla && f < C.size(); ++f) {
        if (f < marcasDichas_.size() && marcasDichas_[f] == C[f]) continue;
        for (int c = 0; c < ColumnCount(); ++c)
            if (QAccessibleInterface* celda = tabla->cellAt(f, c)) {
                QAccessibleEvent e(celda, QAccessible::DescriptionChanged);
                QAccessible::updateAccessibility(&e);
            }
    }
    marcasDichas_ = C;
}

void TMain::actualizarLineaHistoria() {
    if (!lblHistoria) return;
    lineaHistoria_ = lineaDeFila(Rutina->Row());
    // A screen reader hears the line with the sheet.
    Rutina->setAccessibleDescription(lineaHistoria_);
    colocarLineaHistoria();
}

void TMain::colocarLineaHistoria() {
    // The small rest countdown is placed first and never gives way: beside the pictures when
    // the bar has room, else in the lower row when the swatches are hidden, else in a strip that
    // the bar grows below the swatches. The history line takes what is left.
    const int derecha = 416;
    const int ancho = Botonera->width();
    int alLadoDesde = derecha;
    int abajoDesde = 4;
    bool tira = false;
    if (!lblDescanso->isHidden()) {
        // Wide enough for every count of the same number of digits, so it does not jitter.
        QString muestra = lblDescanso->text();
        for (QChar& c : muestra)
            if (c.isDigit()) c = u'0';
        const int necesita = lblDescanso->AnchoPara(muestra);
        QRect cuenta;
        if (ancho - derecha - 4 >= necesita) {
            cuenta = QRect(derecha, 1, necesita, 49);
            alLadoDesde = derecha + necesita + 4;
        } else if (c1->isHidden()) {
            cuenta = QRect(4, 51, necesita, 46);
            abajoDesde = 4 + necesita + 4;
        } else {
            tira = true;
            cuenta = QRect(4, kAltoBotonera + 3, necesita, kAltoTira - 3);
        }
        lblDescanso->setGeometry(cuenta);
        lblDescanso->raise();
    }
    fijarAltoBarra(tira ? kAltoBotonera + kAltoTira : kAltoBotonera);
    if (!lblHistoria) return;
    // Right of the pictures, or in the lower row when the swatches are hidden and it has more
    // room; shortened with "…" when it does not fit, the whole line then in its tooltip.
    if (lineaHistoria_.isEmpty()) {
        lblHistoria->setText(QString());
        lblHistoria->hide();
        return;
    }
    const int necesario = lblHistoria->fontMetrics().horizontalAdvance(lineaHistoria_) + 4;
    const int alLado = ancho - alLadoDesde - 4;
    QRect donde;
    if (alLado >= necesario || (!c1->isHidden() && alLado >= 40))
        donde = QRect(alLadoDesde, 1, alLado, 49);
    else if (c1->isHidden())
        donde = QRect(abajoDesde, 50, ancho - abajoDesde - 4, 47);
    if (donde.isEmpty() || donde.width() < 40) {
        lblHistoria->hide();
        return;
    }
    const QString texto =
        lblHistoria->fontMetrics().elidedText(lineaHistoria_, Qt::ElideRight, donde.width() - 4);
    lblHistoria->setText(texto);
    lblHistoria->setToolTip(texto == lineaHistoria_ ? QString() : lineaHistoria_);
    lblHistoria->setGeometry(donde);
    lblHistoria->show();
    lblHistoria->raise();
}

void TMain::rellenarFila() {
    const int fila = Rutina->Row();
    const TRutina& r = sesion_->Rutina();
    if (fila < 0) return;
    const QStringList celdas = r.A[fila];
    if (celdas[0].trimmed().isEmpty()) return;
    for (int j = 1; j < celdas.size(); ++j)
        if (!celdas[j].isEmpty()) return; // a row already filled in stays as it is
    const THistoria* h = sesion_->Historia(r.usuario);
    if (!h) return;
    const TFilaHistoria* ultima = h->UltimaVez(celdas[0], r.dia);
    if (!ultima) return;
    QStringList nuevas{ultima->series, ultima->repes};
    nuevas << ultima->pesos.mid(0, ColumnCount() - 3);
    sesion_->EscribirBloque(fila, 1, {nuevas});
}
