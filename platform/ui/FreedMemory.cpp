#include "FreedMemory.h"

#include <malloc.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <atomic>

#include "Heap.h"

namespace kvt {

namespace {

std::atomic<bool> g_bTurnPending{false};

// UI thread: the timer of the arenas' give-back, the application's child.
QTimer* QuietTimer(QCoreApplication* app)
{
    static QPointer<QTimer> timer;
    if (!timer) {
        timer = new QTimer(app);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, [] { GiveBackFreedMemory(); });
    }
    return timer;
}

}  // namespace

void GiveBackFreedMemoryWhenIdle()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        GiveBackFreedMemory();
        return;
    }
    // Several closes give back once.
    if (g_bTurnPending.exchange(true))
        return;
    QTimer::singleShot(0, app, [app] {
        g_bTurnPending = false;
        malloc_trim(0);
        QuietTimer(app)->start(FREED_MEMORY_QUIET_MS);
    });
}

}  // namespace kvt
