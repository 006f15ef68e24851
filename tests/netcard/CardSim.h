// The card side of the discovery protocol, for the Tessnet tests: simulated
// network cards on one CCardLan. Each card answers broadcast and unicast
// tours with its record, binds, unbinds and takes a new address, and can be
// scripted to stay silent, answer late, answer with a bad checksum or error
// flags, send an oversized datagram first, or answer binds with a list of
// result codes. Every frame received is recorded with its bytes.
#pragma once

#include <netinet/in.h>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CardLan.h"

struct SSimCard {
    std::string ip;  // dotted, inside the LAN's /24
    std::array<unsigned char, 6> mac{};
    std::array<unsigned char, 4> mask{255, 255, 255, 0};
    std::array<unsigned char, 4> gate{};
    unsigned char data = 0x5A;
    unsigned char bind = 0;  // bit 0 bound, bit 1 older protocol
    std::array<unsigned char, 4> host{};

    // Script.
    bool answerBroadcast = true;
    bool answerUnicast = true;
    int delayMs = 0;
    unsigned short replyPort = 0;  // answers from this port (still listening on 2000); 0: from 2000
    bool badChecksum = false;
    unsigned char errorFlags = 0;
    bool oversizedFirst = false;
    std::deque<int> bindCodes;  // one answer per code; empty: one answer 0
};

struct SSimFrame {
    std::vector<unsigned char> bytes;
    sockaddr_in from{};
    bool broadcast = false;  // arrived as a broadcast, else unicast to card `card`
    int card = -1;

    unsigned char Command() const { return bytes.size() > 7 ? bytes[7] : 0; }  // 0x13 tour, 0xFA bind, 0x10 address
    std::string FromIp() const;
};

class CCardSim {
public:
    explicit CCardSim(CCardLan& lan);
    ~CCardSim();
    CCardSim(const CCardSim&) = delete;
    CCardSim& operator=(const CCardSim&) = delete;

    bool Ok() const { return m_bOk; }
    // Puts the card's address on the LAN; index of the new card, -1 when its socket cannot be made.
    int AddCard(const SSimCard& card);
    SSimCard Card(int i);
    void Change(int i, const std::function<void(SSimCard&)>& fn);

    std::vector<SSimFrame> Frames();
    void ClearFrames();
    size_t Count(unsigned char command);

    // Sends raw bytes from an extra address of the LAN (a rogue sender).
    bool SendRaw(const std::string& fromIp, const std::string& toIp, unsigned short toPort,
                 const std::vector<unsigned char>& bytes);

    // The frame of a card reply: header, length, 0x80, flags, body, 0, checksum.
    static std::vector<unsigned char> Frame(const std::vector<unsigned char>& body, unsigned char flags);
    // The body of the card's tour reply (its record).
    static std::vector<unsigned char> TourBody(const SSimCard& card);
    static std::string MacText(int n);

private:
    struct SCardState {
        SSimCard card;
        int fd = -1;
        int replyFd = -1;  // the socket it answers from when that is another port
    };
    struct SPending {
        long long dueMs;
        int fd;
        std::vector<unsigned char> bytes;
        sockaddr_in to;
    };
    void Loop();
    void Handle(const std::vector<unsigned char>& bytes, const sockaddr_in& from, int cardIdx);
    void Reply(SCardState& c, const std::vector<unsigned char>& body, const sockaddr_in& to);
    int FindByMac(const unsigned char* mac);

    CCardLan& m_lan;
    int m_bcastFd = -1;
    bool m_bOk = false;
    std::mutex m_lock;
    std::vector<SCardState> m_cards;
    std::vector<SSimFrame> m_frames;
    std::vector<SPending> m_pending;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};
