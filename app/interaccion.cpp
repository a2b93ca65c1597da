/*
 * Holds the program's single TInteraccion, the table of hooks through which other code shows
 * errors and notices, asks for files and reads the time; Qt dialogs fill it when no error hook is
 * set. InstalarTraduccion runs before each box so that Qt's own texts show in Spanish.
 * TSinRepetidos wraps the error hook for a while to drop repeats, and Protegido turns any
 * exception a handler throws into one call of that hook.
 */
#include "app/interaccion.h"

#include "app/avisos_escritorio.h"
#include "app/barra_avisos.h"
#include "general/errores.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

static TInteraccion& instancia() {
    static TInteraccion i;
    return i;
}

TInteraccion& Interaccion() {
    TInteraccion& i = instancia();
    // Defaults are installed whenever the error hook is empty; hooks set elsewhere stay as long as
    // error is set.
    if (!i.error) InteraccionPorDefecto();
    return i;
}

void InstalarTraduccion() {
    static bool instalado = false;
    // Runs once, and only after an application object exists; a call made before that does nothing
    // and can be repeated later.
    if (instalado || !qApp) return;
    instalado = true;
    auto* t = new QTranslator(qApp);
    // A translator that finds no Spanish Qt file is deleted, but the default locale is set to
    // Spanish either way.
    if (t->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"),
                QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(t);
    else
        delete t;
    QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain));
}

void CerrarVentanasModales() {
    // A box or dialog left open keeps its own event loop, and with it the program, alive.
    for (int vueltas = 0; vueltas < 20; ++vueltas) {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
            continue;
        }
        bool alguna = false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) {
                d->reject();
                alguna = true;
            }
        if (!alguna) return;
    }
}

void InteraccionPorDefecto() {
    TInteraccion& i = instancia();
    i.error = [](const QString& m) {
        InstalarTraduccion();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("KORVAL"), m, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    };
    i.aviso = [](const QString& m) {
        InstalarTraduccion();
        QMessageBox box(QMessageBox::Information, QStringLiteral("KORVAL"), m, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
    };
    i.nota = [](TBarraAvisos* barra, const QString& m) {
        if (barra) barra->Anadir(m);
    };
    i.fatal = [](const QString& m) {
        InstalarTraduccion();
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), m,
                        QMessageBox::Ok);
        box.exec();
    };
    i.elegirArchivo = [](const QString& carpeta, const QString& titulo, const QString& patron) {
        InstalarTraduccion();
        QFileDialog d(QApplication::activeWindow());
        PrepararDialogoAbrir(d, carpeta, titulo, patron);
        // A cancelled dialog, or one with no selection, yields an empty string, which callers read
        // as no choice.
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    i.elegirDestino = [](const QString& sugerido, const QString& titulo, const QString& patron) {
        InstalarTraduccion();
        QFileDialog d(QApplication::activeWindow());
        PrepararDialogoGuardar(d, sugerido, titulo, patron);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()
                   ? d.selectedFiles().first()
                   : QString();
    };
    i.ahora = [] { return QDateTime::currentDateTime(); };
    i.relojMs = [] {
        // Milliseconds since the first call, on a monotonic clock that changes to the system time
        // do not move.
        static QElapsedTimer reloj;
        if (!reloj.isValid()) reloj.start();
        return reloj.elapsed();
    };
    i.sonarFin = SonarFinConCanberra;
}

// The suffix a filter entry names ("xlsx" for "Libro de Excel (*.xlsx)").
static QString sufijoDeFiltro(const QString& filtro) {
    const qsizetype i = filtro.lastIndexOf(QStringLiteral("(*."));
    // Takes everything after the last "(*." up to the ')' or the first space. Example: "Texto
    // (*.txt *.csv)" gives "txt", and a filter without "(*." gives an empty string.
    return i < 0 ? QString() : filtro.mid(i + 3).section(u')', 0, 0).section(u' ', 0, 0);
}

void PrepararDialogoGuardar(QFileDialog& d, const QString& sugerido, const QString& titulo,
                            const QString& patron) {
    d.setWindowTitle(titulo);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setFileMode(QFileDialog::AnyFile);
    d.setNameFilters(patron.split(QStringLiteral(";;")));
    d.setDefaultSuffix(QFileInfo(sugerido).suffix());
    // The folder, then the name alone in the name field.
    d.setDirectory(QFileInfo(sugerido).absolutePath());
    d.selectFile(QFileInfo(sugerido).fileName());
    // Another filter entry gives its suffix to the name in the field and to a name typed bare.
    QObject::connect(&d, &QFileDialog::filterSelected, &d, [&d](const QString& filtro) {
        const QString nuevo = sufijoDeFiltro(filtro);
        if (nuevo.isEmpty()) return;
        d.setDefaultSuffix(nuevo);
        for (const QString& otro : d.nameFilters()) {
            const QString viejo = sufijoDeFiltro(otro);
            QLineEdit* nombre = d.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // The line edit is found by its object name; when the dialog has none, only the
            // default suffix changes. Example: "rutina.xlsx" after choosing a csv entry loses
            // "xlsx" but keeps its dot, becoming "rutina.csv".
            if (nombre && !viejo.isEmpty() && viejo != nuevo &&
                nombre->text().endsWith(u'.' + viejo, Qt::CaseInsensitive)) {
                nombre->setText(nombre->text().chopped(viejo.size()) + nuevo);
                break;
            }
        }
    });
}

void PrepararDialogoAbrir(QFileDialog& d, const QString& carpeta, const QString& titulo,
                          const QString& patron) {
    d.setDirectory(carpeta);
    d.setFileMode(QFileDialog::ExistingFile);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    // One filter entry: the text shown, which names the pattern it matches.
    d.setNameFilter(titulo.contains(patron) ? titulo : titulo + " (" + patron + ")");
}

// The previous hook is kept, and the new one forwards only messages not seen during this object's
// life. The destructor puts the previous hook back, so nested instances must end in reverse order.
TSinRepetidos::TSinRepetidos() : anterior_(Interaccion().error) {
    Interaccion().error = [this](const QString& m) {
        if (vistos_.contains(m)) return;
        vistos_ << m;
        anterior_(m);
    };
}

TSinRepetidos::~TSinRepetidos() {
    Interaccion().error = anterior_;
}

QString TextoDeError(const QString& mensaje) {
    // A period is added to an empty message and to one whose last character sorts after '.', as
    // "Archivo no encontrado" does; one ending in '.', '!' or ')' is left as it is.
    if (mensaje.isEmpty() || mensaje.back() > u'.') return mensaje + u'.';
    return mensaje;
}

void Protegido(const std::function<void()>& manejador) {
    QString mensaje;
    // Every exception becomes one call of the error hook, so none propagates out of a handler;
    // ErrorEnEspera, checked first, shows nothing.
    try {
        manejador();
        return;
    } catch (const ErrorEnEspera&) {
        // Stored once another program lets go of the folder; the window says it waits.
        return;
    } catch (const ErrorKorval& e) {
        mensaje = e.mensaje();
    } catch (const std::bad_alloc&) {
        mensaje = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        mensaje = QString::fromLocal8Bit(e.what());
    } catch (...) {
        mensaje = QStringLiteral("Error desconocido");
    }
    Interaccion().error(TextoDeError(mensaje));
}
