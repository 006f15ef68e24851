#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstdlib>

#include "CodePage.h"

namespace {
constexpr quint32 kMaxBytes = 64 * 1024;  // a path, not a payload
constexpr int kTimeoutMs = 5000;

bool OwnPrivateFolder(const std::string& dir)
{
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

std::wstring DecodeUtf16(const QByteArray& bytes)
{
    std::u16string units;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back((char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));
    return kvt::Utf16ToWide(units);
}
}  // namespace

CSingleInstance::CSingleInstance(const CString& ident)
{
    std::string name = kvt::WideToUtf8Str(ident.str());
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            c = '_';
    m_strBase = RuntimeDir() + "/" + name;
}

CSingleInstance::~CSingleInstance() { Release(); }

std::string CSingleInstance::RuntimeDir()
{
    for (const char* var : {"KVT_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(var);
        if (v && *v && OwnPrivateFolder(v))
            return v;
    }
    const std::string dir = "/tmp/kvtapp-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return dir;
    return dir;
}

std::string CSingleInstance::EncodePath(const std::wstring& path)
{
    const std::u16string units = kvt::WideToUtf16(path);
    const quint32 cb = (quint32)(units.size() * 2);
    std::string msg;
    for (int i = 0; i < 4; ++i)
        msg.push_back((char)((cb >> (8 * i)) & 0xFF));
    for (char16_t u : units) {
        msg.push_back((char)(u & 0xFF));
        msg.push_back((char)(u >> 8));
    }
    return msg;
}

CSingleInstance::Result CSingleInstance::Acquire(const std::wstring& pathToOpen)
{
    if (m_nLockFd >= 0)
        return kFirst;
    const std::string dir = m_strBase.substr(0, m_strBase.rfind('/'));
    if (!OwnPrivateFolder(dir))
        return kError;  // a folder others could tamper with
    const int fd = open((m_strBase + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return kError;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        m_nLockFd = fd;
        return kFirst;
    }
    close(fd);
    if (errno != EWOULDBLOCK)
        return kError;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_strBase + ".sock"));
    if (!socket.waitForConnected(kTimeoutMs))
        return kRunning;
    const std::string msg = EncodePath(pathToOpen);
    socket.write(msg.data(), (qint64)msg.size());
    if (!socket.waitForBytesWritten(kTimeoutMs))
        return kRunning;
    // The first instance answers once it has taken the path.
    if (!socket.waitForReadyRead(kTimeoutMs))
        return kRunning;
    return kHandedOver;
}

bool CSingleInstance::Listen(std::function<void(const std::wstring& path)> onPath)
{
    if (m_nLockFd < 0)
        return false;
    const QString name = QString::fromStdString(m_strBase + ".sock");
    QLocalServer::removeServer(name);  // a socket file left by a crash; we hold the lock
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        m_server.reset();
        return false;
    }
    QLocalServer* server = m_server.get();
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onPath] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, onPath] {
                const QByteArray head = s->peek(4);
                if (head.size() < 4)
                    return;
                const quint32 cb = (quint32)(unsigned char)head[0] | ((quint32)(unsigned char)head[1] << 8) |
                                   ((quint32)(unsigned char)head[2] << 16) | ((quint32)(unsigned char)head[3] << 24);
                if (cb > kMaxBytes || cb % 2 != 0) {
                    s->abort();  // not one of ours
                    return;
                }
                if (s->bytesAvailable() < (qint64)(4 + cb))
                    return;
                s->read(4);
                const std::wstring path = DecodeUtf16(s->read(cb));
                if (onPath)
                    onPath(path);
                s->write("1", 1);
                s->flush();
            });
        }
    });
    return true;
}

void CSingleInstance::Release()
{
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_nLockFd >= 0) {
        close(m_nLockFd);  // releases the lock
        m_nLockFd = -1;
    }
}
