// The real program staged into a program folder of its own (the program
// file, "config/KvtCAD.cfg" and the language), started headless with its
// libraries from the build.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <string>

namespace kvt::test {

// Moves this process into a network namespace of its own with loopback up;
// the reason when that cannot be made (the caller skips), else empty.
inline std::string EnterPrivateNetwork()
{
    if (unshare(CLONE_NEWNET) != 0)
        return std::string("no private network namespace (unshare: ") + std::strerror(errno) + ")";
    if (QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0)
        return "cannot bring up loopback in the namespace";
    return {};
}

inline QString BuiltProgram()
{
    return qEnvironmentVariable("KVT_TEST_BIN_DIR") + "/KvtApp";
}

// False when a file could not be put in place.
inline bool StageProgram(const QString& prog)
{
    for (const char* sub : {"config", "lang", "run", "xdg"})
        QDir(prog).mkpath(sub);
    const QString src = qEnvironmentVariable("KVT_SOURCE_DIR");
    // The card library beside the program, as installed: it keeps its run
    // log and bound cards beside itself, here rather than in the build.
    if (!QFile::copy(BuiltProgram(), prog + "/KvtApp") ||
        !QFile::copy(qEnvironmentVariable("KVT_TEST_BIN_DIR") + "/libTessnet.so", prog + "/libTessnet.so") ||
        !QFile::copy(src + "/dist/lang/lang_chs.ini", prog + "/lang/lang_chs.ini"))
        return false;
    QFile cfg(prog + "/config/KvtCAD.cfg");
    if (!cfg.open(QIODevice::WriteOnly) || cfg.write("[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n") < 0)
        return false;
    return QFile::setPermissions(prog + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Every run log of the program folder, day by day.
inline QString ProgramRunLog(const QString& prog)
{
    QString text;
    QDirIterator it(prog + "/Log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

inline QProcessEnvironment ProgramEnvironment(const QString& prog)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KVT_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_CONFIG_HOME", prog + "/xdg");
    env.insert("LD_LIBRARY_PATH", prog + ":" + qEnvironmentVariable("KVT_TEST_BIN_DIR"));
    return env;
}

// Connects to 127.0.0.1:port, retrying while the program comes up; -1 when
// nothing listens within ms.
inline int ConnectWithin(int port, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(uint16_t(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (fd >= 0)
            close(fd);
        QThread::msleep(100);
    }
    return -1;
}

}  // namespace kvt::test
