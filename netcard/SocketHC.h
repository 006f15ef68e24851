// A UDP socket handle together with the address it is bound to. Copies share
// the handle; nothing closes a socket implicitly.
#pragma once

#include <netinet/in.h>

#include "TessnetApi.h"

#ifndef INVALID_SOCKET
typedef int SOCKET;
#define INVALID_SOCKET (-1)
#endif

class TESSNET_API CSocketHC {
public:
    enum EInitType { INIT_NONE = 0, INIT_UDP = 1 };

    CSocketHC();
    ~CSocketHC();
    CSocketHC(const CSocketHC&) = default;
    CSocketHC& operator=(const CSocketHC&) = default;

    bool Valid() const { return m_socket != INVALID_SOCKET; }
    SOCKET GetSocket() const { return m_socket; }
    EInitType GetState() const { return m_eState; }
    const sockaddr_in& GetAddr() const { return m_addr; }

    void close();
    bool init(EInitType state, const sockaddr_in* addr);
    void SetBroadCast();

private:
    SOCKET m_socket;
    EInitType m_eState;
    sockaddr_in m_addr;
};
