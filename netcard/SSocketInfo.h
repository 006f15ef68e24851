// What one send or receive of a package needs: socket, flags, peer address
// and byte count. Refers to its socket and peer address, never owns them.
#pragma once

#include <sys/socket.h>
#include <cstddef>

#include "SocketHC.h"
#include "TessnetApi.h"

struct TESSNET_API SSocketInfo {
    explicit SSocketInfo(CSocketHC& socket);
    ~SSocketInfo();

    CSocketHC* m_pSocket;
    int m_iFlags;
    sockaddr* m_pPeerAddr;  // destination of a send, sender of a receive
    int m_iPeerAddrLen;
    size_t m_nBytes;  // bytes to send, or bytes received
};
