/*
 * Builds a throwaway installation of the program in a temporary directory, runs it there and talks
 * to it over loopback TCP. Stage comes first: it fills the directory under m_prog, from which
 * StartAnswering then runs the program with the variables Environment sets. StartAnswering counts
 * the program as up only once a fresh connection from TryConnect gets a reply to AskL, which goes
 * through AskText.
 */
#include "AppStage.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstdio>
#include <string>

#include "ReplyEnd.h"

bool CAppStage::Stage(const char* bench, const QString& bin, int port,
                      const std::vector<std::pair<const char*, QByteArray>>& config)
{
    m_prog = m_dir.path() + "/prog";
    for (const char* sub : {"config", "lang", "run", "xdg"})
        QDir(m_prog).mkpath(sub);
    // The XDG convention wants a runtime directory that only its owner can enter, and Environment
    // passes this one as XDG_RUNTIME_DIR.
    QFile::setPermissions(RunDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The card library beside the program, as installed: it keeps its run
    // log beside itself, here rather than in the build.
    if (!QFile::copy(bin + "/KvtApp", Program()) || !QFile::copy(bin + "/libTessnet.so", m_prog + "/libTessnet.so") ||
        !QFile::copy(bin + "/lang/lang_chs.ini", m_prog + "/lang/lang_chs.ini")) {
        std::printf("%s: KvtApp, libTessnet.so or the language file missing in %s\n", bench, qPrintable(bin));
        return false;
    }
    const auto write = [&](const char* name, const QByteArray& body) {
        QFile f(m_prog + "/config/" + name);
        return f.open(QIODevice::WriteOnly) && f.write(body) == body.size();
    };
    bool ok =
        write("DlgPar.cfg", "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\nLISTENADDR=127.0.0.1\r\nPORT=" +
                                QByteArray::number(port) + "\r\n[FileEnd]\r\n");
    // A KvtCAD.cfg from the caller takes the place of the default one below, so it has to carry
    // LANGTYPE itself.
    bool ownMain = false;
    for (const auto& [name, body] : config) {
        ok = ok && write(name, body);
        ownMain = ownMain || QByteArray(name) == "KvtCAD.cfg";
    }
    if (!ownMain)
        ok = ok && write("KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n");
    if (!ok)
        std::printf("%s: cannot write the configuration in %s\n", bench, qPrintable(m_prog));
    return ok;
}

QProcessEnvironment CAppStage::Environment(const QString& bin) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KVT_RUNTIME_DIR", RunDir());
    env.insert("XDG_RUNTIME_DIR", RunDir());
    env.insert("XDG_CONFIG_HOME", m_prog + "/xdg");
    // m_prog stands first so that the copied libTessnet.so is found before the one in bin.
    env.insert("LD_LIBRARY_PATH", m_prog + ":" + bin);
    return env;
}

// Returns a connected socket that the caller must close, or -1.
int TryConnect(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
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

// Sends the request as it stands, so the caller supplies the closing '#'. An empty result means a
// failed send, a closed connection or no complete reply within ms.
std::string AskText(int fd, const std::string& request, int ms)
{
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return {};
    QElapsedTimer t;
    t.start();
    CReplyEnd end;
    std::string reply;
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        // Waiting in slices of 100 ms lets the loop check its deadline even when nothing arrives.
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return {};
        reply.append(buf, size_t(n));
        if (end.Feed(buf, size_t(n)))
            return reply;
    }
    return {};
}

bool AskL(int fd, int ms)
{
    return !AskText(fd, R"({"F":"L"}#)", ms).empty();
}

void ClearRunDir(const QString& runDir)
{
    // Qt lists sockets only under QDir::System; with QDir::Files alone the *.sock entries would
    // stay.
    for (const QString& f : QDir(runDir).entryList({"*.sock", "*.lock"}, QDir::System | QDir::Files))
        QFile::remove(runDir + "/" + f);
}

// The deadline is checked between tries only: with ms at 30000, a try begun at 29.9 s may last
// until about 35 s. After false the process may still be running, and ending it is up to the
// caller.
bool CAppStage::StartAnswering(QProcess& p, const QString& bin, int port, int ms) const
{
    ClearRunDir(RunDir());
    p.setProcessEnvironment(Environment(bin));
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(Program(), {});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && p.state() != QProcess::NotRunning) {
        const int fd = TryConnect(port);
        const bool ready = fd >= 0 && AskL(fd, 5000);
        if (fd >= 0)
            ::close(fd);
        if (ready)
            return true;
        QThread::msleep(100);
    }
    return false;
}
