// A desktop notification service on the session bus, for the tests: every Notify call is
// printed as "Notify|<app>|<summary>" on its own line. With "--mudo" it takes the calls and
// never answers them, as a hung service would. Prints "listo" once it owns the name.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

#include <cstdio>

class TServicioAvisos : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    explicit TServicioAvisos(bool mudo) : mudo_(mudo) {}

  public slots:
    uint Notify(const QString& app, uint, const QString&, const QString& resumen, const QString&,
                const QStringList&, const QVariantMap&, int, const QDBusMessage& mensaje) {
        std::printf("Notify|%s|%s\n", qPrintable(app), qPrintable(resumen));
        std::fflush(stdout);
        if (mudo_) mensaje.setDelayedReply(true); // and no reply is ever sent
        return ++ultimo_;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body")}; }

  private:
    bool mudo_;
    uint ultimo_ = 0;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TServicioAvisos servicio(app.arguments().contains(QStringLiteral("--mudo")));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &servicio,
                            QDBusConnection::ExportAllSlots) ||
        !bus.registerService(QStringLiteral("org.freedesktop.Notifications"))) {
        std::fprintf(stderr, "no session bus or the name is taken: %s\n",
                     qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("listo\n");
    std::fflush(stdout);
    return app.exec();
}

#include "servicio_avisos.moc"
