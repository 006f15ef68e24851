// "L" round trips per second of the whole program: KvtApp with its main
// window, its message loop and the idle pass that follows its events, its
// remote server on loopback, driven by 1 and 50 clients, as ratios to a poll
// echo server in this process answering each frame with a reply of the same
// size, in interleaved rounds, in a private network namespace. (RemoteBench
// measures the server alone, without the frame.)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "AppStage.h"
#include "BenchRounds.h"
#include "EchoServer.h"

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
    ClearRunDir(stage.RunDir());
    QProcess p;
    p.setProcessEnvironment(stage.Environment(bin));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(stage.Program(), {});
    QElapsedTimer t;
    t.start();
    bool ready = false;
    while (!ready && t.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
        const int fd = TryConnect(kPort);
        ready = fd >= 0 && AskL(fd, 5000);
        if (fd >= 0)
            ::close(fd);
        if (!ready)
            QThread::msleep(100);
    }
    int rc = 0;
    if (!ready) {
        std::printf("AppRemoteBench: KvtApp did not answer \"L\"\n");
        rc = 1;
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
    }
    p.kill();
    p.waitForFinished(5000);
    return rc;
}
