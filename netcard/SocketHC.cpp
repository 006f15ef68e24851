/*
 * Opens, binds and closes a UDP socket, keeping handle, state and address in step. A successful
 * init records all three together; a failed bind leaves the object closed.
 */
#include "SocketHC.h"

#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

CSocketHC::CSocketHC() : m_socket(INVALID_SOCKET), m_eState(INIT_NONE)
{
    std::memset(&m_addr, 0, sizeof m_addr);
}

CSocketHC::~CSocketHC() = default;

void CSocketHC::close()
{
    if (m_socket != INVALID_SOCKET)
        ::close(m_socket);
    // Only this object forgets the handle; copies keep the old number and must not be used
    // afterwards.
    m_socket = INVALID_SOCKET;
    m_eState = INIT_NONE;
    std::memset(&m_addr, 0, sizeof m_addr);
}

static bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_family == b.sin_family && a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

bool CSocketHC::init(EInitType state, const sockaddr_in* addr)
{
    // Repeating init with the bound address succeeds without rebinding. Another address fails and
    // keeps the old socket, so call close first to move it.
    if (state == m_eState) {
        if (state == INIT_UDP)
            return addr != nullptr && SameAddress(*addr, m_addr);
        return true;
    }
    close();
    if (state == INIT_NONE) {
        if (addr)
            m_addr = *addr;
        return true;
    }
    if (state != INIT_UDP || addr == nullptr)
        return false;
    SOCKET s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (s == INVALID_SOCKET)
        return false;
    if (::bind(s, reinterpret_cast<const sockaddr*>(addr), sizeof(sockaddr_in)) != 0) {
        // Closing may overwrite errno, and the caller needs the bind error.
        const int err = errno;
        ::close(s);
        errno = err;
        return false;
    }
    m_socket = s;
    m_eState = INIT_UDP;
    m_addr = *addr;
    return true;
}

void CSocketHC::SetBroadCast()
{
    if (m_socket == INVALID_SOCKET)
        return;
    int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
}
