// Idle processing runs once after each event that may change what the
// commands show, after that event's handler, and never on its own: an idle
// program must sleep, a handled event must still be shown.
#include "IdlePass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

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

// A stream of posted calls (remote requests, a worker's notices) pays one
// pass per spacing, not one per call, and its last call still gets a pass;
// the user's input gets its pass at once, even within the spacing.
TEST(IdlePassTest, AStreamOfCallsIsSpacedAndInputIsNot)
{
    kvt::EnsureApplication();
    CPassRecorder widget;
    CIdlePass pass([](LONG) {
        g_passLog.push_back("idle");
        return FALSE;
    });
    g_passLog.clear();
    SettlePasses(pass, 1);
    g_passLog.clear();
    QElapsedTimer t;
    t.start();
    const int kCalls = 100;
    std::thread poster([] {
        for (int i = 0; i < kCalls; ++i) {
            kvt::PostToUiThread([] { g_passLog.push_back("event"); });
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (std::count(g_passLog.begin(), g_passLog.end(), "event") < kCalls && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    poster.join();
    SettlePasses(pass, kCalls + 1);
    const long long passes = std::count(g_passLog.begin(), g_passLog.end(), "idle");
    EXPECT_LE(passes, t.elapsed() / CIdlePass::SPACING_MS + 2) << "passes over " << t.elapsed() << " ms";
    ASSERT_FALSE(g_passLog.empty());
    EXPECT_EQ(g_passLog.back(), "idle") << "the last call is shown";

    // Right after a pass: a key press is shown without waiting.
    g_passLog.clear();
    QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
    for (int i = 0; i < 5 && g_passLog.size() < 2; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(g_passLog, (std::vector<std::string>{"event", "idle"}));
    SettlePasses(pass, 2);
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
