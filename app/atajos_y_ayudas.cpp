// Desktop manners: tooltips and accessible names, keyboard shortcuts, the clipboard, undo, Qt's
// own texts in Spanish, and the user selector's "+" and mouse wheel.
#include "app/main_form.h"

#include "app/adaptadores_hoja.h"
#include "app/barra_avisos.h"
#include "app/controles.h"
#include "app/interaccion.h"
#include "app/ventana_teclas.h"
#include "storage/marcas.h"
#include "storage/sesion.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QWheelEvent>

#include <utility>

using K = QKeySequence;

const QList<TTecla>& TablaDeTeclas() {
    // The window's keys, once: the shortcuts are made from here, the tooltips and the keys
    // window show them, the README lists them.
    static const QList<TTecla> tabla = [] {
        QList<TTecla> t{
            {{K(Qt::ALT | Qt::Key_Left)},
             "el día anterior",
             TAmbito::Ventana,
             &TMain::Image3Click,
             [](TMain& w) -> QWidget* { return w.Image3; }},
            {{K(Qt::ALT | Qt::Key_Right)},
             "el día siguiente",
             TAmbito::Ventana,
             &TMain::Image4Click,
             [](TMain& w) -> QWidget* { return w.Image4; }},
            {{K(Qt::ALT | Qt::Key_Home)}, "hoy", TAmbito::Ventana, &TMain::irAHoy},
            {{K(Qt::CTRL | Qt::SHIFT | Qt::Key_F)},
             "ir a la fecha",
             TAmbito::Ventana,
             &TMain::irAFecha},
            {{K(Qt::CTRL | Qt::Key_U)}, "ir al usuario", TAmbito::Ventana, &TMain::irAUsuario},
            {{K(Qt::CTRL | Qt::Key_N)},
             "un usuario nuevo",
             TAmbito::Ventana,
             &TMain::nuevoUsuarioConTecla},
            {{K(Qt::CTRL | Qt::Key_Down)},
             "bajar la fila",
             TAmbito::Ventana,
             &TMain::Image1Click,
             [](TMain& w) -> QWidget* { return w.Image1; }},
            {{K(Qt::CTRL | Qt::Key_Up)},
             "subir la fila",
             TAmbito::Ventana,
             &TMain::Image2Click,
             [](TMain& w) -> QWidget* { return w.Image2; }},
        };
        void (TMain::*marcas[])() = {&TMain::c1Click, &TMain::c2Click, &TMain::c3Click,
                                     &TMain::c4Click, &TMain::c5Click, &TMain::c6Click,
                                     &TMain::c7Click, &TMain::c8Click};
        for (int k = 0; k < 8; ++k)
            t.append({{K(Qt::CTRL | (Qt::Key_1 + k))},
                      QStringLiteral("marcar la fila: %1")
                          .arg(QString::fromUtf8(kMarcas[k].nombre).toLower()),
                      TAmbito::Ventana,
                      marcas[k],
                      [k](TMain& w) -> QWidget* {
                          TRectangulo* m[] = {w.c1, w.c2, w.c3, w.c4, w.c5, w.c6, w.c7, w.c8};
                          return m[k];
                      }});
        t << TTecla{{K(Qt::CTRL | Qt::Key_0)},
                    "mostrar u ocultar los colores",
                    TAmbito::Ventana,
                    &TMain::Image5Click,
                    [](TMain& w) -> QWidget* { return w.Image5; }}
          << TTecla{{K(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
                    "Repetir hoy (en un día pasado)",
                    TAmbito::Ventana,
                    &TMain::repetirHoyConTecla,
                    [](TMain& w) -> QWidget* { return w.importar_a_hoy; }}
          << TTecla{{K(Qt::CTRL | Qt::Key_O)},
                    "importar una rutina",
                    TAmbito::Ventana,
                    &TMain::btnImportarClick,
                    [](TMain& w) -> QWidget* { return w.btnImportar; }}
          << TTecla{{K(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
                    "compartir la rutina",
                    TAmbito::Ventana,
                    &TMain::btnCompartirClick,
                    [](TMain& w) -> QWidget* { return w.btnCompartir; }}
          << TTecla{{kDescanso},
                    "empezar el descanso en la celda elegida; mientras cuenta, su panel o la "
                    "cuenta pequeña",
                    TAmbito::Siempre,
                    &TMain::AlternarDescanso,
                    [](TMain& w) -> QWidget* { return w.Image6; }}
          << TTecla{{K(Qt::Key_Delete), K(Qt::Key_Backspace)},
                    "vaciar la celda",
                    TAmbito::Hoja,
                    &TMain::borrarCelda}
          << TTecla{{K(Qt::CTRL | Qt::Key_C)}, "copiar la celda", TAmbito::Hoja, nullptr}
          << TTecla{{K(QKeySequence::Paste)},
                    "pegar (los tabuladores llenan las celdas de la derecha, las líneas las "
                    "filas de abajo)",
                    TAmbito::Hoja,
                    &TMain::pegar}
          << TTecla{{K(QKeySequence::Undo)}, "deshacer", TAmbito::Hoja, &TMain::deshacer}
          << TTecla{{K(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)},
                    "rehacer",
                    TAmbito::Hoja,
                    &TMain::rehacer}
          << TTecla{{kRellenar},
                    "llenar la fila con la última vez",
                    TAmbito::Hoja,
                    &TMain::rellenarFila}
          << TTecla{{kProgreso},
                    "el progreso del ejercicio",
                    TAmbito::HojaYEditor,
                    &TMain::abrirProgreso}
          << TTecla{{kExportar},
                    "exportar el historial",
                    TAmbito::HojaYEditor,
                    &TMain::exportarHistorial}
          << TTecla{{kImportarHistorial},
                    "importar el historial de otro programa",
                    TAmbito::HojaYEditor,
                    &TMain::importarHistorial}
          << TTecla{{K(Qt::Key_Return), K(Qt::Key_Tab)},
                    "guardar lo escrito en la celda (Escape lo deja como estaba); en la hoja, Tab "
                    "va de celda en celda",
                    TAmbito::Hoja,
                    nullptr}
          << TTecla{{K(Qt::Key_Escape)},
                    "en la hoja, cerrar la barra de avisos",
                    TAmbito::Hoja,
                    nullptr, // the sheet's own key (escapeEnLaHoja)
                    [](TMain& w) -> QWidget* { return w.BarraAvisos; }}
          << TTecla{{K(Qt::CTRL | Qt::Key_Tab), K(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)},
                    "salir de la hoja al control siguiente, al anterior",
                    TAmbito::Ventana,
                    &TMain::controlSiguiente}
          << TTecla{{K(Qt::CTRL | Qt::Key_Q), K(Qt::CTRL | Qt::Key_W)},
                    "cerrar KORVAL",
                    TAmbito::Ventana,
                    &TMain::cerrarConTecla}
          << TTecla{
                 {K(Qt::Key_F1)}, "esta lista de teclas", TAmbito::Ventana, &TMain::mostrarTeclas};
        return t;
    }();
    return tabla;
}

QString TextoDeTeclas(const TTecla& t) {
    QStringList r;
    for (const QKeySequence& k : t.teclas)
        r << k.toString(QKeySequence::NativeText);
    return r.join(QStringLiteral(", "));
}

// The key of a control of the window, for its tooltip; empty when it has none.
static QString teclaDe(TMain& w, QWidget* control) {
    for (const TTecla& t : TablaDeTeclas())
        if (t.control && t.control(w) == control)
            return t.teclas.first().toString(QKeySequence::NativeText);
    return QString();
}

// The program's windows are frames for a screen reader, as main windows are (the import's
// preview is a dialog already): a plain top-level widget would be a "filler" of no kind.
static QAccessibleInterface* ventanaAccesible(const QString& clase, QObject* objeto) {
    static const QStringList ventanas{QStringLiteral("TMain"), QStringLiteral("TVentanaProgreso"),
                                      QStringLiteral("TVentanaTeclas")};
    auto* w = qobject_cast<QWidget*>(objeto);
    if (!w || !w->isWindow() || !ventanas.contains(clase)) return nullptr;
    return new QAccessibleWidget(w, QAccessible::Window);
}

void InstalarVentanasAccesibles() {
    static bool hecho = false;
    if (!std::exchange(hecho, true)) QAccessible::installFactory(ventanaAccesible);
}

void TMain::ponerAyudas() {
    auto ayuda = [this](QWidget* w, const QString& texto) {
        w->setAccessibleName(texto);
        const QString tecla = teclaDe(*this, w);
        w->setToolTip(tecla.isEmpty() ? texto : texto + QStringLiteral(" (%1)").arg(tecla));
    };
    const QString descanso = kDescanso.toString(QKeySequence::NativeText);
    ayuda(Image1, QStringLiteral("Bajar fila"));
    ayuda(Image2, QStringLiteral("Subir fila"));
    ayuda(Image3, QStringLiteral("Día anterior"));
    ayuda(Image4, QStringLiteral("Día siguiente"));
    ayuda(Image5, QStringLiteral("Colores"));
    ayuda(Image6, QStringLiteral("Descanso: elige una celda como 90s"));
    ayuda(btnAvisar, QStringLiteral("Avisar al terminar"));
    btnAvisar->setToolTip(QStringLiteral("Avisar al terminar (%1: el panel o la cuenta pequeña)\n"
                                         "Con sonido y, si la ventana no está delante, un aviso "
                                         "del escritorio")
                              .arg(descanso));
    ayuda(btnSeguir, QStringLiteral("Seguir escribiendo"));
    btnSeguir->setToolTip(
        QStringLiteral("Seguir escribiendo (%1)\nLa cuenta sigue en la barra de abajo")
            .arg(descanso));
    ayuda(lblDescanso, QStringLiteral("Mostrar el descanso"));
    lblDescanso->setToolTip(QStringLiteral("Mostrar el descanso (%1)").arg(descanso));
    ayuda(btnImportar, QStringLiteral("Importar rutina"));
    ayuda(btnCompartir, QStringLiteral("Compartir"));
    ayuda(importar_a_hoy, QStringLiteral("Repetir hoy"));
    TRectangulo* muestras[] = {c1, c2, c3, c4, c5, c6, c7, c8};
    for (int k = 0; k < 8; ++k)
        ayuda(muestras[k], QString::fromUtf8(kMarcas[k].nombre));
    // The controls whose text is a single letter or none, named for a screen reader.
    Usuario->setAccessibleName(QStringLiteral("Usuario"));
    SelecteDate->setAccessibleName(QStringLiteral("Fecha"));
    Nuevo_Usuario->setBuddy(txtUsuarioNuevo);
    txtUsuarioNuevo->setAccessibleName(QStringLiteral("Nuevo usuario"));
    X->setAccessibleName(QStringLiteral("Cancelar"));
    OK->setAccessibleName(QStringLiteral("Añadir el usuario"));
    cerrartimer->setAccessibleName(QStringLiteral("Cerrar el descanso"));
    lblTimer->setAccessibleName(QStringLiteral("Segundos de descanso"));
    // The bar of notices is named by itself; its tooltip ends with how it closes.
    BarraAvisos->FijarAyuda(
        QStringLiteral("Un clic o %1 en la hoja los cierra").arg(teclaDe(*this, BarraAvisos)));
}

void TMain::crearAtajos() {
    for (const TTecla& t : TablaDeTeclas()) {
        if (!t.manejador) continue; // a key of the sheet or its editor themselves
        // On the sheet's panel the window's keys, but not while a panel covers it: the disabled
        // panel takes none. On the sheet with no editor open (an editor keeps its own Delete,
        // Ctrl+V and Ctrl+Z), or in an editor too, which they commit first. On the window
        // itself the rest timer's key, which switches its panel.
        QWidget* dueno = t.ambito == TAmbito::Ventana   ? static_cast<QWidget*>(pnlMain)
                         : t.ambito == TAmbito::Siempre ? static_cast<QWidget*>(this)
                                                        : static_cast<QWidget*>(Rutina);
        const Qt::ShortcutContext contexto = t.ambito == TAmbito::Hoja ? Qt::WidgetShortcut
                                             : t.ambito == TAmbito::HojaYEditor
                                                 ? Qt::WidgetWithChildrenShortcut
                                                 : Qt::WindowShortcut;
        auto* a = new QAction(dueno);
        a->setShortcuts(t.teclas);
        a->setShortcutContext(contexto);
        const auto manejador = t.manejador;
        // Ctrl+Shift+Tab goes back: the one entry names both ways.
        if (manejador == &TMain::controlSiguiente) {
            auto* atras = new QAction(dueno);
            // Shift turns Tab into Backtab on some platforms: both.
            atras->setShortcuts({t.teclas[1], K(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab)});
            atras->setShortcutContext(contexto);
            connect(atras, &QAction::triggered, this,
                    [this] { Protegido([&] { controlAnterior(); }); });
            dueno->addAction(atras);
            a->setShortcuts({t.teclas.first()});
        }
        connect(a, &QAction::triggered, this,
                [this, manejador] { Protegido([&] { (this->*manejador)(); }); });
        dueno->addAction(a);
        if (manejador == &TMain::abrirProgreso) accionProgreso_ = a;
        if (manejador == &TMain::exportarHistorial) accionExportar_ = a;
        if (manejador == &TMain::importarHistorial) accionImportarHistorial_ = a;
    }
    accionExportar_->setText(QStringLiteral("Exportar historial…"));
    accionImportarHistorial_->setText(QStringLiteral("Importar historial…"));
    connect(Rutina, &TVistaRutina::escapeEnLaHoja, this,
            [this] { Protegido([&] { cerrarAvisos(); }); });
    Rutina->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Rutina, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Protegido([&] { alMenuHoja(pos); }); });
}

void TMain::repetirHoyConTecla() {
    // As its picture: only for a past day.
    if (importar_a_hoy->isHidden()) return;
    importar_a_hoyClick();
}

void TMain::irAUsuario() {
    // What is being typed is stored, or its refusal told, before the keyboard leaves the sheet.
    if (!ConfirmarEditor()) return;
    Usuario->setFocus(Qt::ShortcutFocusReason);
}

void TMain::irAFecha() {
    if (!ConfirmarEditor()) return;
    SelecteDate->setFocus(Qt::ShortcutFocusReason);
}

void TMain::nuevoUsuarioConTecla() {
    if (!ConfirmarEditor()) return;
    MostrarNuevoUsuario();
}

void TMain::cerrarConTecla() {
    close();
}

void TMain::controlSiguiente() {
    saltarControl(true);
}

void TMain::controlAnterior() {
    saltarControl(false);
}

void TMain::saltarControl(bool adelante) {
    // Out of the sheet (its editor committed first), or on from any other control: the next
    // one of the window's order that takes the keyboard by Tab.
    if (!ConfirmarEditor()) return;
    QWidget* desde = QApplication::focusWidget();
    if (!desde || desde == Rutina || Rutina->isAncestorOf(desde)) desde = Rutina;
    QWidget* w = desde;
    do {
        w = adelante ? w->nextInFocusChain() : w->previousInFocusChain();
        const bool dentroDeLaHoja = w != Rutina && Rutina->isAncestorOf(w);
        if (!dentroDeLaHoja && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(this) &&
            w->isEnabled() && isAncestorOf(w))
            break;
    } while (w != desde);
    w->setFocus(adelante ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

TVentanaTeclas* TMain::VentanaTeclas() const {
    return ventanaTeclas_.data();
}

void TMain::mostrarTeclas() {
    if (!ventanaTeclas_) ventanaTeclas_ = new TVentanaTeclas(this);
    ventanaTeclas_->show();
    ventanaTeclas_->raise();
    ventanaTeclas_->activateWindow();
}

void TMain::instalarEspanol() {
    InstalarTraduccion();
    // Month and day names of the calendar; the field keeps its numeric format.
    SelecteDate->setLocale(QLocale(QLocale::Spanish, QLocale::Spain));
}

void TMain::irAHoy() {
    if (!ConfirmarEditor()) return;
    fijarDia(hoy());
}

void TMain::cerrarAvisos() {
    BarraAvisos->Cerrar();
}

void TMain::borrarCelda() {
    const int fila = Rutina->Row();
    const int columna = Rutina->Col();
    if (fila < 0 || columna < 0 || A()[fila][columna].isEmpty()) return;
    sesion_->Escribir(fila, columna, QString());
}

void TMain::pegar() {
    const int fila = Rutina->Row();
    const int columna = Rutina->Col();
    if (fila < 0 || columna < 0) return;
    sesion_->EscribirBloque(fila, columna, FilasDePegado(QGuiApplication::clipboard()->text()));
}

void TMain::deshacer() {
    sesion_->Deshacer();
}

void TMain::rehacer() {
    sesion_->Rehacer();
}

void TMain::alElegirUsuario(int indice) {
    // Choosing "+" again, once its panel was closed, opens it again: the change handler sees
    // only changes.
    if (Usuario->itemText(indice) != QLatin1String("+") || !NuevoUsuario->isHidden()) return;
    if (!ConfirmarEditor()) return;
    MostrarNuevoUsuario();
}

bool TMain::ruedaSinFoco(QObject* objeto, QEvent* e) const {
    // The wheel over the selector or the date field changes them only when they have the focus:
    // scrolling past them must not change the user or the day.
    return e->type() == QEvent::Wheel && (objeto == Usuario || objeto == SelecteDate) &&
           !static_cast<QWidget*>(objeto)->hasFocus();
}
