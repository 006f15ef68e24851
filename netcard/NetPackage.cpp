/*
 * Moves frames between the buffer and a UDP socket, and loads file data into the buffer. The
 * receive overloads end in ReceiveOne, with or without a timed wait before it. SendTo sends only a
 * frame that passes IsValid, while a receive leaves that test to the caller.
 */
#include "NetPackage.h"

#include <poll.h>
#include <sys/socket.h>
#include <cerrno>
#include <chrono>

#include "File.h"
#include "Logger.h"

namespace {
// A steady clock keeps timeouts right when the system time is changed.
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

CNetPackage::CNetPackage() = default;
CNetPackage::~CNetPackage() = default;

// pos is an offset in the buffer, not in the file; no seek is made here.
bool CNetPackage::ReadFile(CFile& file, int pos, unsigned int n)
{
    if (file.m_hFile == CFile::hFileNull || pos < 0 || n == 0)
        return false;
    GrowToFit(static_cast<size_t>(pos) + n);
    return file.Read(m_pBuffer.get() + pos, n) != 0;
}

// The caller sets info.m_nBytes first; zero or more than the capacity fails and leaves result
// untouched. Otherwise, once sending starts, result is the last sendto return value, or -1 on
// error.
bool CNetPackage::SendTo(SSocketInfo& info, int& result) const
{
    if (info.m_nBytes == 0 || info.m_nBytes > m_nCapacity)
        return false;
    const SOCKET s = info.m_pSocket ? info.m_pSocket->GetSocket() : INVALID_SOCKET;
    if (!IsValid() || s == INVALID_SOCKET) {
        CLogger::Instance()->Log(1, L"CNetPackage::SendTo fail wsa err=%d, socket=%d", errno, s);
        return false;
    }
    size_t sent = 0;
    ssize_t r = 0;
    while (sent < info.m_nBytes) {
        r = ::sendto(s, m_pBuffer.get() + sent, info.m_nBytes - sent, info.m_iFlags | MSG_NOSIGNAL, info.m_pPeerAddr,
                     static_cast<socklen_t>(info.m_iPeerAddrLen));
        if (r < 0)
            break;
        sent += static_cast<size_t>(r);
    }
    result = static_cast<int>(r < 0 ? -1 : r);
    return sent == info.m_nBytes;
}

bool CNetPackage::SendTo(SSocketInfo& info) const
{
    int result = 0;
    return SendTo(info, result);
}

bool CNetPackage::ReceiveOne(SSocketInfo& info, int& result, long long startMs)
{
    const SOCKET s = info.m_pSocket->GetSocket();
    socklen_t len = static_cast<socklen_t>(info.m_iPeerAddrLen);
    socklen_t* plen = info.m_pPeerAddr ? &len : nullptr;
    // Peeking with MSG_TRUNC gives the datagram's full size and leaves it queued. For 1414 bytes
    // and a 64-byte buffer, GrowToFit adds 22 steps, making 1472, before the real read.
    ssize_t n =
        ::recvfrom(s, m_pBuffer.get(), m_nCapacity, info.m_iFlags | MSG_PEEK | MSG_TRUNC, info.m_pPeerAddr, plen);
    if (n >= 0 && static_cast<size_t>(n) > m_nCapacity && static_cast<size_t>(n) <= kMaxFrameSize)
        GrowToFit(static_cast<size_t>(n));
    if (n >= 0) {
        // The peek may have overwritten len, which must again give the room for the peer address.
        len = static_cast<socklen_t>(info.m_iPeerAddrLen);
        n = ::recvfrom(s, m_pBuffer.get(), m_nCapacity, info.m_iFlags | MSG_TRUNC, info.m_pPeerAddr, plen);
    }
    int err = 0;
    if (n < 0)
        err = errno;
    else if (static_cast<size_t>(n) > m_nCapacity)
        err = EMSGSIZE;  // the oversized datagram is gone; it never counts as a frame
    if (err != 0) {
        // On failure result carries an error number, on success the byte count, so it means
        // nothing without the return value.
        result = err;
        CLogger::Instance()->Log(1, L"CNetPackage::RecvFrom fail wsa err=%d time=%d", err,
                                 static_cast<int>(NowMs() - startMs));
        return false;
    }
    info.m_nBytes = static_cast<size_t>(n);
    result = static_cast<int>(n);
    return true;
}

bool CNetPackage::RecvFrom(SSocketInfo& info, timeval& timeout, int& result)
{
    if (info.m_pSocket == nullptr || !info.m_pSocket->Valid())
        return false;
    // A zero timeout becomes 100 ms, and the caller's timeval is changed too.
    if (timeout.tv_sec == 0 && timeout.tv_usec == 0)
        timeout.tv_usec = 100 * 1000;
    const long long start = NowMs();
    const long long ms = static_cast<long long>(timeout.tv_sec) * 1000 + timeout.tv_usec / 1000;
    pollfd pfd{info.m_pSocket->GetSocket(), POLLIN, 0};
    int ready;
    do {
        // After a signal only the remainder is waited: 100 ms interrupted at 40 leaves 60.
        const long long left = ms - (NowMs() - start);
        ready = ::poll(&pfd, 1, static_cast<int>(left > 0 ? left : 0));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        result = ready == 0 ? ETIMEDOUT : errno;
        return false;
    }
    return ReceiveOne(info, result, start);
}

bool CNetPackage::RecvFrom(SSocketInfo& info, timeval& timeout)
{
    int result = 0;
    return RecvFrom(info, timeout, result);
}

bool CNetPackage::RecvFrom(SSocketInfo& info, int& result)
{
    if (info.m_pSocket == nullptr || !info.m_pSocket->Valid())
        return false;
    // With no poll before it, the wait is recvfrom's own and has no limit set here.
    return ReceiveOne(info, result, NowMs());
}

bool CNetPackage::RecvFrom(SSocketInfo& info)
{
    int result = 0;
    return RecvFrom(info, result);
}
