// Reports the first paint of a window on stdout with the process's peak memory, then ends the
// process: the harness measures from spawn to this line. With BENCH_HASTA_REPOSO set it waits
// instead for the first idle of the event loop once the work after the first paint (which sets
// the window's icon) is done, so that this work is counted too.
#pragma once

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

class TPrimerPintado : public QObject {
  public:
    // Watches every widget of the window: opaque children may cover the window itself.
    explicit TPrimerPintado(QWidget* w) : ventana_(w) { qApp->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = qobject_cast<QWidget*>(o);
        if (e->type() == QEvent::Paint && w && (w == ventana_ || ventana_->isAncestorOf(w))) {
            qApp->removeEventFilter(this);
            if (qEnvironmentVariableIsSet("BENCH_HASTA_REPOSO")) {
                QObject::connect(QAbstractEventDispatcher::instance(),
                                 &QAbstractEventDispatcher::aboutToBlock, this, [this] {
                                     if (!ventana_->windowIcon().isNull()) informar();
                                 });
                return false;
            }
            // Let this paint finish, then report.
            QMetaObject::invokeMethod(
                this, [] { informar(); }, Qt::QueuedConnection);
        }
        return false;
    }

  private:
    QWidget* ventana_;
    static void informar() {
        QFile f(QStringLiteral("/proc/self/status"));
        long pico = 0;
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& l : f.readAll().split('\n'))
                if (l.startsWith("VmHWM:")) pico = l.mid(6).trimmed().split(' ').first().toLong();
        std::printf("painted %ld\n", pico);
        std::fflush(stdout);
        ::_exit(0);
    }
};
