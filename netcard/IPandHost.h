// The 27-byte network card record, packed, as the card reports it (bytes
// 0-23) plus three flags the host computes. The same bytes travel in the tour
// reply, in presence notices and, one key a byte, in "config/udp.cfg".
#pragma once

#include <cstddef>

#pragma pack(push, 1)
struct tagIPandHost {
    unsigned char szIp[4];  // card IPv4, network order
    unsigned char szMask[4];
    unsigned char szGate[4];
    unsigned char szCardMac[6];
    unsigned char szData;         // passed on, not interpreted
    unsigned char bHaveBind;      // bit 0 bound, bit 1 older protocol
    unsigned char szHostAddr[4];  // host adapter the card is bound to
    unsigned char m_bSameIp;      // computed flags, 0 or 1
    unsigned char m_bLocalNet;
    unsigned char m_bNewProtocol;
};
#pragma pack(pop)

static_assert(sizeof(tagIPandHost) == 27, "the card record is 27 bytes");
static_assert(offsetof(tagIPandHost, szCardMac) == 12 && offsetof(tagIPandHost, szData) == 18 &&
                  offsetof(tagIPandHost, szHostAddr) == 20 && offsetof(tagIPandHost, m_bSameIp) == 24 &&
                  offsetof(tagIPandHost, m_bNewProtocol) == 26,
              "the card record layout is shared with callers and the card");

// Bytes of the record that come from the card's tour reply.
constexpr size_t kIPandHostCardBytes = 24;
