// One network card as seen through one host adapter: its record, the
// addresses its replies came from, copies of the adapter's sockets (shared
// handles, never closed here) and its heart beat.
#pragma once

#include <netinet/in.h>
#include <string>

#include "IPandHost.h"
#include "SocketHC.h"
#include "String.h"
#include "TessnetApi.h"

class TESSNET_API CUDPClientInfo {
public:
    CUDPClientInfo();
    CUDPClientInfo(const CUDPClientInfo&) = default;
    CUDPClientInfo& operator=(const CUDPClientInfo&) = default;
    virtual ~CUDPClientInfo();

    bool operator==(const sockaddr* addr) const;
    bool operator==(const CUDPClientInfo& other) const;  // same MAC

    bool GetClientIP(bool bindReply, CString& text) const;
    bool DecrementHeartBeat();
    int GetSockAddrSize(bool bindReply) const;
    sockaddr* GetSockAddrPtr(bool bindReply);
    unsigned long Get_S_addr(bool bindReply) const;
    std::wstring GetIPAddress() const;
    bool IsAlive() const { return m_ucHeartBeat != 0; }
    void SetDead() { m_ucHeartBeat = 0; }
    void SetAlive() { m_ucHeartBeat = m_ucDefaultHeartBeat; }
    unsigned short Get_sin_port() const { return m_addrTour.sin_port; }
    bool Set_sin_port_and_heart_beat(in_addr addr, unsigned short port);
    in_addr& Get_sin_addr() { return m_addrTour.sin_addr; }

    // Bound (bind bit set) to this adapter: its host address is the adapter's.
    bool IsBoundHere() const;
    // The record's host address becomes the adapter's.
    void SetHostToAdapter();

    // Heart beats a connected card starts with (passes until it counts as offline).
    static unsigned char m_ucDefaultHeartBeat;

    unsigned char m_ucHeartBeat;
    sockaddr_in m_addrTour;         // where its last tour reply came from
    sockaddr_in m_addrBind;         // where its last bind reply came from
    CSocketHC m_socketSecond;       // adapter socket on port 1999: bind, unbind, take-over
    CSocketHC m_socketBroadCast;    // adapter socket on port 2001: set-address, pass binds
    CSocketHC m_socketSend;         // own socket on 2002 + n once connected
    unsigned long m_ulAdapterAddr;  // network order
    tagIPandHost m_ipInfo;
};

// Dotted text of four address bytes, "%d.%d.%d.%d".
TESSNET_API CString IpBytesText(const unsigned char* ip);
