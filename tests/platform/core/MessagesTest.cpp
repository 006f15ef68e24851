/*
 * Checks message delivery to window handles that are backed by a queue object instead of a real
 * window. A queue registers to get its HWND, other threads post or send to that handle, and one
 * reading thread calls Wait or Pump. Posts are stored and come out of Wait, while sends are
 * answered by the queue's handler on the reading thread as the sender blocks. Closing the queue
 * invalidates the handle and releases both sides.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "Kernel.h"
#include "MessageQueueTarget.h"
#include "Messages.h"

namespace {

using kvt::CMessageQueueTarget;

TEST(Messages, PostsFromSeveralThreadsArriveInOrder)
{
    auto queue = std::make_shared<CMessageQueueTarget>();
    HWND hwnd = queue->Register();
    ASSERT_TRUE(hwnd);
    EXPECT_TRUE(IsWindow(hwnd));

    const int threads = 4, perThread = 200;
    std::vector<std::thread> posters;
    for (int t = 0; t < threads; ++t) {
        // Copies t, so each poster keeps its own number. wParam carries that number and lParam the
        // position within the thread's sequence.
        posters.emplace_back([=] {
            for (int i = 0; i < perThread; ++i)
                EXPECT_TRUE(PostMessageW(hwnd, WM_APP + 1, t, i));
        });
    }
    // Holds the next expected position for each thread. Order is checked only within a thread,
    // since messages of different threads may mix freely.
    std::vector<LPARAM> next(threads, 0);
    for (int n = 0; n < threads * perThread; ++n) {
        MSG msg{};
        ASSERT_TRUE(queue->Wait(msg, 10000));
        EXPECT_EQ(msg.hwnd, hwnd);
        EXPECT_EQ(msg.message, WM_APP + 1u);
        ASSERT_LT(msg.wParam, WPARAM(threads));
        EXPECT_EQ(msg.lParam, next[msg.wParam]++) << "out of order from thread " << msg.wParam;
    }
    for (auto& p : posters)
        p.join();
    // All 800 messages have been read, so a wait of 0 must find nothing more.
    MSG extra{};
    EXPECT_FALSE(queue->Wait(extra, 0));
    queue->Close();
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Messages, UnknownAndUnregisteredHandles)
{
    auto queue = std::make_shared<CMessageQueueTarget>([](const MSG&) { return LRESULT(5); });
    HWND hwnd = queue->Register();
    kvt::UnregisterMessageTarget(hwnd);
    // A handle that was valid until unregistered, a null one and a number that was never
    // registered must all behave alike.
    for (HWND bad : {hwnd, HWND(nullptr), reinterpret_cast<HWND>(uintptr_t(0x1234))}) {
        EXPECT_FALSE(IsWindow(bad));
        EXPECT_EQ(SendMessageW(bad, WM_USER, 0, 0), 0);
        EXPECT_FALSE(PostMessageW(bad, WM_USER, 0, 0));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    }
    EXPECT_EQ(kvt::RegisterMessageTarget(nullptr), nullptr);
}

TEST(Messages, SendIsAnsweredByTheReadingThread)
{
    std::atomic<DWORD> handlerThread{0};
    auto queue = std::make_shared<CMessageQueueTarget>([&](const MSG& msg) {
        handlerThread = GetCurrentThreadId();
        return static_cast<LRESULT>(msg.wParam * 2);
    });
    HWND hwnd = queue->Register();

    LRESULT answer = 0;
    std::thread worker([&] {
        PostMessageW(hwnd, WM_USER + 1, 0, 0);
        // Blocks until the main thread, inside Wait, runs the handler (21 * 2 = 42), so the third
        // message is posted only after the answer.
        answer = SendMessageW(hwnd, WM_USER + 2, 21, 0);
        PostMessageW(hwnd, WM_USER + 3, 0, 0);
    });
    MSG msg{};
    ASSERT_TRUE(queue->Wait(msg, 10000));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    ASSERT_TRUE(queue->Wait(msg, 10000));
    EXPECT_EQ(msg.message, WM_USER + 3u) << "the send was answered, not queued";
    // The plain variable answer may be read only after the join.
    worker.join();
    EXPECT_EQ(answer, 42);
    EXPECT_EQ(handlerThread.load(), GetCurrentThreadId());

    // From the reading thread itself the handler runs at once.
    EXPECT_EQ(SendMessageW(hwnd, WM_USER, 4, 0), 8);

    // Pump hands posts and sends to the handler.
    PostMessageW(hwnd, WM_USER, 1, 0);
    PostMessageW(hwnd, WM_USER, 2, 0);
    // Pump returns how many messages it handled: the two posts, then none.
    EXPECT_EQ(queue->Pump(), 2u);
    EXPECT_EQ(queue->Pump(), 0u);
    queue->Close();
}

TEST(Messages, SendEndsWithZeroWhenTheTargetCloses)
{
    auto queue = std::make_shared<CMessageQueueTarget>([](const MSG&) { return LRESULT(1); });
    HWND hwnd = queue->Register();
    std::atomic<bool> sending{false};
    // Starts at -1 so that a 0 can only have come from the send.
    LRESULT answer = -1;
    std::thread worker([&] {
        sending = true;
        answer = SendMessageW(hwnd, WM_COMMAND, 1, 0);
    });
    while (!sending)
        Sleep(1);
    Sleep(20);  // the send is most likely waiting now; either way it must end with 0
    queue->Close();
    worker.join();
    EXPECT_EQ(answer, 0);
    EXPECT_FALSE(queue->Post(WM_USER, 0, 0));
    MSG msg{};
    EXPECT_FALSE(queue->Wait(msg, INFINITE)) << "a closed queue does not block";
}

TEST(Messages, WindowsMessageNumbers)
{
    // These values are fixed by the Windows headers, so code that uses the raw numbers depends on
    // them.
    EXPECT_EQ(WM_USER, 0x400u);
    EXPECT_EQ(WM_APP, 0x8000u);
    EXPECT_EQ(WM_TIMER, 0x113u);
    EXPECT_EQ(WM_COMMAND, 0x111u);
    EXPECT_EQ(WM_CLOSE, 0x10u);
    EXPECT_EQ(WM_DESTROY, 0x2u);
    EXPECT_EQ(WM_COPYDATA, 0x4Au);
    EXPECT_EQ(WM_DEVICECHANGE, 0x219u);
}

}  // namespace
