/*
 * Makes a listening or a connected Unix socket for one path. Listen and Connect both have
 * MakeAddress fill m_addr, then create the socket and bind or connect it; the caller owns the
 * descriptor returned. For a long path the folder's descriptor stays open until destruction,
 * because the address refers to it by number.
 */
#include "LocalSocketPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

CLocalSocketPath::CLocalSocketPath(std::string path) : m_strPath(std::move(path)) {}

CLocalSocketPath::~CLocalSocketPath()
{
    if (m_nDirFd >= 0)
        close(m_nDirFd);
}

void CLocalSocketPath::Fail(const char* what, int err)
{
    m_strError = std::string(what) + " " + m_strPath + ": " + std::strerror(err);
    // Set last, since building the text may change errno and callers test it, for example for
    // EAGAIN.
    errno = err;
}

bool CLocalSocketPath::MakeAddress()
{
    m_addr = {};
    m_addr.sun_family = AF_UNIX;
    // Strictly less leaves room for the terminating zero: with a field of 108 bytes, 107 fit
    // directly and 108 go through the folder.
    if (m_strPath.size() < sizeof m_addr.sun_path) {
        std::memcpy(m_addr.sun_path, m_strPath.c_str(), m_strPath.size() + 1);
        return true;
    }
    const std::string::size_type slash = m_strPath.rfind('/');
    // "/run/u/app.sock" splits into "/run/u" and "app.sock"; "/sock" keeps "/" as its folder, and
    // a bare name uses ".".
    const std::string dir = slash == std::string::npos ? "." : m_strPath.substr(0, slash ? slash : 1);
    const std::string name = m_strPath.substr(slash == std::string::npos ? 0 : slash + 1);
    if (m_nDirFd < 0)
        m_nDirFd = open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_nDirFd < 0) {
        Fail("cannot open the folder of", errno);
        return false;
    }
    const int n = std::snprintf(m_addr.sun_path, sizeof m_addr.sun_path, "/proc/self/fd/%d/%s", m_nDirFd, name.c_str());
    // snprintf returns the length it needed, so a value at or above the size means the name was
    // cut. With descriptor 7 the prefix takes 16 bytes, leaving 91 for the name.
    if (n < 0 || size_t(n) >= sizeof m_addr.sun_path) {
        Fail("the socket's name is too long for", ENAMETOOLONG);
        return false;
    }
    return true;
}

int CLocalSocketPath::Listen(int backlog)
{
    if (!MakeAddress())
        return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail("cannot make a socket for", errno);
        return -1;
    }
    // bind refuses a path that already exists, even with no listener behind it. Nothing here
    // checks for a live one, so the caller must settle that first.
    unlink(m_strPath.c_str());  // left by a process that ended without removing it
    if (bind(fd, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr) != 0) {
        const int err = errno;
        close(fd);
        // Without /proc, a long path cannot be bound at all: say which.
        Fail(m_strPath.size() < sizeof m_addr.sun_path ? "cannot bind" : "cannot bind (through /proc/self/fd)", err);
        return -1;
    }
    // The mode is set before listen, so it is in force before the first client can connect.
    if (chmod(m_strPath.c_str(), 0600) != 0 || listen(fd, backlog) != 0) {
        // Saved before close and unlink, which may overwrite errno.
        const int err = errno;
        close(fd);
        unlink(m_strPath.c_str());
        Fail("cannot listen on", err);
        return -1;
    }
    return fd;
}

int CLocalSocketPath::Connect()
{
    if (!MakeAddress())
        return -1;
    // Non-blocking while connecting: a full queue answers EAGAIN at once
    // instead of blocking until a listener that may hang accepts.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail("cannot make a socket for", errno);
        return -1;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&m_addr), sizeof m_addr) != 0) {
        const int err = errno;
        close(fd);
        Fail("cannot connect to", err);
        return -1;
    }
    return fd;
}
