// Time from process start until the remote server answers "L" on TCP:
// KvtApp against a bare Qt main window that answers on TCP once shown,
// started the same way, alternating, in a private network namespace.
#include <sched.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "AppStage.h"
#include "BenchRounds.h"

namespace {

const int kRounds = 9;
const int kLimitMs = 30000;
const int kPort = 5810;

// Seconds from start until "L" is answered on the port; -1 on failure.
double TimeToAnswer(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QString& runDir)
{
    ClearRunDir(runDir);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double seconds = -1;
    while (t.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
        const int fd = TryConnect(kPort);
        if (fd < 0) {
            ::usleep(300);
            continue;
        }
        const bool answered = AskL(fd, kLimitMs);
        ::close(fd);
        if (answered)
            seconds = t.nsecsElapsed() / 1e9;
        break;
    }
    p.kill();
    p.waitForFinished(5000);
    return seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (unshare(CLONE_NEWNET) != 0 || QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0) {
        std::printf("AppStartBench: skipped, no private network namespace (%s)\n", std::strerror(errno));
        return 0;
    }
    const QString here = QCoreApplication::applicationDirPath();
    const QString bin = here + "/../bin";
    CAppStage stage;
    if (!stage.Stage("AppStartBench", bin, kPort))
        return 1;
    const QProcessEnvironment env = stage.Environment(bin);
    const QString prog = stage.Program();
    const QString run = stage.RunDir();

    std::vector<double> kvt, bare;
    const QStringList bareArgs{QString::number(kPort)};
    for (int i = 0; i < kRounds; ++i) {
        // Alternating order, so that what the machine does meanwhile falls on both alike.
        const bool bareFirst = i % 2;
        const double b0 = bareFirst ? TimeToAnswer(here + "/KvtBareWindow", bareArgs, env, run) : 0;
        const double a = TimeToAnswer(prog, {}, env, run);
        const double b = bareFirst ? b0 : TimeToAnswer(here + "/KvtBareWindow", bareArgs, env, run);
        if (a < 0 || b < 0) {
            std::printf("AppStartBench: a start did not answer \"L\" (KvtApp %.3f s, bare %.3f s)\n", a, b);
            return 1;
        }
        kvt.push_back(a);
        bare.push_back(b);
    }
    CBenchRounds(kvt, bare).Report("start until \"L\" is answered: KvtApp / bare Qt window answering on TCP", 1.6);
    return 0;
}
