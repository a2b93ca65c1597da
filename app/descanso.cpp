// The rest timer: started from a cell such as "90s", counted on a clock that does not jump, shown
// on a panel over the window or as a small countdown in the bottom bar while the user logs, and
// told at its end when the user asked for it.
#include "app/main_form.h"

#include "app/adaptadores_hoja.h"
#include "app/avisos_escritorio.h"
#include "app/controles.h"
#include "app/interaccion.h"
#include "general/general.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <cmath>

// The small countdown's text: minutes and seconds, hours when there are any.
static QString textoCorto(qint32 segundos) {
    const qint32 s = std::max(0, segundos);
    const QChar cero(u'0');
    if (s < 3600) return QStringLiteral("Descanso %1:%2").arg(s / 60).arg(s % 60, 2, 10, cero);
    return QStringLiteral("Descanso %1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, cero)
        .arg(s % 60, 2, 10, cero);
}

void TMain::Image6Click() {
    if (!ConfirmarEditor()) return;
    const int fila = Rutina->Row();
    const int columna = Rutina->Col();
    if (fila == -1 || columna == -1) return;
    QString text;
    RutinaGetValue(columna, fila, text);
    if (text.isEmpty()) return;
    if (text.back() != u'S' && text.back() != u's') return;
    const QString rest = mid(text, 1, int(text.size()) - 1);
    qint32 n = -1;
    if (!LeerEntero32(rest, n)) n = -1;
    if (n >= 36000 || n <= 0) return;
    timerActual = n;
    // The end is fixed on a clock that does not jump; late ticks cannot stretch the rest.
    finCuentaMs_ = Interaccion().relojMs() + qint64(n) * 1000;
    ponerTextosDescanso();
    // A rest started again while it counts in the bottom bar stays there: the user is logging.
    if (lblDescanso->isHidden()) {
        pnlTimer->setGeometry(0, 0, width(), height());
        mostrarPanelDescanso();
    }
    if (!Timer1->isActive()) Timer1->start();
}

void TMain::Timer1Timer() {
    const qint64 quedanMs = finCuentaMs_ - Interaccion().relojMs();
    timerActual = quedanMs > 0 ? qint32((quedanMs + 999) / 1000) : 0;
    ponerTextosDescanso();
    if (timerActual > 0) return;
    // The end first, then the alerts, none of which waits for the desktop.
    cerrartimerClick();
    if (btnAvisar->isChecked()) AvisarFinDeDescanso(this);
}

void TMain::cerrartimerClick() {
    Timer1->stop();
    if (!lblDescanso->isHidden()) {
        if (lblDescanso->hasFocus()) Rutina->setFocus();
        lblDescanso->hide();
        colocarLineaHistoria();
    }
    descubrir(pnlTimer);
}

void TMain::btnAvisarClick() {
    GuardarAvisarAlTerminar(btnAvisar->isChecked());
}

void TMain::btnSeguirClick() {
    if (!Timer1->isActive()) return;
    lblDescanso->show();
    ponerTextosDescanso();
    descubrir(pnlTimer);
}

void TMain::lblDescansoClick() {
    if (!Timer1->isActive() || lblDescanso->isHidden()) return;
    // The panel covers the sheet: what is being typed is stored first.
    if (!ConfirmarEditor()) return;
    lblDescanso->hide();
    colocarLineaHistoria();
    pnlTimer->setGeometry(0, 0, width(), height());
    mostrarPanelDescanso();
}

void TMain::AlternarDescanso() {
    if (NuevoUsuario->isVisible()) return;
    if (!Timer1->isActive()) {
        Image6Click();
        return;
    }
    if (pnlTimer->isVisible())
        btnSeguirClick();
    else
        lblDescansoClick();
}

void TMain::mostrarPanelDescanso() {
    if (!avisarLeido_) {
        avisarLeido_ = true;
        const QSignalBlocker bloqueo(btnAvisar);
        btnAvisar->setChecked(LeerAvisarAlTerminar());
    }
    colocarBotonesDescanso();
    cubrirCon(pnlTimer, cerrartimer);
}

void TMain::colocarBotonesDescanso() {
    // Side by side at the foot of the panel, below the count.
    const int lado = 50;
    const int y = pnlTimer->height() - lado - 8;
    const int medio = pnlTimer->width() / 2;
    btnAvisar->setGeometry(medio - 6 - lado, y, lado, lado);
    btnSeguir->setGeometry(medio + 6, y, lado, lado);
    btnAvisar->raise();
    btnSeguir->raise();
}

void TMain::ponerTextosDescanso() {
    lblTimer->setText(QString::number(timerActual));
    ajustarFuenteTimer();
    lblDescanso->setText(textoCorto(timerActual));
    if (!lblDescanso->isHidden()) colocarLineaHistoria();
}

void TMain::ajustarFuenteTimer() {
    // Five digits do not fit at full size: shrink the font rather than clip the count.
    QFont f = lblTimer->font();
    f.setPixelSize(100);
    const int ancho = QFontMetrics(f).horizontalAdvance(lblTimer->text());
    if (ancho > lblTimer->width() && ancho > 0)
        f.setPixelSize(std::max(1, int(std::floor(100.0 * lblTimer->width() / ancho))));
    lblTimer->setFont(f);
}

void TMain::fijarAltoBarra(int alto) {
    if (Botonera->height() == alto) return;
    Botonera->resize(Botonera->width(), alto);
    pnlMain->Realinear();
    AjusteComponentes();
}
