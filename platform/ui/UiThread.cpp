/*
 * Carries calls from other threads to the application's thread as Qt events, posted to a
 * Dispatcher that lives there. A caller that waits shares a Completion with its event, whose
 * destructor reports whether the call ran, so the caller wakes either way. One mutex guards the
 * dispatcher and the application it belongs to, and a Qt post routine clears both as the
 * application ends. Waits on the UI thread process events inside a CPumpScope, which IsPumping
 * reports.
 */
#include "UiThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kvt {
namespace {

// Signalled when a queued call has run or has been dropped.
struct Completion {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ran = false;
    void Finish(bool hasRun)
    {
        std::lock_guard<std::mutex> lock(m);
        if (done)
            return;
        done = true;
        ran = hasRun;
        cv.notify_all();
    }
};

const QEvent::Type kCallEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

class CallEvent : public QEvent {
public:
    CallEvent(std::function<void()> fn, std::shared_ptr<Completion> done)
        : QEvent(kCallEventType), m_fn(std::move(fn)), m_done(std::move(done))
    {
    }
    // A call dropped unrun (the application ended) still releases its waiter.
    ~CallEvent() override
    {
        if (m_done)
            m_done->Finish(m_ran);
    }
    void Run()
    {
        if (m_fn)
            m_fn();
        // Set only once the call has returned. The waiter is released later, when Qt deletes the
        // delivered event.
        m_ran = true;
    }

private:
    std::function<void()> m_fn;
    std::shared_ptr<Completion> m_done;
    bool m_ran = false;
};

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == kCallEventType) {
            static_cast<CallEvent*>(e)->Run();
            return true;
        }
        return QObject::event(e);
    }
};

std::mutex g_uiThreadMutex;
Dispatcher* g_dispatcher = nullptr;
QCoreApplication* g_dispatcherApp = nullptr;

void DropDispatcher()
{
    // Taken out under the lock but deleted outside it: deleting the pending calls destroys
    // whatever their functions captured, and such code could come back for this mutex.
    Dispatcher* d = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_uiThreadMutex);
        d = g_dispatcher;
        g_dispatcher = nullptr;
        g_dispatcherApp = nullptr;
    }
    delete d;  // deletes its pending calls, which releases their waiters
}

// The dispatcher of the running application, made on first use.
Dispatcher* GetDispatcher()
{
    QCoreApplication* app = QCoreApplication::instance();
    std::lock_guard<std::mutex> lock(g_uiThreadMutex);
    if (!app)
        return nullptr;
    if (g_dispatcher && g_dispatcherApp == app)
        return g_dispatcher;
    g_dispatcher = new Dispatcher;
    // The first thread to ask makes the object, so it has to be moved for its events to be
    // delivered on the application's thread.
    g_dispatcher->moveToThread(app->thread());
    g_dispatcherApp = app;
    qAddPostRoutine(&DropDispatcher);
    return g_dispatcher;
}

// Queues the call, whose event then belongs to Qt. On false no event was made, so done will never
// finish and must not be waited for.
bool Post(std::function<void()> fn, std::shared_ptr<Completion> done)
{
    std::lock_guard<std::mutex> lock(g_uiThreadMutex);
    // Re-read under the lock: the post routine may drop the dispatcher.
    if (!g_dispatcher || g_dispatcherApp != QCoreApplication::instance())
        return false;
    QCoreApplication::postEvent(g_dispatcher, new CallEvent(std::move(fn), std::move(done)));
    return true;
}

}  // namespace

bool IsUiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

bool PostToUiThread(std::function<void()> fn)
{
    if (!GetDispatcher())
        return false;
    return Post(std::move(fn), nullptr);
}

bool RunOnUiThread(const std::function<void()>& fn)
{
    // Queuing here and then waiting would block the very thread that has to run the call.
    if (IsUiThread()) {
        fn();
        return true;
    }
    if (!GetDispatcher())
        return false;
    auto done = std::make_shared<Completion>();
    if (!Post(fn, done))
        return false;
    std::unique_lock<std::mutex> lock(done->m);
    // The predicate covers a call that finished before the wait began.
    done->cv.wait(lock, [&] { return done->done; });
    return done->ran;
}

namespace {
int g_nPumpDepth = 0;  // UI thread only
}  // namespace

CPumpScope::CPumpScope()
{
    // A count, not a flag, because an event handled in one wait may start another, and the end of
    // the inner one must not hide the outer.
    ++g_nPumpDepth;
}

CPumpScope::~CPumpScope()
{
    --g_nPumpDepth;
}

bool IsPumping()
{
    return g_nPumpDepth > 0;
}

void PumpMessages()
{
    if (IsUiThread()) {
        CPumpScope pumping;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

DWORD WaitWhilePumping(const std::function<bool()>& ready, DWORD timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const bool ui = IsUiThread();
    // Left empty off the UI thread, since the depth counter has no lock.
    std::optional<CPumpScope> pumping;
    if (ui)
        pumping.emplace();
    for (;;) {
        if (ui)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Asked before the clock, so a timeout of 0 still tests once, and a condition met just as
        // time runs out counts as ready.
        if (ready())
            return WAIT_OBJECT_0;
        if (timeoutMs != INFINITE && Clock::now() - start >= std::chrono::milliseconds(timeoutMs))
            return WAIT_TIMEOUT;
        // Nothing signals this loop, so ready is polled about once a millisecond; the pause keeps
        // the wait from occupying a processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kvt
