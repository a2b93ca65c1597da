// Users and days: the selector, the new-user panel, the title line and reloading.
#include "app/main_form.h"

#include "app/adaptadores_hoja.h"
#include "app/controles.h"
#include "app/interaccion.h"
#include "general/errores.h"
#include "general/general.h"
#include "storage/guardado_diario.h"
#include "storage/lista_usuarios.h"
#include "storage/sesion.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QTextCharFormat>
#include <QTimer>

QString TMain::ArchivoActual() {
    const QDate dia = SelecteDate->date();
    const QString usuario = Usuario->currentIndex() >= 0 ? Usuario->currentText() : QString();
    lblTitulo->setText(DameDiaDeLaSemana(dia) + QStringLiteral(" para ") + usuario);
    if (Usuario->currentIndex() < 0) return QString();
    return TSesion::NombreDeArchivo(usuario, dia);
}

QStringList TMain::leerUsuarios() {
    const TListaUsuarios lista = sesion_->LeerUsuarios();
    // A name that cannot be part of a file name (edited in by hand) is not offered: its routines
    // would be written elsewhere, or not at all. The list itself is left as it is.
    for (const auto& [nombre, motivo] : lista.rechazados) {
        if (rechazadosDichos_.contains(nombre)) continue;
        rechazadosDichos_ << nombre;
        Interaccion().error(TextoDeError(
            QStringLiteral("El usuario «%1» de la lista no se muestra: %2").arg(nombre, motivo)));
    }
    return lista.nombres + QStringList{QStringLiteral("+")};
}

void TMain::CargarUsuarios() {
    ultimoUsuario_ = -1;
    Usuario->clear();
    const QStringList lineas = leerUsuarios();
    {
        // Filling an empty combo box selects item 0 by itself; the fill must report nothing.
        const QSignalBlocker bloqueo(Usuario);
        Usuario->addItems(lineas);
        Usuario->setCurrentIndex(-1);
    }
    Usuario->setCurrentIndex(0);
    if (Usuario->count() >= 2)
        OcultarNuevoUsuario();
    else
        MostrarNuevoUsuario();
}

void TMain::MostrarNuevoUsuario() {
    NuevoUsuario->move(0, 0);
    cubrirCon(NuevoUsuario, txtUsuarioNuevo);
    // The box keeps the last name: selected, typing replaces it and Enter still takes it.
    txtUsuarioNuevo->selectAll();
}

void TMain::OcultarNuevoUsuario() {
    descubrir(NuevoUsuario);
}

void TMain::OKClick() {
    const QString nombre = txtUsuarioNuevo->text();
    const QString motivo = MotivoNombreNuevo(nombre, carpeta_principal);
    if (!motivo.isEmpty()) throw ErrorKorval(motivo);
    // A user already in the list is shown, not added a second time.
    for (int i = 0; i < Usuario->count(); ++i) {
        if (Usuario->itemText(i) != nombre) continue;
        OcultarNuevoUsuario();
        Usuario->setCurrentIndex(i);
        return;
    }
    anadirUsuario(nombre);
}

void TMain::anadirUsuario(const QString& nombre) {
    QString copia;
    TDiario* diario = sesion_->Diario();
    try {
        // With the journals the lock is asked once: held by another program, the name waits
        // in its panel and goes in by itself once the lock frees.
        if (diario)
            AnexarUsuarioConDiario(carpeta_principal, nombre, 0, *diario, Interaccion().ahora(),
                                   &copia);
        else
            AnexarUsuario(PathCompleto(kArchivoUsuarios), nombre, kEsperaCerrojoVentanaMs, &copia,
                          Interaccion().ahora());
    } catch (const ErrorCerrojoOcupado&) {
        if (!diario) throw;
        if (!reintentoUsuario_) {
            reintentoUsuario_ = new QTimer(this);
            reintentoUsuario_->setInterval(TSesion::kReintentoMs);
            connect(reintentoUsuario_, &QTimer::timeout, this,
                    [this] { Protegido([&] { reintentarUsuario(); }); });
        }
        if (!reintentoUsuario_->isActive()) {
            usuarioEnEspera_ = nombre;
            esperaUsuarioDesde_.start();
            reintentoUsuario_->start();
        }
        return;
    }
    OcultarNuevoUsuario();
    CargarUsuarios();
    if (!copia.isEmpty())
        Interaccion().aviso(
            QStringLiteral("La lista de usuarios tenía texto que no se puede conservar al "
                           "añadir un nombre; la lista tal como estaba está en %1")
                .arg(QDir(carpeta_principal).relativeFilePath(copia)));
}

void TMain::reintentarUsuario() {
    if (NuevoUsuario->isHidden() || txtUsuarioNuevo->text() != usuarioEnEspera_) {
        // Given up (X, Escape) or another name typed meanwhile: that one waits for its OK.
        reintentoUsuario_->stop();
        return;
    }
    try {
        anadirUsuarioYa();
    } catch (const ErrorCerrojoOcupado&) {
        if (esperaUsuarioDesde_.elapsed() < TSesion::kEsperaMaximaMs) return;
        reintentoUsuario_->stop();
        throw;
    } catch (...) {
        reintentoUsuario_->stop();
        throw;
    }
}

void TMain::anadirUsuarioYa() {
    QString copia;
    AnexarUsuarioConDiario(carpeta_principal, usuarioEnEspera_, 0, *sesion_->Diario(),
                           Interaccion().ahora(), &copia);
    reintentoUsuario_->stop();
    OcultarNuevoUsuario();
    CargarUsuarios();
}

void TMain::XClick() {
    OcultarNuevoUsuario();
    // Back to the user shown before "+", so the next edit lands in that user's routine.
    if (ultimoUsuario_ >= 0 && ultimoUsuario_ < Usuario->count() &&
        Usuario->itemText(ultimoUsuario_) != QLatin1String("+"))
        Usuario->setCurrentIndex(ultimoUsuario_);
}

void TMain::UsuarioDateChange() {
    const int i = Usuario->currentIndex();
    if (Usuario->count() == 0 || i < 0 || Usuario->itemText(i) == QLatin1String("+")) {
        MostrarNuevoUsuario();
    } else {
        ultimoUsuario_ = i;
        try {
            const TBracket bracket(modelo_);
            const QString name = ArchivoActual();
            CargarArchivo(name);
        } catch (...) {
            // The controls still follow the day that is now shown.
            actualizarRepetirHoy();
            nombrarHoja();
            throw;
        }
    }
    actualizarRepetirHoy();
    nombrarHoja();
}

void TMain::actualizarRepetirHoy() {
    importar_a_hoy->setVisible(SelecteDate->date() < hoy());
    lbl_copiar_a_hoy->setVisible(!importar_a_hoy->isHidden());
}

void TMain::nombrarHoja() {
    const QDate dia = SelecteDate->date();
    const QLocale es(QLocale::Spanish, QLocale::Spain);
    const QString usuario = sesion_->Rutina().usuario;
    Rutina->setAccessibleName(usuario.isEmpty()
                                  ? QStringLiteral("Rutina")
                                  : QStringLiteral("Rutina de %1, %2 %3")
                                        .arg(usuario, es.dayName(dia.dayOfWeek()),
                                             dia.toString(QStringLiteral("dd/MM/yyyy"))));
}

void TMain::Image3Click() {
    if (!ConfirmarEditor()) return;
    fijarDia(SelecteDate->date().addDays(-1));
}

void TMain::Image4Click() {
    if (!ConfirmarEditor()) return;
    fijarDia(SelecteDate->date().addDays(1));
}

void TMain::marcarDiasConRutina(int anio, int mes) {
    QCalendarWidget* calendario = SelecteDate->calendarWidget();
    if (!calendario) return;
    // Every day the month's page shows, the neighbours' days at its edges too: one stat each.
    calendario->setDateTextFormat(QDate(), QTextCharFormat());
    const QString usuario = sesion_->Rutina().usuario;
    if (usuario.isEmpty()) return;
    QTextCharFormat negrita;
    negrita.setFontWeight(QFont::Bold);
    const QDate primero(anio, mes, 1);
    for (QDate d = primero.addDays(-7); d <= primero.addDays(43); d = d.addDays(1))
        if (estaArchivo(CombinePath(carpeta_principal, TSesion::NombreDeArchivo(usuario, d))))
            calendario->setDateTextFormat(d, negrita);
}

void TMain::antesDelCalendario() {
    // The calendar is made when it first opens, never before the first paint; its days are
    // looked at again at each opening, when routines may have come or gone.
    QCalendarWidget* calendario = SelecteDate->calendarWidget();
    if (!calendario) return;
    if (!calendario->property("korvalMarcas").toBool()) {
        calendario->setProperty("korvalMarcas", true);
        connect(calendario, &QCalendarWidget::currentPageChanged, this,
                [this](int anio, int mes) { Protegido([&] { marcarDiasConRutina(anio, mes); }); });
    }
    marcarDiasConRutina(SelecteDate->date().year(), SelecteDate->date().month());
}
