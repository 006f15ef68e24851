// "L" and "GMS" request-reply round trips over loopback with 1 and 50
// clients, and with one client beside 20 that never read their replies (a
// few requests at a time, or thousands in every write): the remote server
// driven as the frame drives it (its thread's event loop with the poll timer
// the server sets and the posted steps, the sockets watched by that loop),
// against a minimal poll echo server that answers each frame at once with a
// reply of the same size. Prints ratios measured in this run, in interleaved
// rounds.
//
// "RemoteBench --one server|echo L|GMS CLIENTS [ROUND_TRIPS [RUNS]]" runs one
// case on its own, for profiling: per run its round trips per second, the
// serving thread's CPU time and switches per round trip, the whole process's
// CPU time per round trip and the latency's tail.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <latch>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "BenchRounds.h"
#include "EchoServer.h"
#include "Logger.h"
#include "LoopbackBench.h"
#include "ModuleFolder.h"
#include "ReplyEnd.h"
#include "TcpMark.h"
#include "TcpMarkHost.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::string kRequest = R"({"F":"L"}#)";
const std::string kReply = R"({"F":"L","MSG":"Logged in","S":1}#)";
// Without a card "GMS" answers that none is there: a reply of its own size.
const std::string kGmsRequest = R"({"F":"GMS"}#)";
const std::string kGmsReply = R"({"F":"GMS","MS":[],"MSG":"[CodeErr]:Not Available Dev","S":0}#)";
const int kRoundTrips = 2000;      // per run, shared by the clients (at least a twentieth each)
const int kTimerRoundTrips = 200;  // the timer-only runs take 10 ms a step
const int kRounds = 5;
const int kNonReaders = 20;
const auto kRunLimit = std::chrono::seconds(20);

struct Result {
    double perSecond = 0;
    double medianUs = 0;
    int done = 0;
    // Per round trip: the serving thread's CPU time and switches, the process's CPU time.
    double servingUs = 0, switches = 0, processUs = 0;
    double servingUserShare = 0;  // of the serving thread's CPU time, the part outside the kernel
    double p99Us = 0, maxUs = 0;
};

// The thread that serves the clients of the current run (the echo server's
// or the frame's), looked at from the clients' side.
std::atomic<int> g_servingTid{0};

void NameServingThread()
{
    g_servingTid = static_cast<int>(gettid());
}

struct ThreadUse {
    double ns = 0, switches = 0;
    double userTicks = 0, systemTicks = 0;  // clock ticks: of the CPU time, how much in the program and the kernel
    static ThreadUse Of(int tid)
    {
        ThreadUse u;
        const std::string dir = "/proc/self/task/" + std::to_string(tid);
        if (FILE* f = std::fopen((dir + "/schedstat").c_str(), "r")) {
            if (std::fscanf(f, "%lf", &u.ns) != 1)
                u.ns = 0;
            std::fclose(f);
        }
        if (FILE* f = std::fopen((dir + "/stat").c_str(), "r")) {
            // After the command's closing parenthesis: fields 3 on; utime and stime are 14 and 15.
            char line[1024] = "";
            if (std::fgets(line, sizeof line, f))
                if (const char* p = std::strrchr(line, ')'))
                    if (std::sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lf %lf", &u.userTicks,
                                    &u.systemTicks) != 2)
                        u.userTicks = u.systemTicks = 0;
            std::fclose(f);
        }
        if (FILE* f = std::fopen((dir + "/status").c_str(), "r")) {
            char line[256];
            double n = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "voluntary_ctxt_switches: %lf", &n) == 1 ||
                    std::sscanf(line, "nonvoluntary_ctxt_switches: %lf", &n) == 1)
                    u.switches += n;
            std::fclose(f);
        }
        return u;
    }
};

double ProcessCpuUs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e6 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// One whole reply on fd: up to its closing "}#".
bool ReadReply(int fd)
{
    char buf[256];
    CReplyEnd end;
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (end.Feed(buf, size_t(n)))
            return true;
    }
}

bool RoundTrip(int fd, const std::string& request)
{
    return send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()) &&
           ReadReply(fd);
}

// Round trips each client makes: enough that many clients are not measured
// by their first few, few enough that the whole benchmark stays short.
int PerClient(int clients, int roundTrips)
{
    return std::max(roundTrips / clients, roundTrips / 20);
}

// Each client sends a request, waits for one whole reply, and again. Every
// client connects and has one reply before the clock starts, so that neither
// side is measured by thread starts, connects and accepts.
Result RunClients(int port, int clients, int roundTrips = kRoundTrips, const std::string& request = kRequest)
{
    const int perClient = PerClient(clients, roundTrips);
    std::vector<std::vector<double>> latencies(clients);
    std::latch ready(clients + 1);
    std::atomic<bool> go{false};
    Clock::time_point start;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            int fd = benchnet::ConnectLoopback(port);
            const bool ok = fd >= 0 && RoundTrip(fd, request);
            ready.count_down();
            go.wait(false);
            for (int i = 0; ok && i < perClient && Clock::now() - start < kRunLimit; ++i) {
                const auto t0 = Clock::now();
                if (!RoundTrip(fd, request))
                    break;
                latencies[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            if (fd >= 0)
                close(fd);
        });
    }
    ready.arrive_and_wait();
    const ThreadUse serving0 = ThreadUse::Of(g_servingTid);
    const double process0 = ProcessCpuUs();
    start = Clock::now();
    go = true;
    go.notify_all();
    for (auto& t : threads)
        t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const ThreadUse serving1 = ThreadUse::Of(g_servingTid);
    const double process1 = ProcessCpuUs();
    std::vector<double> all;
    for (const auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    Result r;
    r.done = static_cast<int>(all.size());
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        r.medianUs = all[all.size() / 2];
        r.p99Us = all[all.size() * 99 / 100];
        r.maxUs = all.back();
        r.perSecond = all.size() / seconds;
        r.servingUs = (serving1.ns - serving0.ns) / 1e3 / all.size();
        r.switches = (serving1.switches - serving0.switches) / all.size();
        const double ticks = serving1.userTicks + serving1.systemTicks - serving0.userTicks - serving0.systemTicks;
        r.servingUserShare = ticks > 0 ? (serving1.userTicks - serving0.userTicks) / ticks : 0;
        r.processUs = (process1 - process0) / all.size();
    }
    return r;
}

// Clients that send requests and never read a reply: a small receive buffer,
// a burst at first, then a request every 10 ms; or (bulk) thousands of
// requests in every write, as fast as the server takes them. A dropped one
// connects again.
class NonReaders {
public:
    NonReaders(int port, int count, bool bulk)
    {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this, port, bulk] { bulk ? RunBulk(port) : Run(port); });
    }
    ~NonReaders()
    {
        m_stop = true;
        for (auto& t : m_threads)
            t.join();
    }

private:
    void Run(int port)
    {
        while (!m_stop) {
            const int fd = benchnet::ConnectLoopback(port, 4096);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            std::string burst;
            for (int i = 0; i < 1000; ++i)
                burst += kRequest;
            bool ok = send(fd, burst.data(), burst.size(), MSG_NOSIGNAL | MSG_DONTWAIT) > 0;
            while (ok && !m_stop) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                const ssize_t n = send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ok = n > 0 || (n < 0 && errno == EAGAIN);
            }
            close(fd);
        }
    }

    void RunBulk(int port)
    {
        std::string bulk;
        for (int i = 0; i < 4000; ++i)
            bulk += kRequest;
        while (!m_stop) {
            const int fd = benchnet::ConnectLoopback(port, 4096);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            // Blocking writes, whole frames, with a time-out to look at m_stop.
            timeval wait{0, 50000};
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
            size_t sent = 0;
            while (!m_stop) {
                const ssize_t n = send(fd, bulk.data() + sent, bulk.size() - sent, MSG_NOSIGNAL);
                if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                    break;  // dropped
                if (n > 0)
                    sent = (sent + static_cast<size_t>(n)) % bulk.size();
            }
            close(fd);
        }
    }

    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The frame's part, as the main frame does it on its thread's event loop:
// timer ID_TIMER_TCP_POLL, which the server sets (each time a timer of its
// own, restarted), and the posted steps, both running one poll step; with
// wake-ups the loop also watches the sockets.
class FrameLoop : public CTcpMarkHost {
public:
    explicit FrameLoop(bool wake) : m_bWake(wake) { m_tick.setSingleShot(true); }
    bool PostToFrame(UINT, WPARAM, LPARAM) override
    {
        if (!m_bWake)
            return false;  // timer only: nobody takes posts
        return QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                if (m_pServer)
                    m_pServer->Poll();
            },
            Qt::QueuedConnection);
    }
    bool RunsEventLoop() const override { return m_bWake; }
    void SetPollTimer(int nMs) override
    {
        // Timer only: the waker's refused posts are never followed by a
        // timer the server sets, so the tick runs every 10 ms as before.
        if (!m_bWake)
            return;
        if (nMs < 0)
            m_tick.stop();
        else
            m_tick.start(nMs);
    }
    void Run(CTcpMark& server, const std::atomic<bool>& stop)
    {
        m_pServer = &server;
        QEventLoop loop;
        QObject::connect(&m_tick, &QTimer::timeout, [&] {
            server.Poll();
            if (!m_bWake)
                m_tick.start(10);
        });
        if (!m_bWake)
            m_tick.start(10);
        QTimer done;
        QObject::connect(&done, &QTimer::timeout, [&] {
            if (stop)
                loop.quit();
        });
        done.start(5);
        loop.exec();
        // Posted steps still queued must not outlive the server.
        m_tick.disconnect();
        m_pServer = nullptr;
        QCoreApplication::processEvents();
    }

private:
    bool m_bWake;
    QTimer m_tick;
    CTcpMark* m_pServer = nullptr;
};

int FreePort()
{
    EchoServer probe(kReply, NameServingThread);
    return probe.Port();
}

Result RunServer(int clients, bool wake, int logLevel, int nonReaders = 0, bool bulk = false,
                 const std::string& request = kRequest, int roundTrips = 0)
{
    CLogger::Instance()->SetLevel(logLevel);
    FrameLoop frame(wake);
    CTcpMark server;
    server.Init(&frame);
    server.SetListenAddress(L"127.0.0.1");
    server.SetPort(FreePort());
    server.SetTcpMark(1);
    server.Start();
    if (!server.IsListening())
        return Result();
    std::atomic<bool> stop{false};
    Result r;
    NameServingThread();
    std::thread load([&] {
        std::unique_ptr<NonReaders> idle;
        if (nonReaders > 0) {
            idle = std::make_unique<NonReaders>(server.GetPort(), nonReaders, bulk);
            std::this_thread::sleep_for(std::chrono::milliseconds(500));  // their bursts are served
        }
        if (roundTrips == 0)
            roundTrips = wake ? kRoundTrips : kTimerRoundTrips;
        r = RunClients(server.GetPort(), clients, roundTrips, request);
        idle.reset();
        stop = true;
    });
    frame.Run(server, stop);
    load.join();
    server.StopTcp();
    return r;
}

struct Ratio {
    double latency = 0;     // server median / floor median
    double throughput = 0;  // server round trips per second / floor's
};

Ratio RatioOf(const Result& floor, const Result& server)
{
    if (floor.done == 0 || server.done == 0)
        return Ratio();
    return Ratio{server.medianUs / floor.medianUs, server.perSecond / floor.perSecond};
}

// The middle of the rounds' ratios: a round disturbed by other load counts once.
Ratio MedianOf(std::vector<Ratio> ratios)
{
    auto mid = [&](auto member) {
        std::vector<double> v;
        for (const Ratio& r : ratios)
            v.push_back(r.*member);
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return Ratio{mid(&Ratio::latency), mid(&Ratio::throughput)};
}

void Report(const char* what, const Ratio& r)
{
    std::printf("  %-48s median latency %7.1fx, round trips per second %5.2fx\n", what, r.latency, r.throughput);
}

Result RunFloor(int clients, int roundTrips = kRoundTrips, const std::string& request = kRequest,
                const std::string& reply = kReply)
{
    EchoServer echo(reply, NameServingThread);
    return RunClients(echo.Port(), clients, roundTrips, request);
}

// --one: a case run by itself, each run on a line, then the spread of the rates.
int RunOne(int argc, char** argv)
{
    const bool echo = std::string(argv[2]) == "echo";
    const bool gms = std::string(argv[3]) == "GMS";
    const int clients = std::max(1, std::atoi(argv[4]));
    const int roundTrips = argc > 5 ? std::max(clients, std::atoi(argv[5])) : kRoundTrips;
    const int runs = argc > 6 ? std::max(1, std::atoi(argv[6])) : 1;
    const std::string& request = gms ? kGmsRequest : kRequest;
    std::vector<double> rates;
    for (int i = 0; i < runs; ++i) {
        const Result r = echo
                             ? RunFloor(clients, roundTrips, request, gms ? kGmsReply : kReply)
                             : RunServer(clients, true, CLogger::Instance()->GetLevel(), 0, false, request, roundTrips);
        rates.push_back(r.perSecond);
        std::printf(
            "%.0f round trips/s; per round trip: serving thread %.2f us CPU (%.0f%% outside the kernel) and %.3f "
            "switches, process %.1f us CPU; latency median %.0f us, 99%% %.0f us, max %.0f us\n",
            r.perSecond, r.servingUs, 100 * r.servingUserShare, r.switches, r.processUs, r.medianUs, r.p99Us, r.maxUs);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%s \"%s\", %d clients, %d runs: round trips/s min %.0f, quartiles %.0f %.0f %.0f, max %.0f\n",
                echo ? "echo server" : "server", argv[3], clients, runs, rates.front(), rates[runs / 4],
                rates[runs / 2], rates[runs * 3 / 4], rates.back());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A program folder of its own for the settings and the run log.
    std::string dir = (std::filesystem::temp_directory_path() / "kvtremotebenchXXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 1;
    std::filesystem::create_directories(dir + "/config");
    SetCoreProgramFolderForTests(CString(dir.c_str()));
    if (argc >= 5 && std::string(argv[1]) == "--one") {
        const int rc = RunOne(argc, argv);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        return rc;
    }

    std::printf("\"L\" round trips over loopback, as ratios to a minimal echo server (the floor)\n");
    const int shippedLevel = CLogger::Instance()->GetLevel();
    for (int clients : {1, 50}) {
        // Rounds of floor and server runs side by side, so that both see the same load.
        std::vector<Ratio> logged, quiet;
        std::vector<double> serverRate, floorRate, gmsRate, gmsFloorRate;
        for (int round = 0; round < kRounds; ++round) {
            const Result floor = RunFloor(clients), server = RunServer(clients, true, shippedLevel);
            logged.push_back(RatioOf(floor, server));
            floorRate.push_back(floor.perSecond);
            serverRate.push_back(server.perSecond);
            quiet.push_back(RatioOf(RunFloor(clients), RunServer(clients, true, 1)));
            gmsRate.push_back(RunServer(clients, true, shippedLevel, 0, false, kGmsRequest).perSecond);
            gmsFloorRate.push_back(RunFloor(clients, kRoundTrips, kGmsRequest, kGmsReply).perSecond);
        }
        const double goal = clients == 1 ? 0.7 : 0.85;
        const std::string n = std::to_string(clients) + (clients == 1 ? " client" : " clients");
        CBenchRounds rate(serverRate, floorRate), gms(gmsRate, gmsFloorRate);
        rate.SetUnit("round trips/s", 1);
        gms.SetUnit("round trips/s", 1);
        rate.Report(("\"L\" round trips per second, " + n + ", server / echo server").c_str(), goal, true);
        gms.Report(("\"GMS\" round trips per second, " + n + ", server / echo server").c_str(), goal, true);
        const Ratio timerOnly = RatioOf(RunFloor(clients, kTimerRoundTrips), RunServer(clients, false, 1));
        const Ratio withLog = MedianOf(logged);
        const Ratio withoutLog = MedianOf(quiet);
        std::printf("%d client%s (median of %d rounds):\n", clients, clients == 1 ? "" : "s", kRounds);
        Report("server, run log at its level (3 lines a request):", withLog);
        Report("server, run log at level 1:", withoutLog);
        Report("server, 10 ms timer only (no wake-up):", timerOnly);
        std::printf("  goal, median latency within 10x of the floor: %s with the run log, %s without\n",
                    withLog.latency > 0 && withLog.latency <= 10 ? "met" : "NOT met",
                    withoutLog.latency > 0 && withoutLog.latency <= 10 ? "met" : "NOT met");
        const bool logCheap = withLog.latency > 0 && withoutLog.latency > 0 &&
                              withLog.latency <= 1.3 * withoutLog.latency &&
                              withLog.throughput * 1.3 >= withoutLog.throughput;
        std::printf(
            "  goal, run log at its level within 1.3x of level 1 (latency %.2fx, round trips per second "
            "%.2fx): %s\n",
            withoutLog.latency > 0 ? withLog.latency / withoutLog.latency : 0.0,
            withLog.throughput > 0 ? withoutLog.throughput / withLog.throughput : 0.0, logCheap ? "met" : "NOT met");
    }
    {
        // Peers that never read must not hold up an honest client.
        std::vector<Ratio> ratios;
        for (int round = 0; round < kRounds; ++round)
            ratios.push_back(RatioOf(RunFloor(1), RunServer(1, true, shippedLevel, kNonReaders)));
        const Ratio r = MedianOf(ratios);
        std::printf("1 client beside %d that never read (median of %d rounds):\n", kNonReaders, kRounds);
        Report("server, run log at its level:", r);
        std::printf("  goal, median latency within 3x of the floor: %s\n",
                    r.latency > 0 && r.latency <= 3 ? "met" : "NOT met");
    }
    {
        // Nor peers that send thousands of requests in every write and never read.
        std::vector<Ratio> ratios;
        for (int round = 0; round < kRounds; ++round)
            ratios.push_back(RatioOf(RunFloor(1), RunServer(1, true, shippedLevel, kNonReaders, true)));
        const Ratio r = MedianOf(ratios);
        std::printf("1 client beside %d that send requests in bulk and never read (median of %d rounds):\n",
                    kNonReaders, kRounds);
        Report("server, run log at its level:", r);
        std::printf("  goal, median latency within 3x of the floor: %s\n",
                    r.latency > 0 && r.latency <= 3 ? "met" : "NOT met");
    }
    // No exception at the end, whatever is left in the folder.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
