#include "app/avisos_escritorio.h"

#include "app/interaccion.h"
#include "general/biblioteca.h"
#include "general/errores.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLibrary>
#include <QSemaphore>
#include <QSettings>
#include <QStandardPaths>
#include <QVariantMap>
#include <QWidget>

#include <canberra.h>

#include <atomic>
#include <functional>
#include <thread>

// Runs `trabajo` on a thread of its own unless the previous one of the same kind is still
// running: a hanging server then holds one thread, not one per rest.
static void enSegundoPlano(std::atomic_bool& ocupado, std::function<void()> trabajo) {
    if (ocupado.exchange(true)) return;
    std::thread([&ocupado, trabajo = std::move(trabajo)] {
        try {
            trabajo();
        } catch (...) {
            // An alert that fails is skipped; nothing of it may end the program.
        }
        ocupado = false;
    }).detach();
}

static void notificar() {
    // The first use of the session bus connects to it and waits for its answer: on this
    // thread, never the window's.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage m = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap pistas{{QStringLiteral("desktop-entry"), QStringLiteral("org.korval.Korval")},
                             {QStringLiteral("category"), QStringLiteral("im.received")}};
    m << QStringLiteral("KORVAL") << 0u << QStringLiteral("org.korval.Korval")
      << QString::fromUtf16(kDescansoTerminado) << QString() << QStringList() << pistas << -1;
    // Not waited for: a service that never answers costs nothing but its own timeout.
    bus.asyncCall(m);
}

void AvisarFinDeDescanso(QWidget* ventana) {
    static std::atomic_bool sonando{false};
    static std::atomic_bool notificando{false};
    if (const auto sonar = Interaccion().sonarFin) enSegundoPlano(sonando, sonar);
    if (ventana->isActiveWindow()) return;
    enSegundoPlano(notificando, notificar);
    QApplication::alert(ventana);
}

namespace {
// libcanberra's functions, from the library loaded at the first rest that ends with a sound.
struct TCanberra {
    decltype(&ca_context_create) crear = nullptr;
    decltype(&ca_context_destroy) destruir = nullptr;
    decltype(&ca_context_change_props) propiedades = nullptr;
    decltype(&ca_proplist_create) nuevaLista = nullptr;
    decltype(&ca_proplist_destroy) borrarLista = nullptr;
    decltype(&ca_proplist_sets) fijar = nullptr;
    decltype(&ca_context_play_full) tocar = nullptr;
    bool listo = false;
};
} // namespace

static const TCanberra& canberra() {
    // Loaded once, never unloaded, on the first sound; the library's own threads may outlive a
    // context.
    static const TCanberra c = [] {
        TCanberra r;
        static QLibrary biblioteca(QStringLiteral("canberra"), 0);
        if (!biblioteca.load()) return r;
        auto resolver = [&](auto& funcion, const char* nombre) {
            return ResolverFuncion(biblioteca, funcion, nombre);
        };
        // Every function is looked up, also after one is missing.
        bool listo = resolver(r.crear, "ca_context_create");
        listo &= resolver(r.destruir, "ca_context_destroy");
        listo &= resolver(r.propiedades, "ca_context_change_props");
        listo &= resolver(r.nuevaLista, "ca_proplist_create");
        listo &= resolver(r.borrarLista, "ca_proplist_destroy");
        listo &= resolver(r.fijar, "ca_proplist_sets");
        listo &= resolver(r.tocar, "ca_context_play_full");
        r.listo = listo;
        return r;
    }();
    return c;
}

void SonarFinConCanberra() {
    const TCanberra& ca = canberra();
    if (!ca.listo) return;
    ca_context* contexto = nullptr;
    if (ca.crear(&contexto) != CA_SUCCESS) return;
    ca.propiedades(contexto, CA_PROP_APPLICATION_NAME, "KORVAL", CA_PROP_APPLICATION_ID,
                   "org.korval.Korval", nullptr);
    ca_proplist* lista = nullptr;
    if (ca.nuevaLista(&lista) == CA_SUCCESS) {
        ca.fijar(lista, CA_PROP_EVENT_ID, "complete");
        ca.fijar(lista, CA_PROP_EVENT_DESCRIPTION, "Descanso terminado");
        QSemaphore fin;
        auto alTerminar = [](ca_context*, uint32_t, int, void* datos) {
            static_cast<QSemaphore*>(datos)->release();
        };
        // Destroying the context stops its sound: wait for the end, but not for ever.
        if (ca.tocar(contexto, 1, lista, alTerminar, &fin) == CA_SUCCESS) fin.tryAcquire(1, 10000);
        ca.borrarLista(lista);
        ca.destruir(contexto); // a sound still playing is cancelled here, its callback with it
    } else {
        ca.destruir(contexto);
    }
}

QString ArchivoDeAjustes() {
    // Asked each time: HOME and XDG_CONFIG_HOME are read now, not at the program's start.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/korval/korval.conf");
}

static constexpr char kClaveAvisar[] = "descanso/avisar_al_terminar";

bool LeerAvisarAlTerminar() {
    const QSettings ajustes(ArchivoDeAjustes(), QSettings::IniFormat);
    return ajustes.value(QLatin1String(kClaveAvisar), false).toBool();
}

void GuardarAvisarAlTerminar(bool avisar) {
    QSettings ajustes(ArchivoDeAjustes(), QSettings::IniFormat);
    ajustes.setValue(QLatin1String(kClaveAvisar), avisar);
    ajustes.sync();
    if (ajustes.status() != QSettings::NoError)
        throw ErrorKorval(
            QStringLiteral("No se pudo guardar la elección de avisar al terminar en %1")
                .arg(ArchivoDeAjustes()));
}
