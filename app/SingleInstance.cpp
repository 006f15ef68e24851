/*
 * Lets one process hold a lock file while later starts pass it a path over a local socket. Acquire
 * tries the lock first and connects only when another process has it, then sends the path and
 * waits for two answers. The holder calls Listen after Acquire; it decodes the same framing and
 * answers from the Qt event loop. If Listen fails, its reason goes into the lock file, where a
 * later Acquire finds it.
 */
#include "SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CodePage.h"
#include "LocalSocketPath.h"
#include "Logger.h"
#include "StopSignal.h"

namespace {
constexpr quint32 kMaxBytes = 64 * 1024;  // a path, not a payload
constexpr int kTimeoutMs = 5000;
// A wait for the running instance looks for a stop signal this often.
constexpr int kSliceMs = 100;
// The longest note on why the holder takes no hand-overs.
constexpr size_t kMaxNote = 1024;

// lstat does not follow a final link, so a link in place of the folder is refused. Any group or
// other permission bit also refuses it: 0750 & 077 leaves 050, while 0700 leaves 0.
bool OwnPrivateFolder(const std::string& dir)
{
    struct stat st {};
    return lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// Why a runtime folder is refused, for the user.
std::string WhyNotPrivate(const std::string& dir)
{
    // Same tests in the same order as OwnPrivateFolder, so whatever passes the first three can
    // only have failed on its mode. Call it only after that function said no.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0)
        return std::string("it cannot be read (") + std::strerror(errno) + ")";
    if (!S_ISDIR(st.st_mode))
        return "it is not a folder";
    if (st.st_uid != getuid())
        return "it belongs to user " + std::to_string(st.st_uid);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("its mode is ") + mode + ", not 0700";
}

std::wstring DecodeUtf16(const QByteArray& bytes)
{
    std::u16string units;
    // Low byte first: 41 00 gives "A". Without the unsigned char casts a byte from 0x80 up would
    // be sign-extended and spoil the other half of the unit.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back((char16_t)((unsigned char)bytes[i] | ((unsigned char)bytes[i + 1] << 8)));
    return kvt::Utf16ToWide(units);
}
}  // namespace

CSingleInstance::CSingleInstance(const CString& ident)
{
    std::string name = kvt::WideToUtf8Str(ident.str());
    // Works on UTF-8 bytes, so a two-byte letter becomes two underscores. A slash is replaced too,
    // which keeps the name a single path component.
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'))
            c = '_';
    std::vector<std::string> notes;
    m_strBase = RuntimeDir(&notes) + "/" + name;
    // A refused folder would otherwise go unnoticed: say so where the user looks.
    for (const std::string& note : notes) {
        std::fprintf(stderr, "KvtApp: %s\n", note.c_str());
        CLogger::Instance()->Log(1, L"CSingleInstance %ls", kvt::Utf8ToWideStr(note).c_str());
    }
}

CSingleInstance::~CSingleInstance()
{
    Release();
}

// The first variable naming a private folder wins; unset or empty ones are skipped without a note.
// The fallback is returned even when it is unusable, so a caller must test the folder before using
// it, as Acquire does.
std::string CSingleInstance::RuntimeDir(std::vector<std::string>* pNotes)
{
    for (const char* var : {"KVT_RUNTIME_DIR", "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(var);
        if (!v || !*v)
            continue;
        if (OwnPrivateFolder(v))
            return v;
        if (pNotes)
            pNotes->push_back(std::string(var) + " " + v + " is ignored: " + WhyNotPrivate(v));
    }
    const std::string dir = "/tmp/kvtapp-" + std::to_string(getuid());
    // The result is not needed: the folder usually exists already, and the ownership test decides
    // whether it will do.
    mkdir(dir.c_str(), 0700);
    if (pNotes && !OwnPrivateFolder(dir))
        pNotes->push_back("the runtime folder " + dir + " cannot be used: " + WhyNotPrivate(dir) +
                          "; set KVT_RUNTIME_DIR to a folder of your own with mode 0700");
    return dir;
}

// A four-byte length, low byte first, then the UTF-16 units. The length counts bytes, not units:
// "A" gives 02 00 00 00 41 00, and an empty path gives four zero bytes.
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

CSingleInstance::Result CSingleInstance::Acquire(const std::wstring& pathToOpen, const std::function<void()>& onTaken)
{
    m_bStopped = false;
    m_strCause.clear();
    // A repeated call by the holder ends here; the path is not looked at.
    if (m_nLockFd >= 0)
        return kFirst;
    if (!OwnPrivateFolder(GetRuntimeFolder()))
        return kRefused;  // a folder others could tamper with
    const std::string lockPath = m_strBase + ".lock";
    // Opened without O_TRUNC, because the file may carry the current holder's note. O_CLOEXEC
    // matters since a flock lasts as long as any copy of the descriptor: a started program
    // inheriting it would keep the lock after this process ends.
    const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_strCause = "cannot make the lock file " + lockPath + ": " + std::strerror(errno);
        return kError;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // A note left by an earlier holder is not this one's.
        if (ftruncate(fd, 0) != 0)
            CLogger::Instance()->Log(1, L"CSingleInstance cannot empty %ls", kvt::Utf8ToWideStr(lockPath).c_str());
        m_nLockFd = fd;
        return kFirst;
    }
    // Saved first, as close may change errno.
    const int err = errno;
    close(fd);
    // Only EWOULDBLOCK means that another process holds the lock.
    if (err != EWOULDBLOCK) {
        m_strCause = "cannot lock " + lockPath + ": " + std::strerror(err);
        return kError;
    }
    const int connected = ConnectSliced(kTimeoutMs);
    if (connected < 0) {
        if (m_bStopped)
            return kStopped;
        // No connection, but the lock is held: a note means the holder could not listen, an empty
        // one that it is merely unreachable.
        m_strCause = ReadHolderNote();
        return m_strCause.empty() ? kRunning : kNoHandOver;
    }
    QLocalSocket socket;
    if (!socket.setSocketDescriptor(connected)) {
        // The socket did not take over the descriptor, so it is closed here.
        close(connected);
        return kRunning;
    }
    const std::string msg = EncodePath(pathToOpen);
    socket.write(msg.data(), (qint64)msg.size());
    if (!WaitSliced(socket, kTimeoutMs,
                    [&](int ms) { return socket.bytesToWrite() == 0 || socket.waitForBytesWritten(ms); }))
        return Unanswered();
    // The first instance acknowledges the path ("+") at once, then answers
    // "1" opened or "0" not. A failed open shows its message there first, so
    // the answer is awaited as long as the connection lasts (it ends with
    // that instance), or until a stop signal ends this start.
    const auto readable = [&](int ms) { return socket.bytesAvailable() > 0 || socket.waitForReadyRead(ms); };
    char answer = 0;
    if (!WaitSliced(socket, kTimeoutMs, readable) || socket.read(&answer, 1) != 1 || answer != '+')
        return Unanswered();
    // Called once the holder has the path, before the wait without a time limit.
    if (onTaken)
        onTaken();
    if (!WaitSliced(socket, -1, readable))
        return Unanswered();
    // Only an explicit "0" counts as not opened. After the "+", a failed read or any other byte
    // still counts as handed over.
    return socket.read(&answer, 1) == 1 && answer == '0' ? kNotOpened : kHandedOver;
}

// Calls waitFor in slices of at most 100 ms; with 5000 ms allowed and 4950 gone, the last slice is
// 50. A negative ms sets no limit. False means stop signal, timeout or lost connection, and
// m_bStopped marks the first.
bool CSingleInstance::WaitSliced(QLocalSocket& socket, int ms, const std::function<bool(int)>& waitFor)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (kvt::IsStopSignalPending()) {
            m_bStopped = true;
            return false;
        }
        const qint64 left = ms < 0 ? kSliceMs : std::min<qint64>(kSliceMs, ms - t.elapsed());
        if (left <= 0)
            return false;
        if (waitFor(int(left)))
            return true;
        // Tested after waitFor, so an answer that arrived just before the connection closed is
        // still used.
        if (socket.state() == QLocalSocket::UnconnectedState)
            return false;
    }
}

CSingleInstance::Result CSingleInstance::Unanswered() const
{
    return m_bStopped ? kStopped : kRunning;
}

int CSingleInstance::ConnectSliced(int ms)
{
    CLocalSocketPath address(GetSocketPath());
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (kvt::IsStopSignalPending()) {
            m_bStopped = true;
            return -1;
        }
        const int fd = address.Connect();
        // Only EAGAIN is retried, until ms has passed; any other error, such as a missing socket,
        // returns at once.
        if (fd >= 0 || errno != EAGAIN || t.elapsed() >= ms)
            return fd;
        QThread::msleep(20);  // its queue is full: it is busy, not gone
    }
}

std::string CSingleInstance::ReadHolderNote() const
{
    // Needs no lock, as flock does not block reading. A failed read looks the same as an empty
    // note.
    const int fd = open((m_strBase + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return {};
    char buf[kMaxNote];
    const ssize_t n = read(fd, buf, sizeof buf);
    close(fd);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Requires the lock from Acquire; without it the call fails with an empty m_strCause. The result
// of onPath becomes the answer sent to the later start.
bool CSingleInstance::Listen(std::function<bool(const std::wstring& path)> onPath)
{
    m_strCause.clear();
    if (m_nLockFd < 0)
        return false;
    m_address = std::make_unique<CLocalSocketPath>(GetSocketPath());
    const int fd = m_address->Listen(16);
    m_server = std::make_unique<QLocalServer>();
    if (fd < 0 || !m_server->listen(fd)) {
        // The text is built before the resets below destroy the objects that hold the error.
        m_strCause = fd < 0 ? m_address->Error()
                            : "cannot listen on " + GetSocketPath() + ": " + m_server->errorString().toStdString();
        m_server.reset();
        if (fd >= 0) {
            close(fd);
            unlink(GetSocketPath().c_str());
        }
        m_address.reset();
        // Later starts find no socket: the lock file tells them why.
        const std::string note = m_strCause.substr(0, kMaxNote);
        // Emptied first, so that a shorter note does not keep the tail of a longer one.
        if (ftruncate(m_nLockFd, 0) != 0 || pwrite(m_nLockFd, note.data(), note.size(), 0) != ssize_t(note.size()))
            CLogger::Instance()->Log(1, L"CSingleInstance cannot note why it takes no hand-overs");
        return false;
    }
    QLocalServer* server = m_server.get();
    // The server is the context object, so the connection ends when Release destroys it.
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onPath] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, server, onPath] {
                // Peeking leaves the length in the buffer, so each readyRead can start again from
                // the beginning until the whole message is there. For "A" nothing is consumed
                // before 6 bytes have arrived.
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
                s->write("+", 1);
                s->flush();
                // The file opens from the loop, not inside the socket's signal:
                // the later start may end while it opens (a box waits for the
                // user), and its connection is deleted meanwhile.
                QTimer::singleShot(0, server, [alive = QPointer<QLocalSocket>(s), path, onPath] {
                    // Without a callback the path counts as opened.
                    const bool opened = !onPath || onPath(path);
                    if (!alive)
                        return;
                    alive->write(opened ? "1" : "0", 1);
                    alive->flush();
                });
            });
        }
    });
    return true;
}

void CSingleInstance::Release()
{
    // The lock goes last, so no other start can become the first instance while this server is
    // still closing. The tests allow repeated calls.
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    m_address.reset();
    if (m_nLockFd >= 0) {
        close(m_nLockFd);  // releases the lock
        m_nLockFd = -1;
    }
}
