#include "UserInfo.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "FrameLogText.h"
#include "ReplyPort.h"
#include "SysTime.h"

tagUserInfo::tagUserInfo(CReplyPort* pServer, SOCKET socket, int nTcp)
    : m_nTcp(nTcp), m_tLastActive(static_cast<int64_t>(GetTickCount64Coarse())), m_pServer(pServer), m_socket(socket)
{
}

tagUserInfo::~tagUserInfo()
{
    CloseSocket();
    m_log.Flush(true);  // the counts of its last second
}

void tagUserInfo::SendReply(const char* pReply, int nLen)
{
    if (!pReply || nLen < 0)
        return;
    const std::string_view reply(pReply, static_cast<size_t>(nLen));
    size_t nPad = 0;
    if (m_pServer && m_pServer->GetFixedLenEnable()) {
        const size_t nFixed = static_cast<size_t>(std::max(0, m_pServer->GetFixedLen()));
        if (reply.size() + 1 < nFixed)
            nPad = nFixed - reply.size() - 1;  // never cut a longer reply
    }
    if (m_nTcp) {
        Queue(reply, true, nPad);
    } else if (m_pServer) {
        std::string bytes;
        bytes.reserve(reply.size() + 1 + nPad);
        bytes.append(reply).append(1, '#').append(nPad, '0');
        m_pServer->SendComData(bytes.data(), static_cast<int>(bytes.size()));
    }
    // Logged once it is on its way: the peer does not wait for the log.
    constexpr std::wstring_view kPrefix = L"回复TCP指令: ";
    m_log.LogFrame(2, kPrefix, pReply, reply.size());
}

bool tagUserInfo::SendQueuedLocked(SOCKET s)
{
    while (m_nOutSent < m_strOut.size()) {
        // Never waits: what the socket does not take stays queued for the poll step.
        ssize_t n = ::send(s, m_strOut.data() + m_nOutSent, m_strOut.size() - m_nOutSent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            m_nOutSent += static_cast<size_t>(n);
            m_tLastActive = static_cast<int64_t>(GetTickCount64Coarse());
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        // The next poll step sees the end of the stream and drops the client.
        m_strOut.clear();
        m_nOutSent = 0;
        m_bPending = false;
        ::shutdown(s, SHUT_RDWR);
        return false;
    }
    if (m_nOutSent == m_strOut.size()) {
        m_strOut.clear();
        m_nOutSent = 0;
    } else if (m_nOutSent > m_strOut.size() / 2) {
        m_strOut.erase(0, m_nOutSent);
        m_nOutSent = 0;
    }
    m_bPending = !m_strOut.empty();
    return true;
}

bool tagUserInfo::SendRaw(const char* pData, int nLen)
{
    if (!pData || nLen < 0)
        return false;
    return Queue(std::string_view(pData, static_cast<size_t>(nLen)), false, 0);
}

bool tagUserInfo::Queue(std::string_view bytes, bool bFrameEnd, size_t nPad)
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || m_bOverflow)
        return false;
    const size_t nQueued = m_strOut.size() - m_nOutSent;
    const size_t nLen = bytes.size() + (bFrameEnd ? 1 : 0) + nPad;
    if (nQueued > 0 && nQueued + nLen > MAX_QUEUED_BYTES) {
        // A peer that does not read: its bytes go, the poll step drops it.
        m_bOverflow = true;
        m_strOut.clear();
        m_nOutSent = 0;
        m_bPending = false;
        ::shutdown(s, SHUT_RDWR);
        return false;
    }
    // Straight behind what waits (an empty queue keeps its room): no copy of the reply of its own.
    m_strOut.append(bytes);
    if (bFrameEnd)
        m_strOut += '#';
    m_strOut.append(nPad, '0');
    m_bPending = true;
    return nQueued > 0 || SendQueuedLocked(s);
}

int tagUserInfo::FlushOutput()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET)
        return -1;
    if (!SendQueuedLocked(s))
        return -1;
    return m_strOut.empty() ? 1 : 0;
}

bool tagUserInfo::HasPendingOutput() const
{
    return m_bPending.load();
}

void tagUserInfo::ProbePeer()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    const SOCKET s = m_socket.load();
    if (s == INVALID_SOCKET || !m_strOut.empty())
        return;
    // '0', the byte fixed-length readers skip, should a peer take it in line.
    ::send(s, "0", 1, MSG_OOB | MSG_NOSIGNAL | MSG_DONTWAIT);
}

bool tagUserInfo::HasLeft() const
{
    const SOCKET s = m_socket.load();
    if (!m_nTcp.load())
        return false;
    if (s == INVALID_SOCKET)
        return true;
    pollfd p{s, 0, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP));
}

void tagUserInfo::CloseSocket()
{
    std::lock_guard<std::mutex> lock(m_sendLock);
    m_strOut.clear();
    m_nOutSent = 0;
    m_bPending = false;
    SOCKET s = m_socket.exchange(INVALID_SOCKET);
    if (s != INVALID_SOCKET)
        ::close(s);
}
