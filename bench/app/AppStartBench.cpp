// Time from process start until the remote server answers "L" on TCP:
// KvtApp against a bare Qt main window that answers on TCP once shown,
// started the same way, alternating, in a private network namespace.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchRounds.h"
#include "ReplyEnd.h"

namespace {

const int kRounds = 9;
const int kLimitMs = 30000;
const int kPort = 5810;

// Connected to the loopback port, or -1 while nobody listens there.
int TryConnect()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// True when a whole reply (up to "}#") comes within ms.
bool ReadReply(int fd, int ms)
{
    QElapsedTimer t;
    t.start();
    CReplyEnd end;
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        if (end.Feed(buf, size_t(n)))
            return true;
    }
    return false;
}

// Seconds from start until "L" is answered on the port; -1 on failure.
double TimeToAnswer(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QString& runDir)
{
    for (const QString& f : QDir(runDir).entryList({"*.sock", "*.lock"}, QDir::System | QDir::Files))
        QFile::remove(runDir + "/" + f);
    static const std::string request = R"({"F":"L"}#)";
    QProcess p;
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double seconds = -1;
    while (t.elapsed() < kLimitMs && p.state() != QProcess::NotRunning) {
        const int fd = TryConnect();
        if (fd < 0) {
            ::usleep(300);
            continue;
        }
        const bool answered = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size()) &&
                              ReadReply(fd, kLimitMs);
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
    const auto write = [&](const char* name, const QByteArray& body) {
        QFile f(prog + "/config/" + name);
        return f.open(QIODevice::WriteOnly) && f.write(body) == body.size();
    };
    // The remote server starts with the program, on loopback.
    if (!write("KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n") ||
        !write("DlgPar.cfg", "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\nLISTENADDR=127.0.0.1\r\nPORT=" +
                                 QByteArray::number(kPort) + "\r\n[FileEnd]\r\n")) {
        std::printf("AppStartBench: cannot write the configuration in %s\n", qPrintable(prog));
        return 1;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KVT_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_CONFIG_HOME", prog + "/xdg");
    env.insert("LD_LIBRARY_PATH", bin);

    std::vector<double> kvt, bare;
    const QStringList bareArgs{QString::number(kPort)};
    for (int i = 0; i < kRounds; ++i) {
        // Alternating order, so that what the machine does meanwhile falls on both alike.
        const bool bareFirst = i % 2;
        const double b0 = bareFirst ? TimeToAnswer(here + "/KvtBareWindow", bareArgs, env, prog + "/run") : 0;
        const double a = TimeToAnswer(prog + "/KvtApp", {}, env, prog + "/run");
        const double b = bareFirst ? b0 : TimeToAnswer(here + "/KvtBareWindow", bareArgs, env, prog + "/run");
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
