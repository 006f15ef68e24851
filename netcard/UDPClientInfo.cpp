/*
 * Tracks a card's reply addresses, binding and liveness. Each tour reply passed to
 * Set_sin_port_and_heart_beat refills the heart beat, and DecrementHeartBeat runs it down until
 * the card counts as dead. The bindReply flag of the getters picks the bind address instead of the
 * tour address.
 */
#include "UDPClientInfo.h"

#include <cstdint>
#include <cstring>

unsigned char CUDPClientInfo::m_ucDefaultHeartBeat = 30;

CString IpBytesText(const unsigned char* ip)
{
    CString text;
    text.Format(L"%d.%d.%d.%d", ip[0], ip[1], ip[2], ip[3]);
    return text;
}

CUDPClientInfo::CUDPClientInfo() : m_ucHeartBeat(m_ucDefaultHeartBeat), m_ulAdapterAddr(0)
{
    std::memset(&m_addrTour, 0, sizeof m_addrTour);
    std::memset(&m_addrBind, 0, sizeof m_addrBind);
    std::memset(&m_ipInfo, 0, sizeof m_ipInfo);
}

CUDPClientInfo::~CUDPClientInfo() = default;

bool CUDPClientInfo::operator==(const sockaddr* addr) const
{
    // The port is not compared. Until a tour reply is stored the family is zero, so an AF_INET
    // address cannot match.
    if (addr == nullptr || addr->sa_family != m_addrTour.sin_family)
        return false;
    return reinterpret_cast<const sockaddr_in*>(addr)->sin_addr.s_addr == m_addrTour.sin_addr.s_addr;
}

bool CUDPClientInfo::operator==(const CUDPClientInfo& other) const
{
    return std::memcmp(m_ipInfo.szCardMac, other.m_ipInfo.szCardMac, 6) == 0;
}

bool CUDPClientInfo::GetClientIP(bool bindReply, CString& text) const
{
    text.Empty();
    if (!IsAlive())
        return false;
    const sockaddr_in& a = bindReply ? m_addrBind : m_addrTour;
    text = IpBytesText(reinterpret_cast<const unsigned char*>(&a.sin_addr.s_addr));
    return true;
}

bool CUDPClientInfo::DecrementHeartBeat()
{
    // Zero stays zero, since decrementing it would wrap to 255 and revive the card. From 2,
    // successive calls return false, true, true.
    if (m_ucHeartBeat == 0)
        return true;
    return --m_ucHeartBeat == 0;
}

int CUDPClientInfo::GetSockAddrSize(bool) const
{
    return static_cast<int>(sizeof(sockaddr_in));
}

sockaddr* CUDPClientInfo::GetSockAddrPtr(bool bindReply)
{
    return reinterpret_cast<sockaddr*>(bindReply ? &m_addrBind : &m_addrTour);
}

unsigned long CUDPClientInfo::Get_S_addr(bool bindReply) const
{
    return (bindReply ? m_addrBind : m_addrTour).sin_addr.s_addr;
}

std::wstring CUDPClientInfo::GetIPAddress() const
{
    return IpBytesText(reinterpret_cast<const unsigned char*>(&m_addrTour.sin_addr.s_addr)).str();
}

bool CUDPClientInfo::Set_sin_port_and_heart_beat(in_addr addr, unsigned short port)
{
    // Read before the refill, this reports a dead card coming back; a new object starts with the
    // default heart beat, so its first reply normally gives false.
    const bool wasDead = m_ucHeartBeat == 0;
    m_addrTour.sin_family = AF_INET;
    m_addrTour.sin_addr = addr;
    m_addrTour.sin_port = port;
    m_ucHeartBeat = m_ucDefaultHeartBeat;
    return wasDead;
}

bool CUDPClientInfo::IsBoundHere() const
{
    // A card that reports itself unbound is not bound here, whatever host
    // address it still carries.
    if ((m_ipInfo.bHaveBind & 1) == 0)
        return false;
    uint32_t host = 0;
    std::memcpy(&host, m_ipInfo.szHostAddr, 4);
    // Both sides are compared as 32 bits because unsigned long may be wider than the four address
    // bytes.
    return host == static_cast<uint32_t>(m_ulAdapterAddr);
}

// The bind bit is not touched, so IsBoundHere stays false until bit 0 is set as well.
void CUDPClientInfo::SetHostToAdapter()
{
    const uint32_t host = static_cast<uint32_t>(m_ulAdapterAddr);
    std::memcpy(m_ipInfo.szHostAddr, &host, 4);
}
