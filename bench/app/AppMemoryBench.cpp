// The program's memory after hosts open and close big drawings: a host opens
// ("ODC") and closes ("CDC") a drawing of 200,000 shapes of the program's own
// format ten times; the figure is how much more the program holds (its
// resident set) once it is idle again than before the first open. Each
// round is a fresh KvtApp, started as the other program benchmarks start it
// (main window on the offscreen platform, in a private network namespace);
// its floor, in turns with it, is the same ten cycles of a drawing of 10
// shapes. The time of a cycle is reported beside it: the opens follow each
// other at once, as a station's do, and reuse the memory the close before
// freed. Goal: under 50 MB.
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "AppStage.h"
#include "NativeDrawing.h"
#include "ProcStatus.h"

namespace {

const int kPort = 5817;
const int kStartMs = 30000;
const int kReplyMs = 600000;
const int kShapes = 200000;
const int kCycles = 10;
const double kGoalMb = 50;

struct tagRound {
    double keptMb = 0;
    double cycleMs = 0;
    bool ok = false;
};

// The program gives freed memory back once it has been quiet for 2 s.
const int kQuietMs = 3000;

// The resident set of pid once it stays within 1 MB for 300 ms (at most 5 s).
double SettledRssMb(qint64 pid)
{
    long last = ProcStatusKb("VmRSS:", long(pid));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        QThread::msleep(300);
        const long now = ProcStatusKb("VmRSS:", long(pid));
        if (std::labs(now - last) < 1024)
            return double(now) / 1024;
        last = now;
    }
    return double(last) / 1024;
}

// A fresh program: its memory before the first open, kCycles opens and
// closes of path (its title title), and its memory after.
tagRound Cycles(const CAppStage& stage, const QString& bin, const std::string& path, const std::string& title)
{
    tagRound r;
    QProcess p;
    if (!stage.StartAnswering(p, bin, kPort, kStartMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    const int fd = TryConnect(kPort);
    r.ok = fd >= 0;
    const double before = SettledRssMb(p.processId());
    QElapsedTimer t;
    t.start();
    for (int i = 0; r.ok && i < kCycles; ++i)
        r.ok = AskText(fd, R"({"F":"ODC","DP":")" + path + "\"}#", kReplyMs).find("\"S\":1") != std::string::npos &&
               AskText(fd, R"({"F":"CDC","DC":[")" + title + "\"]}#", kReplyMs).find("\"S\":1") != std::string::npos;
    r.cycleMs = double(t.elapsed()) / kCycles;
    QThread::msleep(kQuietMs);
    r.keptMb = SettledRssMb(p.processId()) - before;
    if (fd >= 0)
        ::close(fd);
    p.kill();
    p.waitForFinished(5000);
    return r;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

// "AppMemoryBench [ROUNDS]": 3 rounds unless told.
int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // The drawing's text needs fonts.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (unshare(CLONE_NEWNET) != 0 || QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0) {
        std::printf("AppMemoryBench: skipped, no private network namespace (%s)\n", std::strerror(errno));
        return 0;
    }
    QTemporaryDir files;
    const QString big = files.path() + "/big.qdxx", small = files.path() + "/small.qdxx";
    if (!MakeNative(big, kShapes) || !MakeNative(small, 10)) {
        std::printf("AppMemoryBench: cannot write the drawings: FAILED\n");
        return 1;
    }
    const QString bin = QCoreApplication::applicationDirPath() + "/../bin";
    CAppStage stage;
    if (!stage.Stage("AppMemoryBench", bin, kPort))
        return 1;
    std::vector<double> kept, floor, cycleMs, floorMs;
    for (int round = 0; round < rounds; ++round) {
        // In turns, the floor first every other round.
        for (int i = 0; i < 2; ++i) {
            const bool bBig = (i == 0) == (round % 2 == 0);
            const tagRound r = bBig ? Cycles(stage, bin, big.toStdString(), "big.qdxx")
                                    : Cycles(stage, bin, small.toStdString(), "small.qdxx");
            if (!r.ok) {
                std::printf("AppMemoryBench: KvtApp did not start, or an open or a close failed: FAILED\n");
                return 1;
            }
            (bBig ? kept : floor).push_back(r.keptMb);
            (bBig ? cycleMs : floorMs).push_back(r.cycleMs);
        }
    }
    const double median = Median(kept);
    std::printf(
        "Memory a program holds more once idle after %d opens (\"ODC\") and closes (\"CDC\") by a host of a drawing of "
        "%d shapes of its own format: median %.1f MB (spread %.1f to %.1f, %d rounds, a fresh program each; floor, a "
        "drawing of 10 shapes: %.1f MB), goal under %.0f MB%s\n",
        kCycles, kShapes, median, *std::min_element(kept.begin(), kept.end()),
        *std::max_element(kept.begin(), kept.end()), rounds, Median(floor), kGoalMb,
        median < kGoalMb ? "" : " NOT met");
    std::printf("  a cycle of the big drawing: median %.0f ms (the small one's: %.0f ms)\n", Median(cycleMs),
                Median(floorMs));
    return 0;
}
