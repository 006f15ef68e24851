/*
 * Checks how a window receives posts, sends, commands, update requests, timers and close, through
 * one small window class whose handlers record what reached them. Where a worker thread is
 * involved, it posts, sends or calls window operations while the test thread pumps messages in
 * WaitWhilePumping or afterwards. The fixture creates a new window for each test, and the records
 * are compared once the pumping has ended.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <thread>
#include <vector>

#include "CmdUI.h"
#include "MsgBox.h"
#include "UiThread.h"
#include "WinApp.h"
#include "Wnd.h"

namespace {

constexpr UINT WM_TEST_ORDER = WM_USER + 1;
constexpr UINT WM_TEST_SEND = WM_USER + 2;
constexpr UINT ID_TEST_CMD = 40001;

class CTestWnd : public CWnd {
public:
    // Filled by OnOrder without a lock, together with one onUiThread entry per message, so the
    // handler has to run on the thread that later reads them.
    std::vector<std::pair<WPARAM, LPARAM>> received;
    std::vector<bool> onUiThread;
    int commands = 0;
    int timers = 0;
    bool enableCmd = true;

protected:
    LRESULT OnOrder(WPARAM w, LPARAM l)
    {
        received.emplace_back(w, l);
        onUiThread.push_back(kvt::IsUiThread());
        return 0;
    }
    // The reply depends on the argument, so a handled send differs from the 0 of a failed one: 21
    // gives 42, 4 gives 8.
    LRESULT OnSend(WPARAM w, LPARAM) { return (LRESULT)w * 2; }
    void OnTestCmd() { ++commands; }
    void OnUpdateTestCmd(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(enableCmd);
        pCmdUI->SetCheck(1);
        pCmdUI->SetText(L"Caption");
    }
    void OnTimer(UINT_PTR id)
    {
        // Other ids stop at the first condition and are not counted. The third tick kills the
        // timer from inside its own handler.
        if (id == 7 && ++timers == 3)
            KillTimer(7);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestWnd, CWnd)
ON_MESSAGE(WM_TEST_ORDER, OnOrder)
ON_MESSAGE(WM_TEST_SEND, OnSend)
ON_COMMAND(ID_TEST_CMD, OnTestCmd)
ON_UPDATE_COMMAND_UI(ID_TEST_CMD, OnUpdateTestCmd)
ON_WM_TIMER()
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    void SetUp() override { ASSERT_TRUE(wnd.CreateEx(0, L"Test", L"t", WS_OVERLAPPED, 0, 0, 100, 80, nullptr, 0)); }
    CTestWnd wnd;
};

TEST_F(WndTest, PostsFromManyThreadsArriveInOrderOnTheUiThread)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                EXPECT_TRUE(wnd.PostMessage(WM_TEST_ORDER, (WPARAM)t, (LPARAM)i));
        });
    // The test thread sits in join and handles nothing, so a post that waited for its handler
    // would hang here. All 800 messages are posted before pumping starts.
    for (auto& w : workers)
        w.join();
    ASSERT_EQ(WAIT_OBJECT_0,
              kvt::WaitWhilePumping([&] { return wnd.received.size() == kThreads * kPerThread; }, 10000));
    // Starting at -1 makes 0 the first number expected from each thread. Only the order within a
    // thread is checked; threads may interleave freely, but a lost or doubled message breaks the
    // sequence.
    std::vector<LPARAM> last(kThreads, -1);
    for (const auto& [t, i] : wnd.received) {
        EXPECT_EQ(last[t] + 1, i) << "thread " << t;
        last[t] = i;
    }
    for (bool ui : wnd.onUiThread)
        EXPECT_TRUE(ui);
}

TEST_F(WndTest, SendFromWorkerBlocksUntilHandledAndReturnsZeroWhenWindowIsGone)
{
    std::atomic<LRESULT> first{-1}, second{-1};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        first = wnd.SendMessage(WM_TEST_SEND, 21, 0);
        // Copied while the window lives, because m_hWnd is cleared by the destruction.
        HWND h = wnd.m_hWnd;
        // Destroyed by the UI thread meanwhile: the send must come back with 0.
        kvt::RunOnUiThread([&] { wnd.DestroyWindow(); });
        CWnd* gone = CWnd::FromHandle(h);
        // Whichever branch is taken, the window is destroyed and the result has to be 0; a handled
        // send would give 10. The initial -1 shows that the value was really assigned.
        second = gone ? gone->SendMessage(WM_TEST_SEND, 5, 0) : wnd.SendMessage(WM_TEST_SEND, 5, 0);
        done = true;
    });
    // Pumping has to come before join: the worker's first send waits for this thread to handle it.
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(42, first.load());
    EXPECT_EQ(0, second.load());
    EXPECT_FALSE(wnd.PostMessage(WM_TEST_ORDER, 0, 0));
}

TEST_F(WndTest, PostQueuedBeforeDestructionIsDroppedNotDelivered)
{
    auto* w = new CTestWnd;
    ASSERT_TRUE(w->CreateEx(0, L"Test", L"x", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, 0));
    HWND h = w->m_hWnd;
    ASSERT_TRUE(w->PostMessage(WM_TEST_ORDER, 1, 1));
    delete w;  // the queued message must not reach the deleted object
    kvt::PumpMessages();
    EXPECT_EQ(nullptr, CWnd::FromHandle(h));
}

TEST_F(WndTest, CommandsAndUpdateHandlersRunThroughTheMap)
{
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEST_CMD, 0), 0);
    EXPECT_EQ(1, wnd.commands);

    CCmdUI ui;
    ui.m_nID = ID_TEST_CMD;
    wnd.enableCmd = false;
    // DoUpdate returns TRUE because a handler was found, even though that handler disables the
    // command.
    EXPECT_TRUE(ui.DoUpdate(&wnd, TRUE));
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(1, ui.m_nCheck);
    EXPECT_EQ(CString(L"Caption"), ui.m_strText);

    CCmdUI none;  // no handler at all: disabled
    none.m_nID = ID_TEST_CMD + 1;
    EXPECT_FALSE(none.DoUpdate(&wnd, TRUE));
    EXPECT_FALSE(none.m_bEnabled);
}

TEST_F(WndTest, TimersFireByIdUntilKilled)
{
    EXPECT_EQ(7u, wnd.SetTimer(7, 5, nullptr));
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return wnd.timers >= 3; }, 10000));
    // The predicate stays false, so this pumps for the full 50 ms, ten periods of the 5 ms timer.
    // A count still at 3 shows that the kill worked.
    kvt::WaitWhilePumping([] { return false; }, 50);
    EXPECT_EQ(3, wnd.timers);
    EXPECT_FALSE(wnd.KillTimer(7));
}

TEST_F(WndTest, CloseDestroysByDefaultAndMessageBoxesGoThroughTheSeam)
{
    std::vector<std::wstring> texts;
    // The handler refers to the local texts, so it has to be removed before this test ends.
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        texts.push_back(r.text);
        return IDNO;
    });
    EXPECT_EQ(IDNO, wnd.MessageBox(L"Sure?", L"Q", MB_YESNO));
    EXPECT_EQ(IDNO, AfxMessageBox(L"Again?", MB_YESNO));
    kvt::SetMessageBoxHandler(nullptr);
    EXPECT_EQ((std::vector<std::wstring>{L"Sure?", L"Again?"}), texts);
    EXPECT_EQ(IDYES, kvt::DefaultMessageBoxAnswer(MB_YESNO));
    EXPECT_EQ(IDNO, kvt::DefaultMessageBoxAnswer(MB_YESNO | MB_DEFBUTTON2));

    HWND h = wnd.m_hWnd;
    // The test class maps no close handler, so the base class's default destroys the window.
    wnd.SendMessage(WM_CLOSE);
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_EQ(nullptr, CWnd::FromHandle(h));
}

TEST_F(WndTest, WindowOperationsFromAWorkerRunOnTheUiThread)
{
    std::atomic<bool> done{false};
    CString text;
    std::thread worker([&] {
        wnd.SetWindowText(L"From worker");
        wnd.GetWindowText(text);
        wnd.ShowWindow(SW_SHOW);
        done = true;
    });
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return done.load(); }, 10000));
    worker.join();
    EXPECT_EQ(CString(L"From worker"), text);
    EXPECT_TRUE(wnd.IsWindowVisible());
}

}  // namespace

namespace {
TEST_F(WndTest, PlatformPostAndSendByHandleReachTheWindow)
{
    std::atomic<LRESULT> r{-1};
    std::thread worker([&] {
        EXPECT_TRUE(PostMessageW(wnd.m_hWnd, WM_TEST_ORDER, 9, 9));
        r = SendMessageW(wnd.m_hWnd, WM_TEST_SEND, 4, 0);
    });
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return r.load() >= 0; }, 10000));
    worker.join();
    EXPECT_EQ(8, r.load());
    // The post left the worker before the send, so it has been handled by the time the send's
    // reply ends the wait.
    ASSERT_EQ(1u, wnd.received.size());
    EXPECT_TRUE(IsWindow(wnd.m_hWnd));
    HWND h = wnd.m_hWnd;
    wnd.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(0, SendMessageW(h, WM_TEST_SEND, 4, 0));
}
}  // namespace
