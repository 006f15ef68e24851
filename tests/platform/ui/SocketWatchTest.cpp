#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#include "SocketWatch.h"

namespace {

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "SocketWatchTest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// Runs the event loop until done() or half a second passed.
template <class Done>
bool LoopUntil(Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        usleep(1000);
    }
    return done();
}

struct tagPair {
    int fd[2] = {-1, -1};
    tagPair() { socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fd); }
    ~tagPair()
    {
        for (int f : fd)
            if (f >= 0)
                close(f);
    }
};

}  // namespace

TEST(SocketWatchTest, CallsBackOnTheLoopForWhatEachSocketIsWatchedFor)
{
    EnsureApp();
    ASSERT_TRUE(CSocketWatch::Available());
    std::thread([] {
        EXPECT_FALSE(CSocketWatch::Available()) << "only the application's thread runs the loop";
    }).join();
    tagPair in, out;
    std::vector<std::pair<int, short>> calls;
    CSocketWatch watch([&](int fd, short events) {
        calls.emplace_back(fd, events);
        char c;
        while (events == POLLIN && recv(fd, &c, 1, MSG_DONTWAIT) > 0) {
        }
    });
    auto called = [&](int fd, short events) {
        return std::find(calls.begin(), calls.end(), std::make_pair(fd, events)) != calls.end();
    };
    watch.Set({pollfd{in.fd[0], POLLIN, 0}, pollfd{out.fd[0], POLLOUT, 0}});
    ASSERT_EQ(write(in.fd[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return called(in.fd[0], POLLIN) && called(out.fd[0], POLLOUT); }));
    EXPECT_FALSE(called(out.fd[0], POLLIN));

    // Suspended, nothing comes until the next Set, which leaves out what it does not list.
    watch.Update(out.fd[0], 0);
    watch.Suspend();
    calls.clear();
    ASSERT_EQ(write(in.fd[1], "y", 1), 1);
    LoopUntil([] { return false; });
    EXPECT_TRUE(calls.empty());
    watch.Set({pollfd{in.fd[0], POLLIN, 0}});
    EXPECT_TRUE(LoopUntil([&] { return called(in.fd[0], POLLIN); }));
    EXPECT_FALSE(called(out.fd[0], POLLOUT));
}

TEST(SocketWatchTest, ASocketLeavesTheWatchFromItsOwnCallbackAndCloses)
{
    EnsureApp();
    tagPair a, b;
    int calls = 0;
    CSocketWatch* pWatch = nullptr;
    CSocketWatch watch([&](int fd, short) {
        ++calls;
        pWatch->Update(fd, 0);  // as a dropped client goes
        close(fd);
        if (fd == a.fd[0])
            a.fd[0] = -1;
        else
            b.fd[0] = -1;
    });
    pWatch = &watch;
    watch.Set({pollfd{a.fd[0], POLLIN, 0}, pollfd{b.fd[0], POLLIN, 0}});
    ASSERT_EQ(write(a.fd[1], "x", 1), 1);
    ASSERT_EQ(write(b.fd[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return calls == 2; }));
    LoopUntil([] { return false; });
    EXPECT_EQ(calls, 2) << "a closed socket is never reported again";
}
