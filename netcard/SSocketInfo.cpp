/*
 * Ties a transfer to its socket, with peer and byte count empty.
 */
#include "SSocketInfo.h"

SSocketInfo::SSocketInfo(CSocketHC& socket)
    : m_pSocket(&socket), m_iFlags(0), m_pPeerAddr(nullptr), m_iPeerAddrLen(0), m_nBytes(0)
{
}

SSocketInfo::~SSocketInfo() = default;
