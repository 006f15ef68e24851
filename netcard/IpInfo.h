// One local adapter address with its two bound sockets: broadcast (port 2001,
// SO_BROADCAST) and second (port 1999). Copies share the handles; the poll
// thread closes them when it ends.
#pragma once

#include <string>

#include "SocketHC.h"

struct tagIpInfo {
    std::string strIpAddr;
    std::string strIpMask;
    std::string strGateway;
    unsigned long ulIpAddr = 0;  // network order
    CSocketHC m_socketBroadCast;
    CSocketHC m_socketSecond;
};
