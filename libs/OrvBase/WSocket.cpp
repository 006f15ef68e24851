/*
 * A TCP client connection on a non-blocking socket, where poll before each step supplies the
 * time-outs. Connection must succeed before data can be sent or read; until then, and after Close,
 * both calls return -1.
 */
#include "WSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

namespace {

// Waits for events on fd; false on time-out or failure.
bool WSocketWait(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // poll takes a negative time as endless, so it is turned into no wait at all.
        const int r = ::poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (r < 0 && errno == EINTR)
            continue;
        return r > 0;
    }
}

}  // namespace

CWSocket::CWSocket() = default;

CWSocket::~CWSocket()
{
    Close();
}

void CWSocket::SetTimeOutTime(int connectMs, int sendMs, int receiveMs)
{
    m_nConnectMs = connectMs;
    m_nSendMs = sendMs;
    m_nReceiveMs = receiveMs;
}

BOOL CWSocket::Connection(DWORD addrHostOrder, int port, int)
{
    Close();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return FALSE;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(addrHostOrder);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) {
        int err = errno;
        if (err == EINPROGRESS && WSocketWait(fd, POLLOUT, m_nConnectMs)) {
            // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded,
            // with 0 for connected.
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                err = errno;
        } else if (err == EINPROGRESS) {
            err = ETIMEDOUT;
        }
        if (err != 0) {
            ::close(fd);
            return FALSE;
        }
    }
    m_fd = fd;
    return TRUE;
}

// Returns len or -1, never a partial count: after -1 some bytes may already have gone out. The
// time-out applies to each wait, not to the whole transfer.
int CWSocket::SendData(const char* data, int len)
{
    if (m_fd < 0 || !data || len < 0)
        return -1;
    int sent = 0;
    while (sent < len) {
        if (!WSocketWait(m_fd, POLLOUT, m_nSendMs))
            return -1;
        // Without MSG_NOSIGNAL, a peer that has closed would raise SIGPIPE, which by default ends
        // the program.
        const ssize_t n = ::send(m_fd, data + sent, size_t(len - sent), MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return -1;
        sent += int(n);
    }
    return sent;
}

// Returns after one successful recv, so the count may be below max and a longer message needs
// further calls. 0 means nothing arrived in time.
int CWSocket::ReadData(char* buf, int max, int timeoutMs)
{
    if (m_fd < 0 || !buf || max <= 0)
        return -1;
    if (!WSocketWait(m_fd, POLLIN, timeoutMs < 0 ? m_nReceiveMs : timeoutMs))
        return 0;
    for (;;) {
        const ssize_t n = ::recv(m_fd, buf, size_t(max), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno == EAGAIN ? 0 : -1;
        return n == 0 ? -1 : int(n);  // 0 bytes: the peer closed
    }
}

void CWSocket::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Marks the socket as closed, so a second Close cannot hit a descriptor number reused
    // elsewhere.
    m_fd = -1;
}
