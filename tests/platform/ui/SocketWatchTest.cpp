#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "SocketWatch.h"
#include "WinApp.h"

namespace {

// Runs the event loop until done() or time passed (what is waited for comes
// at once; a loaded machine may be slow to run the loop).
template <class Done>
bool LoopUntil(Done done, std::chrono::milliseconds time = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents();
        usleep(1000);
    }
    return done();
}

// Runs the event loop for a while, for what must not come.
void LoopFor(std::chrono::milliseconds time)
{
    LoopUntil([] { return false; }, time);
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

// Idle sockets that a watch holds besides a test's own, so that it uses
// the epoll set (many) or watches one by one (none).
struct tagIdle {
    std::vector<std::unique_ptr<tagPair>> pairs;
    explicit tagIdle(bool many)
    {
        for (int i = 0; many && i <= CSocketWatch::SET_ABOVE; ++i)
            pairs.push_back(std::make_unique<tagPair>());
    }
    std::vector<pollfd> With(std::vector<pollfd> set) const
    {
        for (const auto& p : pairs)
            set.push_back(pollfd{p->fd[0], POLLIN, 0});
        return set;
    }
};

class SocketWatchTest : public ::testing::TestWithParam<bool> {};

}  // namespace

INSTANTIATE_TEST_SUITE_P(FewAndMany, SocketWatchTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheEpollSet" : "OneByOne"; });

TEST_P(SocketWatchTest, CallsBackOnTheLoopForWhatEachSocketIsWatchedFor)
{
    kvt::EnsureApplication();
    const tagIdle idle(GetParam());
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
    watch.Set(idle.With({pollfd{in.fd[0], POLLIN, 0}, pollfd{out.fd[0], POLLOUT, 0}}));
    EXPECT_EQ(watch.UsesEpollSet(), GetParam());
    ASSERT_EQ(write(in.fd[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return called(in.fd[0], POLLIN) && called(out.fd[0], POLLOUT); }));
    EXPECT_FALSE(called(out.fd[0], POLLIN));

    // Suspended, nothing comes until the next Set, which leaves out what it does not list.
    watch.Update(out.fd[0], 0);
    watch.Suspend();
    calls.clear();
    ASSERT_EQ(write(in.fd[1], "y", 1), 1);
    LoopFor(std::chrono::milliseconds(500));
    EXPECT_TRUE(calls.empty());
    watch.Set(idle.With({pollfd{in.fd[0], POLLIN, 0}}));
    EXPECT_TRUE(LoopUntil([&] { return called(in.fd[0], POLLIN); }));
    EXPECT_FALSE(called(out.fd[0], POLLOUT));

    // From many sockets down to a few and back: each way nothing is lost or doubled.
    for (bool many : {!GetParam(), GetParam()}) {
        const tagIdle other(many);
        watch.Set(other.With({pollfd{in.fd[0], POLLIN, 0}, pollfd{out.fd[0], POLLOUT, 0}}));
        EXPECT_EQ(watch.UsesEpollSet(), many);
        calls.clear();
        ASSERT_EQ(write(in.fd[1], "z", 1), 1);
        EXPECT_TRUE(LoopUntil([&] { return called(in.fd[0], POLLIN) && called(out.fd[0], POLLOUT); }));
        watch.Update(out.fd[0], 0);
        QCoreApplication::processEvents();
        calls.clear();
        LoopFor(std::chrono::milliseconds(100));
        EXPECT_TRUE(calls.empty()) << "a socket read empty and one no longer watched are quiet";
    }
}

TEST_P(SocketWatchTest, ASocketLeavesTheWatchFromItsOwnCallbackAndCloses)
{
    kvt::EnsureApplication();
    const tagIdle idle(GetParam());
    tagPair a, b;
    std::unique_ptr<tagPair> c;
    int calls = 0;
    CSocketWatch* pWatch = nullptr;
    CSocketWatch watch([&](int fd, short) {
        ++calls;
        pWatch->Update(fd, 0);  // as a dropped client goes
        close(fd);
        for (tagPair* p : {&a, &b, c.get()})
            if (p && p->fd[0] == fd)
                p->fd[0] = -1;
    });
    pWatch = &watch;
    watch.Set(idle.With({pollfd{a.fd[0], POLLIN, 0}, pollfd{b.fd[0], POLLIN, 0}}));
    ASSERT_EQ(write(a.fd[1], "x", 1), 1);
    ASSERT_EQ(write(b.fd[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return calls == 2; }));
    LoopFor(std::chrono::milliseconds(500));
    EXPECT_EQ(calls, 2) << "a closed socket is never reported again";

    // A new socket on a descriptor that went is reported as the new one.
    c = std::make_unique<tagPair>();
    ASSERT_EQ(write(c->fd[1], "x", 1), 1);
    watch.Update(c->fd[0], POLLIN);
    EXPECT_TRUE(LoopUntil([&] { return calls == 3; }));
}

// A callback may end the watch (a request stops the server) while other
// sockets are ready in the same turn: none of them is reported after it.
TEST_P(SocketWatchTest, TheWatchMayGoFromItsOwnCallback)
{
    kvt::EnsureApplication();
    const tagIdle idle(GetParam());
    tagPair a, b;
    int calls = 0;
    std::unique_ptr<CSocketWatch> watch;
    watch = std::make_unique<CSocketWatch>([&](int, short) {
        ++calls;
        watch.reset();
    });
    watch->Set(idle.With({pollfd{a.fd[0], POLLIN, 0}, pollfd{b.fd[0], POLLIN, 0}}));
    ASSERT_EQ(write(a.fd[1], "x", 1), 1);
    ASSERT_EQ(write(b.fd[1], "x", 1), 1);
    EXPECT_TRUE(LoopUntil([&] { return calls > 0; }));
    LoopFor(std::chrono::milliseconds(100));
    EXPECT_EQ(calls, 1);
}
