// The one window of the program and all of its handlers.
#pragma once

#include "storage/rutina.h"

#include <QDate>
#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <QKeySequence>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QTimer;
class TBarraAvisos;
class TDelegadoRutina;
class TImagen;
class TModeloRutina;
class TPanel;
class TSesion;
class TSinRepetidos;
class TBotonImagen;
class TBotonTexto;
class TRectangulo;
class TFondo;
class TVistaRutina;

// The shortcut that fills a row from the last time, named in the exercise cell's tooltip.
inline const QKeySequence kRellenar(Qt::CTRL | Qt::SHIFT | Qt::Key_L);
// The progress window of the row's exercise, and the CSV export, named in the sheet's menu.
inline const QKeySequence kProgreso(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
inline const QKeySequence kExportar(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
inline const QKeySequence kImportarHistorial(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
// The rest countdown: started from the selected cell, or switched between the panel and the
// small countdown of the bottom bar.
inline const QKeySequence kDescanso(Qt::CTRL | Qt::SHIFT | Qt::Key_T);

// The bottom bar's height, and the strip it grows for the small rest countdown when it has no
// room for it beside the pictures (below the swatches, whose last three rows the bar clips).
inline constexpr int kAltoBotonera = 97;
inline constexpr int kAltoTira = 26;

class TMain;
class TVentanaTeclas;

// Where a key acts: on the window but not under a panel; on the sheet with no editor open; on
// the sheet and in its editor; on the window always (the rest timer's, which switches its panel).
enum class TAmbito { Ventana, Hoja, HojaYEditor, Siempre };

// A key of the window: its sequences, what it does (as the keys window says it), where it acts,
// its handler (none for a key the sheet or its editor handle themselves) and the control it
// stands for, whose tooltip names it.
struct TTecla {
    QList<QKeySequence> teclas;
    QString que;
    TAmbito ambito;
    void (TMain::*manejador)() = nullptr;
    std::function<QWidget*(TMain&)> control = {};
};
// Every key of the window, once, in the order the keys window lists them.
const QList<TTecla>& TablaDeTeclas();
// A key's sequences as the desktop writes them ("Ctrl+Q, Ctrl+W").
QString TextoDeTeclas(const TTecla& t);

class TMain : public QWidget {
    Q_OBJECT
  public:
    // Builds the window and runs the creation work; throws ErrorKorval when the data folder
    // cannot be prepared.
    TMain();
    ~TMain() override;

    // Widgets, under their layout names.
    TPanel* NuevoUsuario;
    QPushButton* X;
    QPushButton* OK;
    QLineEdit* txtUsuarioNuevo;
    QLabel* Nuevo_Usuario;
    TPanel* pnlMain;
    TPanel* Botonera;
    TFondo* Rectangle1;
    TImagen* Image1;
    TImagen* btnCompartir;
    TImagen* Image2;
    TImagen* importar_a_hoy;
    QLabel* lbl_copiar_a_hoy;
    TImagen* Image5;
    TRectangulo* c1;
    TRectangulo* c2;
    TRectangulo* c3;
    TRectangulo* c4;
    TRectangulo* c5;
    TRectangulo* c6;
    TRectangulo* c7;
    TRectangulo* c8;
    TImagen* btnImportar;
    TImagen* Image6;
    TVistaRutina* Rutina;
    TPanel* pnlBotoneraDeArriba;
    TFondo* Rectangle2;
    TImagen* Image3;
    QComboBox* Usuario;
    QDateEdit* SelecteDate;
    TImagen* Image4;
    QLabel* lblTitulo;
    TPanel* pnlTimer;
    TFondo* Rectangle3;
    QPushButton* cerrartimer;
    QLabel* lblTimer;
    // On the rest panel: "Avisar al terminar" (checkable) and "Seguir escribiendo".
    TBotonImagen* btnAvisar;
    TBotonImagen* btnSeguir;
    // The small countdown in the bottom bar, while the rest runs behind the sheet.
    TBotonTexto* lblDescanso;
    // Notices of background work, above the bottom bar while there are any.
    TBarraAvisos* BarraAvisos;
    QTimer* Timer1;

    // Seconds left in the rest countdown.
    qint32 timerActual = 0;
    // The routine on the sheet: its cells and its marks.
    const TTabla& A() const;
    const TMarcas& C() const;

    int RowCount() const;
    int ColumnCount() const;
    TModeloRutina* Modelo() const { return modelo_; }
    // The routine shown and all that follows it; made when the data folder is known.
    TSesion* Sesion() const { return sesion_; }

    // Start-up and layout.
    void FormCreate();
    void FormShow();
    void FormResize();
    void FormPaint();
    void AjusteComponentes();

    // Files.
    void CargarArchivo(const QString& arch);
    QString DameArchivo(const QString& arch);
    QString ArchivoActual();

    // The sheet.
    void RutinaGetValue(int ACol, int ARow, QString& Value) const;
    bool RutinaSetValue(int ACol, int ARow, const QString& Value);
    void RutinaDrawColumnCell(QPainter* Canvas, const QRectF& Bounds, int Row) const;
    // Commits an open cell editor into its own routine before an action changes or reads the
    // sheet; false (reported) when its text is refused, and then the action must not run.
    bool ConfirmarEditor();
    // Before the program ends without the user asking (TERM, the session ending): a storable
    // text in an open editor is kept, a refused one dropped without a box.
    void ConfirmarEnSilencio();
    // A close the user did not ask for: the editor as above, then the window closes.
    void CerrarPorSistema();
    // Exchanges two rows, saved at once; false when it could not be made.
    bool intercambiar_filas(int f1, int f2);
    void Image1Click();
    void Image2Click();
    void Image5Click();
    void SetearColor(qint32 c);
    void c1Click() { SetearColor(ColorDe(c1)); }
    void c2Click() { SetearColor(ColorDe(c2)); }
    void c3Click() { SetearColor(ColorDe(c3)); }
    void c4Click() { SetearColor(ColorDe(c4)); }
    void c5Click() { SetearColor(ColorDe(c5)); }
    void c6Click() { SetearColor(ColorDe(c6)); }
    void c7Click() { SetearColor(ColorDe(c7)); }
    void c8Click() { SetearColor(ColorDe(c8)); }

    // Users and days.
    void CargarUsuarios();
    void MostrarNuevoUsuario();
    void OcultarNuevoUsuario();
    void OKClick();
    void XClick();
    void UsuarioDateChange();
    void Image3Click();
    void Image4Click();

    // Workflows.
    void importar_a_hoyClick();
    void btnImportarClick();
    void ImportarArchivos(const QString& file);
    void Image6Click();
    void Timer1Timer();
    void cerrartimerClick();
    void btnAvisarClick();
    void btnSeguirClick();
    void lblDescansoClick();
    // Ctrl+Shift+T: the panel or the small countdown while a rest runs; else starts one.
    void AlternarDescanso();

    // Keys of the window beyond the pictures'.
    void repetirHoyConTecla();
    void irAUsuario();
    void irAFecha();
    void nuevoUsuarioConTecla();
    void cerrarConTecla();
    // Ctrl+Tab and Ctrl+Shift+Tab: out of the sheet (whose Tab moves between cells) to the
    // next or previous control.
    void controlSiguiente();
    void controlAnterior();
    // F1: the window that lists the keys.
    void mostrarTeclas();
    TVentanaTeclas* VentanaTeclas() const;
    void irAHoy();
    // Escape on the sheet: the bar of notices closes.
    void cerrarAvisos();
    void borrarCelda();
    void pegar();
    void deshacer();
    void rehacer();
    void rellenarFila();
    void abrirProgreso();
    void exportarHistorial();
    void importarHistorial();
    void btnCompartirClick();

  protected:
    bool eventFilter(QObject* objeto, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

  private:
    void construirVentana();
    void construirBotonera();
    void construirBarraSuperior();
    void construirTimer();
    void conectar();
    void comprobarUsuarioElegido() const;
    void fijarDia(const QDate& dia);
    QDate hoy() const;
    // "Repetir hoy" shows for a past day.
    void actualizarRepetirHoy();
    // The sheet's name for a screen reader: whose routine, which day.
    void nombrarHoja();
    void cargarEnRutinaActual(const QString& origen);
    void crearSesion();
    void terminarEspera();
    // A new user: added at once, or waiting in its panel while another program holds the folder.
    void anadirUsuario(const QString& nombre);
    void reintentarUsuario();
    void anadirUsuarioYa();
    void ajustarFuenteTimer();
    // The rest panel over the window, sized to it, with its controls; the alert choice is read
    // the first time.
    void mostrarPanelDescanso();
    void colocarBotonesDescanso();
    void ponerTextosDescanso();
    // The bottom bar's height: a strip below the swatches holds the small countdown when the
    // bar has no room for it beside the pictures.
    void fijarAltoBarra(int alto);
    // The bar of notices showed, closed or grew: the sheet makes room for it or takes its room
    // back, its current cell kept in view.
    void alCambiarAvisos();
    // A panel that covers the window owns the keyboard; the sheet and selectors get none.
    void cubrirCon(QWidget* panel, QWidget* foco);
    void descubrir(QWidget* panel);
    void alCambiarUsuario();
    void alCambiarDia(const QDate& dia);
    // The date picker's calendar shows in bold the days the user shown has a routine.
    void antesDelCalendario();
    void marcarDiasConRutina(int anio, int mes);
    // Work that the first paint does not need waits for it.
    void trasPrimerPintado();
    // Tooltips, shortcuts, Qt's Spanish texts; the handlers of the keys on the sheet.
    void ponerAyudas();
    void crearAtajos();
    void instalarEspanol();
    void saltarControl(bool adelante);
    void alElegirUsuario(int indice);
    bool ruedaSinFoco(QObject* objeto, QEvent* e) const;
    // The history of the user shown (the session's), in the line of the bottom bar and the
    // exercise cell's tooltip.
    void actualizarLineaHistoria();
    // The marks' descriptions told again to a screen reader where a row's mark changed.
    void contarMarcas();
    void colocarLineaHistoria();
    QString lineaDeFila(int fila) const;
    // Files of the history it could not read: each named once in a notice, except the routine
    // on the sheet, already reported when it was loaded.
    void avisarFallidos(const QStringList& fallidos);
    // The sheet's context menu: the progress of the row's exercise, the export, the import.
    void alMenuHoja(const QPoint& pos);
    // The open progress windows of a user follow that user's history.
    void actualizarProgresos(const QString& usuario);
    // Files changed by other programs: the session follows the routine shown; the selector
    // follows the user list.
    void armarVigia();
    void recargarUsuarios();
    QStringList leerUsuarios();
    static qint32 ColorDe(const TRectangulo* muestra);

    TModeloRutina* modelo_ = nullptr;
    TDelegadoRutina* delegado_ = nullptr;
    bool mostrado_ = false;
    QDate ultimoDia_;             // the last day the change handler saw
    int ultimoUsuario_ = -1;      // the user selected before "+" was chosen
    int usuarioVisto_ = -1;       // the selector's index the change handler saw last
    QPointer<QWidget> focoAntes_; // where the keyboard was before a panel covered the window
    bool cierreDelSistema_ = false;
    TSesion* sesion_ = nullptr;
    QTimer* reintentoUsuario_ = nullptr;
    QString usuarioEnEspera_;
    QElapsedTimer esperaUsuarioDesde_;
    QStringList fallidosDichos_; // files the history could not read, told once
    QString lineaHistoria_;      // the whole line of the selected row's exercise
    QLabel* lblHistoria = nullptr;
    QAction* accionProgreso_ = nullptr; // in the sheet's menu, with their shortcuts
    QAction* accionExportar_ = nullptr;
    QAction* accionImportarHistorial_ = nullptr;
    QString carpetaImportacion_;   // where the last history import of this run was picked
    QStringList ausentesDichos_;   // users gone from the list, each told once
    QStringList rechazadosDichos_; // names of the list that cannot be users, told once
    qint64 finCuentaMs_ = 0;       // when the running countdown ends, on the monotonic clock
    bool avisarLeido_ = false;     // the alert choice is read when the rest panel first shows
    QPointer<TVentanaTeclas> ventanaTeclas_;  // the keys window, once F1 opened it
    TMarcas marcasDichas_;                    // the marks a screen reader was last told of
    std::unique_ptr<TSinRepetidos> arranque_; // until the first show: each failure shown once
};

// Makes the program's windows frames for a screen reader; once, before the first window.
void InstalarVentanasAccesibles();

// Creates the window, shows it and runs the event loop; a start-up failure is reported as
// "Application Error" and gives exit code 1.
int EjecutarPrograma();
