// "L" round trips per second of the whole program: KvtApp with its main
// window, its message loop and the idle pass that follows its events, its
// remote server on loopback, driven by 1 and 50 clients, as ratios to a poll
// echo server in this process answering each frame with a reply of the same
// size, in interleaved rounds, in a private network namespace. (RemoteBench
// measures the server alone, without the frame.) And the longest "GMS" wait
// of a host polling every 50 ms while another host opens a drawing of one
// shape of a million segments through "ODC" (a DXF of one LWPOLYLINE, an
// Illustrator file of one path of curves: the read, the window's building of
// the drawing and its first picture, made a piece of the shape at a time),
// against the same polling with nothing opened. (AppRemoteHoldBench does the
// same for drawings of many shapes.) "AppRemoteBench --only opens" runs the
// opens alone.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "AppStage.h"
#include "BenchRounds.h"
#include "EchoServer.h"
#include "PackedIllustrator.h"

namespace {

const int kPort = 5812;
const int kLimitMs = 30000;
const int kRounds = 5;
const std::string kRequest = R"({"F":"L"}#)";
const std::string kReply = R"({"F":"L","MSG":"Logged in","S":1}#)";

// One request, then its whole reply.
bool RoundTrip(int fd)
{
    if (::send(fd, kRequest.data(), kRequest.size(), MSG_NOSIGNAL) != ssize_t(kRequest.size()))
        return false;
    char buf[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (n >= 2 && buf[n - 2] == '}' && buf[n - 1] == '#')
            return true;
    }
}

// Round trips per second of clients sharing roundTrips (0 when one failed).
// Every client connects and has one reply before the clock starts.
double Rate(int port, int clients, int roundTrips)
{
    std::vector<int> fds;
    bool ok = true;
    for (int i = 0; i < clients && ok; ++i) {
        const int fd = TryConnect(port);
        ok = fd >= 0 && RoundTrip(fd);
        if (fd >= 0)
            fds.push_back(fd);
    }
    double rate = 0;
    if (ok) {
        std::atomic<int> left{roundTrips};
        std::atomic<bool> failed{false};
        const auto t0 = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        for (int fd : fds)
            threads.emplace_back([&, fd] {
                while (left.fetch_sub(1) > 0)
                    if (!RoundTrip(fd)) {
                        failed = true;
                        return;
                    }
            });
        for (std::thread& t : threads)
            t.join();
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        rate = failed ? 0 : roundTrips / s;
    }
    for (int fd : fds)
        ::close(fd);
    return rate;
}

// The longest "GMS" waits (ms) of a host polling every 50 ms while open()
// runs and for tailMs after: of the polls asked and answered before it
// returned (its read), and of all.
std::pair<double, double> LongestPolls(int port, const std::function<void()>& open, int tailMs)
{
    const int fd = TryConnect(port);
    if (fd < 0 || !AskL(fd, 5000)) {
        if (fd >= 0)
            ::close(fd);
        return {0, 0};
    }
    using Clock = std::chrono::steady_clock;
    std::atomic<bool> stop{false};
    std::vector<std::pair<Clock::time_point, Clock::time_point>> polls;
    std::thread poller([&] {
        while (!stop) {
            const auto sent = Clock::now();
            if (AskText(fd, R"({"F":"GMS"}#)", 120000).empty())
                return;
            polls.emplace_back(sent, Clock::now());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto from = Clock::now();
    open();
    const auto to = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(tailMs));
    stop = true;
    poller.join();
    ::close(fd);
    // The poll answered last before open() returned may have waited for the
    // window's work after the read (its reply follows the open's reply, but
    // this side may see it first): it is left out of the read's.
    double read = 0, all = 0;
    std::vector<double> during;
    for (const auto& [sent, answered] : polls) {
        const double ms = std::chrono::duration<double, std::milli>(answered - sent).count();
        all = std::max(all, ms);
        if (sent >= from && answered < to)
            during.push_back(ms);
    }
    if (!during.empty())
        during.pop_back();
    for (double ms : during)
        read = std::max(read, ms);
    return {read, all};
}

void Spread(const char* what, std::vector<double> v, double goal)
{
    std::sort(v.begin(), v.end());
    const double median = v.empty() ? 0 : v[v.size() / 2];
    std::printf("%s: median %.1f ms (spread %.1f to %.1f ms, %zu rounds), goal under %.0f ms%s\n", what, median,
                v.empty() ? 0 : v.front(), v.empty() ? 0 : v.back(), v.size(), goal, median <= goal ? "" : " NOT met");
}

// A host opens a file while another polls "GMS", from before the request
// until well after its reply: the file is read, the window builds the
// drawing and answers, then makes its first picture. The floor is the same
// polling for as long with nothing opened. Each round opens its own copy and
// closes it again. The polls go on for tailMs after the reply: the first
// picture is made by then.
void OpenRounds(int port, const char* what, const char* ext, const QByteArray& body, int tailMs)
{
    QTemporaryDir dir;
    std::vector<double> read, all, floor;
    double openMs = 0;
    for (int round = 0; round < 3; ++round) {
        const std::string name = "big" + std::to_string(round) + ext;
        const QString path = dir.path() + "/" + QString::fromStdString(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(body) != body.size())
            return;
        f.close();
        const int host = TryConnect(port);
        if (host < 0)
            return;
        const auto open = [&] {
            QElapsedTimer t;
            t.start();
            AskText(host, R"({"F":"ODC","DP":")" + path.toStdString() + "\"}#", 240000);
            openMs = double(t.elapsed());
        };
        // Alternating order, so that what the machine does meanwhile falls on
        // both alike; the floor polls as long as the last open took.
        const auto polls = [&] {
            floor.push_back(LongestPolls(
                                port, [&] { QThread::msleep(static_cast<unsigned long>(openMs)); }, tailMs)
                                .second);
        };
        if (round % 2)
            polls();
        const auto [r, a] = LongestPolls(port, open, tailMs);
        read.push_back(r);
        all.push_back(a);
        AskText(host, R"({"F":"CDC","DC":[")" + name + "\"]}#", 60000);
        ::close(host);
        if (!(round % 2))
            polls();
    }
    std::printf("Longest \"GMS\" wait of a host polling every 50 ms while another opens %s through \"ODC\"\n", what);
    Spread("  all polls: the read, the window building the drawing, its first picture", all, 200);
    Spread("  of them, the polls asked and answered while the file was read", read, 200);
    Spread("  floor: the same polling with nothing opened", floor, 200);
}

// A DXF of one LWPOLYLINE of n vertices: a spiral over the work area.
QByteArray OneLwPolyline(int n)
{
    std::string d = "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nCUT\n90\n" + std::to_string(n) + "\n70\n0\n";
    char b[64];
    for (int i = 0; i < n; ++i) {
        const double r = 140.0 * (i + 1) / n, a = i * 0.05;
        std::snprintf(b, sizeof b, "10\n%.4f\n20\n%.4f\n", 200 + r * std::cos(a), 150 + r * std::sin(a));
        d += b;
    }
    d += "0\nENDSEC\n0\nEOF\n";
    return QByteArray::fromStdString(d);
}

// An Illustrator file of one path of n small curves (n a multiple of 4): a
// circle of four curves (2 points across, a few segments each when
// flattened) drawn over and over, its content packed to a few hundred
// kilobytes, as such files come.
QByteArray OneCurvedPath(int n)
{
    const std::string head = "202 150 m\n";
    const std::string body =
        "202 151.105 201.105 152 200 152 c\n198.895 152 198 151.105 198 150 c\n"
        "198 148.895 198.895 148 200 148 c\n201.105 148 202 148.895 202 150 c\n";
    return kvttest::PackedIllustrator(head, head.size() + body.size() * size_t(n / 4), body);
}

void BigFileRounds(int port)
{
    OpenRounds(port, "a DXF of one LWPOLYLINE of 1,000,000 vertices", ".dxf", OneLwPolyline(1000000), 5000);
    OpenRounds(port, "an Illustrator file of one path of 1,000,000 curves", ".ai", OneCurvedPath(1000000), 5000);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (unshare(CLONE_NEWNET) != 0 || QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0) {
        std::printf("AppRemoteBench: skipped, no private network namespace (%s)\n", std::strerror(errno));
        return 0;
    }
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin";
    CAppStage stage;
    if (!stage.Stage("AppRemoteBench", bin, kPort))
        return 1;
    QProcess p;
    const bool ready = stage.StartAnswering(p, bin, kPort, kLimitMs);
    int rc = 0;
    if (!ready) {
        std::printf("AppRemoteBench: KvtApp did not answer \"L\"\n");
        rc = 1;
    } else if (argc > 2 && std::strcmp(argv[1], "--only") == 0 && std::strcmp(argv[2], "opens") == 0) {
        BigFileRounds(kPort);
    } else {
        EchoServer echo(kReply);
        std::printf(
            "\"L\" round trips per second of KvtApp (main window, message loop, remote server) over "
            "loopback, as ratios to a poll echo server\n");
        for (const int clients : {1, 50}) {
            const int roundTrips = clients == 1 ? 5000 : 20000;
            std::vector<double> work, floor;
            for (int round = 0; round < kRounds; ++round) {
                // Alternating order, so that what the machine does meanwhile falls on both alike.
                if (round % 2)
                    floor.push_back(Rate(echo.Port(), clients, roundTrips));
                work.push_back(Rate(kPort, clients, roundTrips));
                if (!(round % 2))
                    floor.push_back(Rate(echo.Port(), clients, roundTrips));
            }
            CBenchRounds rounds(work, floor);
            rounds.SetUnit("round trips/s", 1);
            const std::string what =
                "KvtApp / echo server, " + std::to_string(clients) + (clients == 1 ? " client" : " clients");
            rounds.Report(what.c_str(), clients == 1 ? 0.7 : 0.85, true);
        }
        BigFileRounds(kPort);
    }
    p.kill();
    p.waitForFinished(5000);
    return rc;
}
