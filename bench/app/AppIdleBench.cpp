// Wake-ups of an idle KvtApp: its remote server listening, a simulated card
// open, no drawing edited, no mark, no client. Counted as the voluntary
// context switches of all its threads (/proc/<pid>/task/*/status) over
// windows of a few seconds, beside a bare Qt main window measured the same
// way in the same run, in a private network namespace.
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AppStage.h"

namespace {

const int kPort = 5811;
const int kLimitMs = 30000;
const int kSettleMs = 3000;
const int kWindows = 5;
const int kWindowMs = 3000;
const double kGoal = 20;

struct tagTask {
    QString strName;
    long long nVoluntary = 0;
};

// The threads of pid, by id: name and voluntary context switches so far.
std::map<QString, tagTask> ReadTasks(qint64 pid)
{
    std::map<QString, tagTask> tasks;
    const QString root = QString("/proc/%1/task").arg(pid);
    for (const QString& tid : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(root + "/" + tid + "/status");
        if (!f.open(QIODevice::ReadOnly))
            continue;
        tagTask t;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("Name:"))
                t.strName = QString::fromUtf8(line.mid(5).trimmed());
            else if (line.startsWith("voluntary_ctxt_switches:"))
                t.nVoluntary = line.mid(24).trimmed().toLongLong();
        }
        tasks[tid] = t;
    }
    return tasks;
}

// Wake-ups per second of each window, and the threads' share of them.
struct tagIdle {
    std::vector<double> vecRates;
    std::map<QString, long long> mapByThread;  // thread name: wake-ups over all windows
};

// Whole reply of request on a fresh connection holds want.
bool Answers(const char* request, const char* want)
{
    const int fd = TryConnect(kPort);
    if (fd < 0)
        return false;
    const std::string reply = AskText(fd, request, 5000);
    ::close(fd);
    return reply.find(want) != std::string::npos;
}

// Starts program, waits until it answers (and, with a card, lists it),
// lets it settle and counts its wake-ups; false when it never answered.
bool MeasureIdle(const QString& program, const QStringList& args, const QProcessEnvironment& env, const QString& runDir,
                 bool card, tagIdle& idle)
{
    ClearRunDir(runDir);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    QElapsedTimer t;
    t.start();
    bool ready = false;
    while (!ready && t.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
        ready = Answers(R"({"F":"L"}#)", "\"S\":1") && (!card || Answers(R"({"F":"GADS"}#)", "SIMCARD01"));
        if (!ready)
            QThread::msleep(100);
    }
    if (ready) {
        QThread::msleep(kSettleMs);
        for (int w = 0; w < kWindows; ++w) {
            const auto before = ReadTasks(p.processId());
            QElapsedTimer window;
            window.start();
            QThread::msleep(kWindowMs);
            const auto after = ReadTasks(p.processId());
            const double seconds = window.nsecsElapsed() / 1e9;
            long long sum = 0;
            for (const auto& [tid, task] : after) {
                auto it = before.find(tid);
                const long long n = task.nVoluntary - (it == before.end() ? 0 : it->second.nVoluntary);
                sum += n;
                idle.mapByThread[tid == QString::number(p.processId()) ? "main thread" : task.strName] += n;
            }
            idle.vecRates.push_back(sum / seconds);
        }
    }
    p.kill();
    p.waitForFinished(5000);
    return ready;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The busiest threads, "name n/s".
std::string Busiest(const tagIdle& idle, int count)
{
    std::vector<std::pair<long long, QString>> v;
    for (const auto& [name, n] : idle.mapByThread)
        v.emplace_back(n, name);
    std::sort(v.rbegin(), v.rend());
    std::string text;
    const double seconds = kWindows * kWindowMs / 1e3;
    for (int i = 0; i < count && i < int(v.size()); ++i)
        text += (i ? ", " : "") + v[size_t(i)].second.toStdString() + " " +
                std::to_string(int(v[size_t(i)].first / seconds + 0.5)) + "/s";
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (unshare(CLONE_NEWNET) != 0 || QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0) {
        std::printf("AppIdleBench: skipped, no private network namespace (%s)\n", std::strerror(errno));
        return 0;
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString bin = here + "/../bin";
    CAppStage stage;
    const QByteArray sim =
        "[FileBegin]\r\n[MarkSim]\r\nCount=1\r\nEnable=1\r\nIoFile=\r\nSvgFolder=\r\n"
        "TimeScale=1.000000e+00\r\nZdcPar=\r\n[FileEnd]\r\n";
    if (!stage.Stage("AppIdleBench", bin, kPort,
                     {{"KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n[FileEnd]\r\n"},
                      {"MarkSim.cfg", sim}}))
        return 1;
    const QProcessEnvironment env = stage.Environment(bin);
    tagIdle kvt, bare;
    if (!MeasureIdle(stage.Program(), {}, env, stage.RunDir(), true, kvt) ||
        !MeasureIdle(here + "/KvtBareWindow", {QString::number(kPort)}, env, stage.RunDir(), false, bare)) {
        std::printf("AppIdleBench: a program did not answer (KvtApp with its simulated card, or the bare window)\n");
        return 1;
    }
    const double median = Median(kvt.vecRates);
    const auto [lo, hi] = std::minmax_element(kvt.vecRates.begin(), kvt.vecRates.end());
    std::printf(
        "idle KvtApp (server on, simulated card open, no client): median %.1f wake-ups/s (spread %.1f to %.1f, "
        "%d windows of %d s; bare Qt window %.1f/s; busiest: %s), goal under %.0f%s\n",
        median, *lo, *hi, kWindows, kWindowMs / 1000, Median(bare.vecRates), Busiest(kvt, 4).c_str(), kGoal,
        median < kGoal ? "" : " NOT met");
    return 0;
}
