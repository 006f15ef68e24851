// Idle processing runs once after each event that may change what the
// commands show, after that event's handler, and never on its own: an idle
// program must sleep, a handled event must still be shown.
#include "IdlePass.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "UiThread.h"
#include "WinApp.h"

namespace {

std::vector<std::string> g_passLog;

class CPassRecorder : public QWidget {
protected:
    void keyPressEvent(QKeyEvent*) override { g_passLog.push_back("event"); }
    void mousePressEvent(QMouseEvent*) override { g_passLog.push_back("event"); }
    void mouseMoveEvent(QMouseEvent*) override { g_passLog.push_back("event"); }
};

// Handles events until the log holds want entries and no pass is due.
void SettlePasses(const CIdlePass& pass, size_t want)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000 && (g_passLog.size() < want || pass.Pending()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

TEST(IdlePassTest, RunsOnceAfterEachWakingEventAndNeverOnItsOwn)
{
    kvt::EnsureApplication();
    CPassRecorder widget;
    widget.setMouseTracking(true);
    QTimer windowTimer;
    windowTimer.setSingleShot(true);
    QObject::connect(&windowTimer, &QTimer::timeout, [] { g_passLog.push_back("event"); });
    const QPointF at(5, 5);
    struct tagCase {
        const char* what;
        std::function<void()> cause;
        std::vector<std::string> want;
    };
    const tagCase cases[] = {
        {"a call posted by another thread",
         [] { std::thread([] { kvt::PostToUiThread([] { g_passLog.push_back("event"); }); }).join(); },
         {"event", "idle"}},
        {"a window's timer", [&] { windowTimer.start(1); }, {"event", "idle"}},
        {"a key press",
         [&] { QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier)); },
         {"event", "idle"}},
        {"a mouse press",
         [&] {
             QCoreApplication::postEvent(&widget, new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton,
                                                                  Qt::LeftButton, Qt::NoModifier));
         },
         {"event", "idle"}},
        {"a queued call",
         [&] {
             QMetaObject::invokeMethod(
                 &widget, [] { g_passLog.push_back("event"); }, Qt::QueuedConnection);
         },
         {"event", "idle"}},
        // Moves change no command's state: no pass for them.
        {"a mouse move",
         [&] {
             QCoreApplication::postEvent(
                 &widget, new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
         },
         {"event"}},
        {"nothing", [] {}, {}},
    };
    CIdlePass pass([](LONG) {
        g_passLog.push_back("idle");
        return FALSE;
    });
    g_passLog.clear();
    SettlePasses(pass, 1);
    EXPECT_EQ(g_passLog, std::vector<std::string>{"idle"}) << "the first pass once the loop runs";
    for (const tagCase& c : cases) {
        g_passLog.clear();
        c.cause();
        SettlePasses(pass, c.want.size());
        EXPECT_EQ(g_passLog, c.want) << c.what;
        EXPECT_FALSE(pass.Pending()) << c.what << ": nothing is left to wake the loop";
    }
}

TEST(IdlePassTest, AsksAgainWhileTheHandlerWantsMoreAndCountsAgainAfterAnEvent)
{
    kvt::EnsureApplication();
    CIdlePass pass([](LONG count) {
        g_passLog.push_back("idle " + std::to_string(count));
        return count < 2 ? TRUE : FALSE;
    });
    g_passLog.clear();
    SettlePasses(pass, 3);
    kvt::PostToUiThread([] { g_passLog.push_back("event"); });
    SettlePasses(pass, 7);
    EXPECT_EQ(g_passLog,
              (std::vector<std::string>{"idle 0", "idle 1", "idle 2", "event", "idle 0", "idle 1", "idle 2"}));
}

// The application's message loop does its idle work after a posted message,
// with nothing else to wake it.
class CIdleApp : public CWinApp {
public:
    BOOL OnIdle(LONG count) override
    {
        g_passLog.push_back("idle " + std::to_string(count));
        if (g_passLog.size() == 1)
            kvt::PostToUiThread([] { g_passLog.push_back("event"); });
        else
            QCoreApplication::quit();
        return FALSE;
    }
};

TEST(IdlePassTest, TheMessageLoopIdlesAfterAPostedMessage)
{
    kvt::EnsureApplication();
    g_passLog.clear();
    CIdleApp app;
    QTimer guard;  // ends a loop that never idles again instead of hanging
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::quit(); });
    guard.start(10000);
    app.Run();
    EXPECT_EQ(g_passLog, (std::vector<std::string>{"idle 0", "event", "idle 0"}));
}

}  // namespace
