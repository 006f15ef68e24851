// Time from process start until the main window is shown and its message
// loop answers on the hand-over socket: KvtApp against a bare Qt main window
// started the same way, alternating, in a private network namespace.
// Prints the medians' ratio of this run.
#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "SingleInstance.h"

namespace {

const int kRounds = 7;
const int kLimitMs = 30000;

// Milliseconds from start until a hand-over on a socket in runDir is answered; -1 on failure.
double TimeToAnswer(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QString& runDir)
{
    for (const QString& f : QDir(runDir).entryList({"*.sock", "*.lock"}, QDir::System | QDir::Files))
        QFile::remove(runDir + "/" + f);
    const std::string hello = CSingleInstance::EncodePath(L"");
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double ms = -1;
    while (t.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
        const QStringList socks = QDir(runDir).entryList({"*.sock"}, QDir::System);
        if (!socks.isEmpty()) {
            QLocalSocket s;
            s.connectToServer(runDir + "/" + socks.first());
            if (s.waitForConnected(1000)) {
                s.write(hello.data(), (qint64)hello.size());
                if (s.waitForBytesWritten(1000) && s.waitForReadyRead(kLimitMs)) {
                    ms = t.nsecsElapsed() / 1e6;
                    break;
                }
            }
        }
        QThread::usleep(500);
    }
    p.kill();
    p.waitForFinished(5000);
    return ms;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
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
    QTemporaryDir dir;
    const QString prog = dir.path() + "/prog";
    for (const char* sub : {"config", "lang", "run", "xdg"})
        QDir(prog).mkpath(sub);
    QFile::setPermissions(prog + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!QFile::copy(bin + "/KvtApp", prog + "/KvtApp") ||
        !QFile::copy(bin + "/lang/lang_chs.ini", prog + "/lang/lang_chs.ini")) {
        std::printf("AppStartBench: KvtApp or its language file missing in %s\n", qPrintable(bin));
        return 1;
    }
    QFile cfg(prog + "/config/KvtCAD.cfg");
    cfg.open(QIODevice::WriteOnly);
    cfg.write("[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n");
    cfg.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KVT_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_CONFIG_HOME", prog + "/xdg");
    env.insert("LD_LIBRARY_PATH", bin);

    std::vector<double> kvt, bare;
    for (int i = 0; i < kRounds; ++i) {
        const double a = TimeToAnswer(prog + "/KvtApp", {}, env, prog + "/run");
        const double b = TimeToAnswer(here + "/KvtBareWindow", {prog + "/run/bare.sock"}, env, prog + "/run");
        if (a < 0 || b < 0) {
            std::printf("AppStartBench: a start did not answer (KvtApp %.1f, bare %.1f)\n", a, b);
            return 1;
        }
        kvt.push_back(a);
        bare.push_back(b);
    }
    const double mk = Median(kvt), mb = Median(bare);
    std::printf("start to idle main window, median of %d: KvtApp / bare Qt window = %.2f\n", kRounds, mk / mb);
    return 0;
}
