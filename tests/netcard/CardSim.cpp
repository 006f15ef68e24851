/*
 * Plays the cards with one background thread that polls a wildcard socket for broadcasts and one
 * socket per card for unicasts. A received datagram goes to Handle, which records it, updates the
 * card and lets Reply queue the answer; Loop sends queued answers once they are due. m_lock guards
 * the cards, the recorded frames and the queue, which the test's thread and the loop share.
 */
#include "CardSim.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstring>

namespace {
long long NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The length test comes first so that the indexing stays in range. The checksum is the low byte of
// the sum of bytes 6, 7, n-4 and n-3: a 20-byte tour with F0 13 and zeros gives 0x103, so 0x03.
bool FrameOk(const std::vector<unsigned char>& f)
{
    const size_t n = f.size();
    return n > 8 && f[0] == 0xFE && f[1] == 0xFF &&
           f[n - 1] == static_cast<unsigned char>(f[6] + f[7] + f[n - 4] + f[n - 3]);
}

std::array<unsigned char, 4> IpBytes(const std::string& ip)
{
    std::array<unsigned char, 4> b{};
    in_addr a{};
    ::inet_pton(AF_INET, ip.c_str(), &a);
    std::memcpy(b.data(), &a.s_addr, 4);
    return b;
}

std::string IpText(const unsigned char* b)
{
    return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}
}  // namespace

std::string SSimFrame::FromIp() const
{
    return IpText(reinterpret_cast<const unsigned char*>(&from.sin_addr.s_addr));
}

std::vector<unsigned char> CCardSim::Frame(const std::vector<unsigned char>& body, unsigned char flags)
{
    // Six bytes go before the body and two after it, so a 28-byte tour body makes a frame of 36.
    const size_t len = body.size() + 8;
    std::vector<unsigned char> f(len, 0);
    f[0] = 0xFE;
    f[1] = 0xFF;
    f[2] = static_cast<unsigned char>(len >> 8);
    f[3] = static_cast<unsigned char>(len & 0xFF);
    f[4] = 0x80;
    f[5] = flags;
    std::copy(body.begin(), body.end(), f.begin() + 6);
    // Must come after the body copy: len-4 and len-3 are the last two body bytes. A 12-byte body
    // of F0 FA and zeros sums to 0x1EA, stored as 0xEA.
    f[len - 1] = static_cast<unsigned char>(f[6] + f[7] + f[len - 4] + f[len - 3]);
    return f;
}

// The order is fixed by position. In the finished frame the address starts at byte 10, the mask at
// 14, the gateway at 18, the MAC at 22, data and bind are 28 and 29, and the host starts at 30.
std::vector<unsigned char> CCardSim::TourBody(const SSimCard& card)
{
    std::vector<unsigned char> body = {0xF0, 0x13, 0x00, 0x00};
    const auto ip = IpBytes(card.ip);
    body.insert(body.end(), ip.begin(), ip.end());
    body.insert(body.end(), card.mask.begin(), card.mask.end());
    body.insert(body.end(), card.gate.begin(), card.gate.end());
    body.insert(body.end(), card.mac.begin(), card.mac.end());
    body.push_back(card.data);
    body.push_back(card.bind);
    body.insert(body.end(), card.host.begin(), card.host.end());
    return body;
}

std::string CCardSim::MacText(int n)
{
    return "02:00:00:00:00:" + std::to_string(n);
}

CCardSim::CCardSim(CCardLan& lan) : m_lan(lan)
{
    if (!lan.Ok())
        return;
    // Datagrams to a broadcast address arrive here. Unicasts to a card go to that card's socket,
    // since a bind to the exact address wins over the wildcard.
    m_bcastFd = lan.MakeSocket("0.0.0.0", 2000);
    if (m_bcastFd < 0)
        return;
    m_bOk = true;
    m_thread = std::thread([this] { Loop(); });
}

CCardSim::~CCardSim()
{
    // Loop sees the flag within one poll wait, at most about 20 ms. The sockets are closed after
    // the join, when the thread can no longer use them.
    m_bStop = true;
    if (m_thread.joinable())
        m_thread.join();
    for (auto& c : m_cards) {
        ::close(c.fd);
        if (c.replyFd >= 0)
            ::close(c.replyFd);
    }
    if (m_bcastFd >= 0)
        ::close(m_bcastFd);
}

int CCardSim::AddCard(const SSimCard& card)
{
    m_lan.AddAddress(card.ip);  // fails harmlessly when the LAN has it already
    // The address must be on the LAN before this bind. The sockets are made before m_lock is
    // taken, and the loop starts polling the card on its next round.
    const int fd = m_lan.MakeSocket(card.ip, 2000);
    if (fd < 0)
        return -1;
    // The reply socket is made here and nowhere else, so altering replyPort later through Change
    // has no effect.
    const int replyFd = card.replyPort ? m_lan.MakeSocket(card.ip, card.replyPort) : -1;
    if (card.replyPort && replyFd < 0) {
        ::close(fd);
        return -1;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_cards.push_back({card, fd, replyFd});
    // Cards are not removed while the simulator lives, so an index stays valid.
    return static_cast<int>(m_cards.size()) - 1;
}

SSimCard CCardSim::Card(int i)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_cards.at(i).card;
}

void CCardSim::Change(int i, const std::function<void(SSimCard&)>& fn)
{
    // fn runs with m_lock held and must not call Card, Frames, Count or another locking method,
    // which would deadlock. Changing ip here alters the record but does not rebind the socket.
    std::lock_guard<std::mutex> lock(m_lock);
    fn(m_cards.at(i).card);
}

std::vector<SSimFrame> CCardSim::Frames()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frames;
}

void CCardSim::ClearFrames()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_frames.clear();
}

size_t CCardSim::Count(unsigned char command)
{
    std::lock_guard<std::mutex> lock(m_lock);
    size_t n = 0;
    // Malformed frames count as well, and one shorter than 8 bytes counts as command 0.
    for (const auto& f : m_frames)
        n += f.Command() == command ? 1 : 0;
    return n;
}

bool CCardSim::SendRaw(const std::string& fromIp, const std::string& toIp, unsigned short toPort,
                       const std::vector<unsigned char>& bytes)
{
    m_lan.AddAddress(fromIp);
    const int fd = m_lan.MakeSocket(fromIp, 0);
    if (fd < 0)
        return false;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(toPort);
    ::inet_pton(AF_INET, toIp.c_str(), &to.sin_addr);
    const bool ok = ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                    static_cast<ssize_t>(bytes.size());
    ::close(fd);
    return ok;
}

void CCardSim::Loop()
{
    // Larger than the biggest UDP payload, so no datagram is cut.
    std::vector<unsigned char> buf(70000);
    while (!m_bStop) {
        // Rebuilt on each round, which picks up new cards and sockets replaced by an address
        // change.
        std::vector<pollfd> fds;
        std::vector<int> owners;  // -1 broadcast socket, else card index
        long long wait = 20;
        {
            // Released before poll and before Handle, which takes the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(m_lock);
            fds.push_back({m_bcastFd, POLLIN, 0});
            owners.push_back(-1);
            for (size_t i = 0; i < m_cards.size(); ++i) {
                fds.push_back({m_cards[i].fd, POLLIN, 0});
                owners.push_back(static_cast<int>(i));
            }
            const long long now = NowMs();
            for (auto it = m_pending.begin(); it != m_pending.end();) {
                if (it->dueMs <= now) {
                    ::sendto(it->fd, it->bytes.data(), it->bytes.size(), 0, reinterpret_cast<sockaddr*>(&it->to),
                             sizeof it->to);
                    it = m_pending.erase(it);
                } else {
                    // Shortens the sleep to the nearest answer: one due in 5 ms makes poll wait 5
                    // instead of 20.
                    wait = std::min(wait, it->dueMs - now);
                    ++it;
                }
            }
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(wait)) <= 0)
            continue;
        for (size_t k = 0; k < fds.size(); ++k) {
            if (!(fds[k].revents & POLLIN))
                continue;
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n =
                ::recvfrom(fds[k].fd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n > 0)
                Handle(std::vector<unsigned char>(buf.begin(), buf.begin() + n), from, owners[k]);
        }
    }
}

// The caller holds m_lock. With duplicate MACs the first card wins.
int CCardSim::FindByMac(const unsigned char* mac)
{
    for (size_t i = 0; i < m_cards.size(); ++i) {
        if (std::memcmp(m_cards[i].card.mac.data(), mac, 6) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void CCardSim::Reply(SCardState& c, const std::vector<unsigned char>& body, const sockaddr_in& to)
{
    std::vector<unsigned char> f = Frame(body, c.card.errorFlags);
    if (c.card.badChecksum)
        f.back() = static_cast<unsigned char>(f.back() + 1);
    const long long due = NowMs() + c.card.delayMs;
    const int fd = c.replyFd >= 0 ? c.replyFd : c.fd;
    // Both entries get the same due time and the queue is sent in order, so the 3000-byte datagram
    // goes out before the real answer.
    if (c.card.oversizedFirst)
        m_pending.push_back({due, fd, std::vector<unsigned char>(3000, 0xEE), to});
    m_pending.push_back({due, fd, f, to});
}

void CCardSim::Handle(const std::vector<unsigned char>& bytes, const sockaddr_in& from, int cardIdx)
{
    std::lock_guard<std::mutex> lock(m_lock);
    // Recorded before any check, so tests also see frames the cards ignore.
    m_frames.push_back({bytes, from, cardIdx < 0, cardIdx});
    if (!FrameOk(bytes) || bytes[6] != 0xF0)
        return;
    const bool broadcast = cardIdx < 0;
    if (bytes[7] == 0x13) {
        for (size_t i = 0; i < m_cards.size(); ++i) {
            SCardState& c = m_cards[i];
            // A broadcast tour is answered by each card that has answerBroadcast set, a unicast
            // one by the addressed card if answerUnicast is set.
            if (broadcast ? !c.card.answerBroadcast : (static_cast<int>(i) != cardIdx || !c.card.answerUnicast))
                continue;
            Reply(c, TourBody(c.card), from);
        }
        return;
    }
    // 26 is the length of a bind frame, and it covers the MAC at bytes 10-15 and the host at 16-19
    // read below.
    if (bytes.size() < 26)
        return;
    const int idx = FindByMac(&bytes[10]);
    if (idx < 0 || (!broadcast && idx != cardIdx))
        return;
    SCardState& c = m_cards[idx];
    if (bytes[7] == 0xFA) {
        // The script is used up by one request: codes {3, 0} send two answers, the first changing
        // nothing and the second binding. Without a script there is one answer with code 0.
        std::deque<int> codes = c.card.bindCodes.empty() ? std::deque<int>{0} : c.card.bindCodes;
        c.card.bindCodes.clear();
        for (int code : codes) {
            if (code == 0 && c.card.errorFlags == 0) {
                if (bytes[8] == 0x01) {
                    c.card.bind = static_cast<unsigned char>(c.card.bind | 1);
                    std::memcpy(c.card.host.data(), &bytes[16], 4);
                } else {
                    // Clears bit 0 alone, so a bind value of 3 becomes 2 and the protocol bit
                    // survives.
                    c.card.bind = static_cast<unsigned char>(c.card.bind & ~1);
                }
            }
            std::vector<unsigned char> body(12, 0);
            body[0] = 0xF0;
            body[1] = 0xFA;
            body[2] = static_cast<unsigned char>(code);
            if (c.card.answerUnicast || broadcast)
                Reply(c, body, from);
        }
    } else if (bytes[7] == 0x10 && bytes.size() >= 30) {
        // The card moves to its new address: later tours find it there.
        const std::string ip = IpText(&bytes[16]);
        std::memcpy(c.card.mask.data(), &bytes[20], 4);
        std::memcpy(c.card.gate.data(), &bytes[24], 4);
        m_lan.AddAddress(ip);
        const int fd = m_lan.MakeSocket(ip, 2000);
        // The old socket is closed after the new one exists; if that cannot be made, the card
        // stays reachable at its old address.
        if (fd >= 0) {
            ::close(c.fd);
            c.fd = fd;
            c.card.ip = ip;
        }
    }
}
