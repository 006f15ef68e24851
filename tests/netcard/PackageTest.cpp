// Frames of the card protocol: golden bytes, validity, builders, reply
// predicates, file blocks, and moving frames through loopback sockets.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "File.h"
#include "UDPFilePackage.h"
#include "UDPPackageRecv.h"
#include "UDPPackageSend.h"

namespace {
using Bytes = std::vector<unsigned char>;

Bytes FrameOf(const CNetPackage& pkg, size_t len)
{
    Bytes b(len);
    pkg.GetBytes(b.data(), len);
    return b;
}

// A reply package holding exactly these bytes, as a receive leaves it.
CUDPPackageRecv ReplyOf(const Bytes& bytes)
{
    CUDPPackageRecv pkg;
    // bytes must hold at least 4 bytes, because the last call below copies that many. That call
    // has to come after SetPackageLen, which writes bytes 2 and 3 itself.
    pkg.SetBytes(bytes.data(), bytes.size());
    pkg.SetPackageLen(static_cast<unsigned short>(bytes.size()));
    pkg.SetBytes(bytes.data(), 4);  // keep the frame's own length bytes
    return pkg;
}

// A card-side frame: header, length, control, flags, body, zero, checksum.
Bytes CardFrame(const Bytes& body, unsigned char control = 0x00, unsigned char flags = 0x00)
{
    Bytes f(body.size() + 8, 0);
    // The high length byte is fixed at 0, so this suits bodies of up to 247 bytes (247 + 8 = 255).
    const unsigned char head[6] = {0xFE, 0xFF, 0, static_cast<unsigned char>(body.size() + 8), control, flags};
    std::copy(head, head + 6, f.begin());
    std::copy(body.begin(), body.end(), f.begin() + 6);
    f.pop_back();
    // The sum is taken while the frame is one byte short, so size-3 and size-2 here are L-4 and
    // L-3 of the finished frame. Twelve bytes of 0xFB sum to 0x3EC, stored as 0xEC.
    f.push_back(static_cast<unsigned char>(f[6] + f[7] + f[f.size() - 3] + f[f.size() - 2]));
    return f;
}

// The default of 12 gives a 20-byte frame, the same size as a tour.
Bytes Repeat(unsigned char v, size_t n = 12)
{
    return Bytes(n, v);
}
}  // namespace

TEST(PackageTest, TourFrameMatchesGoldenBytes)
{
    // Length 0x14 is 12 body bytes plus 8. Flags 0x10 come from the broadcast argument, and the
    // checksum is F0 + 13 + 0 + 0 = 0x103, cut to 0x03.
    const Bytes golden = {0xFE, 0xFF, 0x00, 0x14, 0x80, 0x10, 0xF0, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x03};
    CUDPPackageSend pkg;
    ASSERT_TRUE(pkg.BuildCommand(CUDPPackageRecv::m_szTourMsg, 12, true));
    EXPECT_EQ(pkg.GetPackageLen(), 20);
    EXPECT_EQ(FrameOf(pkg, 20), golden);
    EXPECT_TRUE(pkg.IsValid());
    EXPECT_TRUE(pkg.IsMsgTour());

    // init with the tour kind builds the same frame, flags left 0x00 (unicast).
    CUDPPackageSend tour;
    tour.init(CUDPPackageRecv::INIT_TOUR);
    Bytes unicast = golden;
    // Byte 5 is outside the checksum, so the last byte remains 0x03.
    unicast[5] = 0x00;
    EXPECT_EQ(FrameOf(tour, 20), unicast);
}

TEST(PackageTest, BindAndSetAddressFramesMatchGoldenBytes)
{
    // Bind card 02:00:00:00:00:0a at 192.0.2.10 to host 192.0.2.1, as a pass broadcasts it.
    const Bytes bindBody = {0xF0, 0xFA, 0x01, 0x00, 0x02, 0, 0, 0, 0, 0x0A, 192, 0, 2, 1, 192, 0, 2, 10};
    // The 18-byte body makes 26 bytes, 0x1A. Bytes 22 and 23 hold the last two octets of the card
    // address, so the checksum is F0 + FA + 02 + 0A = 0x1F6, stored as 0xF6.
    const Bytes bindGolden = {0xFE, 0xFF, 0x00, 0x1A, 0x80, 0x10, 0xF0, 0xFA, 0x01, 0x00, 0x02, 0x00, 0x00,
                              0x00, 0x00, 0x0A, 0xC0, 0x00, 0x02, 0x01, 0xC0, 0x00, 0x02, 0x0A, 0x00, 0xF6};
    CUDPPackageSend bind;
    ASSERT_TRUE(bind.BuildCommand(bindBody.data(), static_cast<unsigned short>(bindBody.size()), true));
    EXPECT_EQ(FrameOf(bind, 26), bindGolden);

    // Unicast unbind: flags 0x00, byte 8 0x00; the checksum does not cover bytes 4-8... only 6, 7, L-4, L-3.
    Bytes unbindBody = bindBody;
    unbindBody[2] = 0x00;
    CUDPPackageSend unbind;
    ASSERT_TRUE(unbind.BuildCommand(unbindBody.data(), static_cast<unsigned short>(unbindBody.size()), false));
    // Bytes 5 and 8 differ but neither is summed, so the final 0xF6 is expected unchanged.
    Bytes unbindGolden = bindGolden;
    unbindGolden[5] = 0x00;
    unbindGolden[8] = 0x00;
    EXPECT_EQ(FrameOf(unbind, 26), unbindGolden);
}

TEST(PackageTest, BuilderLengthsAndPadding)
{
    CUDPPackageSend pkg;
    const unsigned char before[4] = {1, 2, 3, 4};
    // Puts 1, 2, 3, 4 at bytes 2-5, so that a refused length that still wrote something would show
    // up in bytes 2 and 3.
    pkg.SetBytes(before, 4, 2);
    // 8 is the framing alone, without a body; 9 is the smallest length accepted, and it is stored
    // high byte first.
    EXPECT_FALSE(pkg.SetPackageLen(8));
    EXPECT_EQ(pkg.GetPackageLen(), 0);
    unsigned char len[2];
    pkg.GetBytes(len, 2, 2);
    EXPECT_EQ(len[0], 1);  // unchanged
    EXPECT_TRUE(pkg.SetPackageLen(9));
    pkg.GetBytes(len, 2, 2);
    EXPECT_EQ(len[0], 0x00);
    EXPECT_EQ(len[1], 0x09);

    struct SCase {
        int n;
        bool pad;
        bool ok;
        int body;
    };
    // With padding a body grows to at least 12 bytes and to an even length: 3 becomes 12 and 13
    // becomes 14. Without padding 13 stays 13, and an empty body is refused with the package
    // length left at 0.
    const SCase cases[] = {{3, true, true, 12}, {13, true, true, 14}, {13, false, true, 13}, {0, true, false, 0}};
    const unsigned char data[13] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    for (const SCase& c : cases) {
        CUDPPackageSend p;
        EXPECT_EQ(p.init(data, c.n, c.pad), c.ok) << c.n;
        EXPECT_EQ(p.GetPackageLen(), c.ok ? c.body + 8 : 0) << c.n;
        if (c.n == 3) {
            const Bytes f = FrameOf(p, 20);
            // The data fills bytes 6-8, so the nine padding bytes are 9-17.
            EXPECT_EQ(Bytes(f.begin() + 9, f.begin() + 18), Bytes(9, 0));
            EXPECT_TRUE(p.IsValid());
        }
    }

    // No checksum below 9 bytes.
    CUDPPackageSend small;
    small.CalculateCheckSum();
    // The whole 64-byte buffer is compared, which shows that nothing was written besides the two
    // header bytes.
    EXPECT_EQ(FrameOf(small, 64), [] {
        Bytes b(64, 0);
        b[0] = 0xFE;
        b[1] = 0xFF;
        return b;
    }());
}

TEST(PackageTest, ControlByteOperations)
{
    CUDPPackageSend p;
    // The arguments land in bit 7, the low four bits and bits 4-6, in that order: 1, 0xF and 5
    // make 1 101 1111, which is 0xDF.
    p.SetSeqReCh(1, 0x0F, 0x05);
    EXPECT_EQ(p.GetSeqReCh(), 0xDF);
    // Sets bit 7 to 0 and the retry bits to 2, and keeps the low four bits: 0 010 1111 is 0x2F.
    p.SetMsgChannel(0, 2);
    EXPECT_EQ(p.GetSeqReCh(), 0x2F);
    for (int i = 0; i < 6; ++i)
        p.IncrementRetryNum();
    // The wrap must not carry into bit 7, which the next line reads back as 0.
    EXPECT_EQ(p.GetSeqReCh(), 0x0F);  // (2 + 6) mod 8 = 0
    EXPECT_EQ(p.GetMsgChannel(), 0);
    EXPECT_FALSE(p.SetHeader(0x1234));
    // 0xFFFE is FE FF in little-endian memory, the two bytes a frame starts with.
    EXPECT_TRUE(p.SetHeader(0xFFFE));
    EXPECT_TRUE(p.IsHeaderValid());
    int n = 0;
    EXPECT_FALSE(CUDPPackageSend::PackageSize(n));
    // The argument is both input and output: a body length goes in and the frame length, 8 more,
    // comes out.
    n = 12;
    EXPECT_TRUE(CUDPPackageSend::PackageSize(n));
    EXPECT_EQ(n, 20);
}

TEST(PackageTest, ReplyPredicates)
{
    Bytes tourReply = {0xF0, 0x13, 0x00, 0x07, 192, 0, 2, 10, 255,  255, 255, 0, 192, 0,
                       2,    254,  2,    0,    0,   0, 0, 10, 0x55, 1,   192, 0, 2,   1};
    const Bytes good = CardFrame(tourReply);
    ASSERT_EQ(good.size(), 36u);

    struct SCase {
        const char* name;
        Bytes frame;
        bool valid, tour, success, askResend, first, notFirst;
    };
    Bytes offByOne = good;
    offByOne.back() = static_cast<unsigned char>(offByOne.back() + 1);
    Bytes badHeader = good;
    badHeader[1] = 0xFE;
    Bytes errorFlags = good;
    // The flags are not part of the checksum, so the frame stays valid while the tour and success
    // predicates turn false.
    errorFlags[5] = 0x04;
    // The FB and FA rows come in pairs because the predicates also look at the retry bits of the
    // control byte: 0x10 is retry 1. FB counts as received first with retry 0, FA as received not
    // first with retry 1.
    const SCase cases[] = {
        {"tour reply", good, true, true, true, false, false, false},
        {"checksum off by one", offByOne, false, false, false, false, false, false},
        {"bad header", badHeader, false, false, false, false, false, false},
        {"error flags", errorFlags, true, false, false, false, false, false},
        {"ask resend", CardFrame(Repeat(0xFC)), true, false, true, true, false, false},
        {"received first, retry 0", CardFrame(Repeat(0xFB)), true, false, true, false, true, false},
        {"FB with retry 1", CardFrame(Repeat(0xFB), 0x10), true, false, true, false, false, false},
        {"received not first, retry 1", CardFrame(Repeat(0xFA), 0x10), true, false, true, false, false, true},
        {"FA with retry 0", CardFrame(Repeat(0xFA)), true, false, true, false, false, false},
        {"too short", Bytes{0xFE, 0xFF, 0, 8, 0, 0, 0, 0}, false, false, false, false, false, false},
    };
    for (const SCase& c : cases) {
        const CUDPPackageRecv r = ReplyOf(c.frame);
        EXPECT_EQ(r.IsValid(), c.valid) << c.name;
        EXPECT_EQ(r.IsMsgTour(), c.tour) << c.name;
        EXPECT_EQ(r.IsNetErrSuccess(), c.success) << c.name;
        EXPECT_EQ(r.IsMsgAskResend(), c.askResend) << c.name;
        EXPECT_EQ(r.IsMsgReceivedFirst(), c.first) << c.name;
        EXPECT_EQ(r.IsMsgReceivedNotFirst(), c.notFirst) << c.name;
        char para = 'x';
        // GetPara1 is expected to report a value in exactly the rows where the reply is a success.
        EXPECT_EQ(r.GetPara1(para), c.success) << c.name;
    }

    const CUDPPackageRecv r = ReplyOf(good);
    // The fourth body byte, byte 9 of the frame.
    EXPECT_EQ(r.GetPara2(), 0x07);
    EXPECT_TRUE(r.IsTourReply());
    // A tour reply too short to carry the card record is not taken as one.
    Bytes shortTour(tourReply.begin(), tourReply.begin() + 10);
    // Ten body bytes make a valid 18-byte frame, so the command is recognised, but the record
    // breaks off after the mask's second byte.
    EXPECT_TRUE(ReplyOf(CardFrame(shortTour)).IsMsgTour());
    EXPECT_FALSE(ReplyOf(CardFrame(shortTour)).IsTourReply());
}

TEST(PackageTest, CheckIpComputesTheFlags)
{
    struct SCase {
        unsigned char bind;
        unsigned char host3;  // last octet of the card's host address
        unsigned char net2;   // third octet of the card address
        bool sameIp, newProtocol, localNet;
    };
    const SCase cases[] = {
        {2, 1, 2, false, false, true}, {1, 1, 2, true, true, true},   {3, 1, 2, true, false, true},
        {1, 9, 2, false, true, true},  {0, 1, 7, false, true, false},
    };
    in_addr adapter{};
    inet_pton(AF_INET, "192.0.2.1", &adapter);
    for (const SCase& c : cases) {
        Bytes body = {0xF0, 0x13, 0, 0, 192, 0, c.net2, 10, 255,  255,    255, 0, 0, 0,
                      0,    0,    2, 0, 0,   0, 0,      10, 0x55, c.bind, 192, 0, 2, c.host3};
        tagIPandHost rec{};
        ReplyOf(CardFrame(body)).CheckIp(adapter, rec);
        EXPECT_EQ(rec.szIp[2], c.net2);
        EXPECT_EQ(rec.szData, 0x55);
        EXPECT_EQ(rec.bHaveBind, c.bind);
        EXPECT_EQ(rec.m_bSameIp, c.sameIp) << int(c.bind) << "/" << int(c.host3);
        EXPECT_EQ(rec.m_bNewProtocol, c.newProtocol) << int(c.bind);
        EXPECT_EQ(rec.m_bLocalNet, c.localNet) << int(c.net2);
    }
}

TEST(PackageTest, DeepCopiesOwnTheirBuffers)
{
    CUDPPackageSend a;
    a.BuildCommand(CUDPPackageRecv::m_szTourMsg, 12, true);
    // Grown past what the frame needs, so the capacity check below can tell whether assignment
    // carries the capacity over as well as the bytes.
    a.Grow(200);
    CUDPPackageSend b(a);
    CUDPPackageSend c;
    c = a;
    const unsigned char x = 0x42;
    // Overwrites the 0xF0 command byte in the source. A copy sharing its buffer would stop being a
    // tour.
    a.SetBytes(&x, 1, 6);
    EXPECT_TRUE(b.IsMsgTour());
    EXPECT_TRUE(c.IsMsgTour());
    EXPECT_EQ(c.GetCapacity(), 200u);

    CUDPPackageSend big;
    big.Grow(256);
    big = b;  // keeps its larger buffer, zero-filled first
    EXPECT_EQ(big.GetCapacity(), 256u);
    EXPECT_TRUE(big.IsMsgTour());
}

TEST(PackageTest, FileBlocksCoverTheFileInOrder)
{
    // The process id keeps test programs running at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tessnet-blocks-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct SCase {
        size_t size;
        std::vector<std::pair<unsigned, unsigned>> blocks;  // (chunk, next)
    };
    // A block carries up to 1400 file bytes. A file of 1400 fits in one block, whose next number
    // is 0 for the end; one more byte needs a second block that holds just that byte.
    const SCase cases[] = {{1400, {{1400, 0}}}, {1401, {{1400, 2}, {1, 0}}}};
    for (const SCase& c : cases) {
        const std::filesystem::path file = dir / ("f" + std::to_string(c.size));
        {
            // The inner scope closes the stream, so the data is on file before CFile opens it.
            std::ofstream out(file, std::ios::binary);
            for (size_t i = 0; i < c.size; ++i)
                out.put(static_cast<char>(i * 7));
        }
        CFile f;
        ASSERT_TRUE(f.Open(file.wstring().c_str(), CFile::modeRead | CFile::typeBinary));
        unsigned short block = 1;
        size_t offset = 0;
        for (size_t k = 0; k < c.blocks.size(); ++k) {
            CUDPFilePackage pkg;
            EXPECT_EQ(CUDPFilePackage::m_nPackageSize, 1414);
            // ReadFile replaces block with the number of the next one, so the requested number is
            // kept for the checks.
            const unsigned short asked = block;
            ASSERT_TRUE(pkg.ReadFile(f, block)) << c.size << " block " << asked;
            EXPECT_EQ(block, c.blocks[k].second);
            // The final block has the full size too, even with one byte of data: 12 bytes in
            // front, 1400 of data and 2 behind.
            EXPECT_EQ(pkg.GetPackageLen(), 1414);
            const Bytes frame = FrameOf(pkg, 1414);
            // Total and block number are stored low byte first, unlike the frame length.
            EXPECT_EQ(frame[8] | frame[9] << 8, static_cast<int>(c.blocks.size()));
            EXPECT_EQ(frame[10] | frame[11] << 8, asked);
            for (unsigned i = 0; i < c.blocks[k].first; ++i)
                ASSERT_EQ(frame[12 + i], static_cast<unsigned char>((offset + i) * 7));
            offset += c.blocks[k].first;
            EXPECT_TRUE(pkg.IsValid());
        }
        CUDPFilePackage past;
        // Block numbers run from 1 to the total, so one past the end and 0 must both be refused.
        unsigned short next = static_cast<unsigned short>(c.blocks.size() + 1);
        EXPECT_FALSE(past.ReadFile(f, next));
        unsigned short zero = 0;
        EXPECT_FALSE(past.ReadFile(f, zero));
    }
    std::filesystem::remove_all(dir);
}

namespace {
// Two UDP sockets on 127.0.0.1 with ephemeral ports.
class LoopbackPair : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The port stays 0, so the system picks a free one for each socket; getsockname then tells
        // the tests which.
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_TRUE(m_host.init(CSocketHC::INIT_UDP, &any));
        ASSERT_TRUE(m_peer.init(CSocketHC::INIT_UDP, &any));
        socklen_t len = sizeof m_hostAddr;
        getsockname(m_host.GetSocket(), reinterpret_cast<sockaddr*>(&m_hostAddr), &len);
        len = sizeof m_peerAddr;
        getsockname(m_peer.GetSocket(), reinterpret_cast<sockaddr*>(&m_peerAddr), &len);
    }
    void TearDown() override
    {
        m_host.close();
        m_peer.close();
    }
    // Uses plain sendto instead of a package, so tests can send datagrams that a package would
    // refuse.
    void PeerSends(const Bytes& datagram)
    {
        ASSERT_EQ(sendto(m_peer.GetSocket(), datagram.data(), datagram.size(), 0,
                         reinterpret_cast<const sockaddr*>(&m_hostAddr), sizeof m_hostAddr),
                  static_cast<ssize_t>(datagram.size()));
    }
    CSocketHC m_host, m_peer;
    sockaddr_in m_hostAddr{}, m_peerAddr{};
};
}  // namespace

TEST_F(LoopbackPair, SendAndReceiveAFrame)
{
    CUDPPackageSend tour;
    tour.BuildCommand(CUDPPackageRecv::m_szTourMsg, 12, false);
    SSocketInfo out(m_host);
    // m_pPeerAddr is the destination when sending. When receiving, the sender's address is written
    // through it, so the structure must outlive the call.
    out.m_pPeerAddr = reinterpret_cast<sockaddr*>(&m_peerAddr);
    out.m_iPeerAddrLen = sizeof m_peerAddr;
    EXPECT_TRUE(tour.SendTo(out));

    CUDPPackageRecv got;
    sockaddr_in from{};
    SSocketInfo in(m_peer);
    in.m_pPeerAddr = reinterpret_cast<sockaddr*>(&from);
    in.m_iPeerAddrLen = sizeof from;
    timeval tv{1, 0};
    ASSERT_TRUE(got.RecvFrom(in, tv));
    EXPECT_EQ(got.GetPackageLen(), 20);
    // The sender's port proves that the address came from the datagram. Both sides are in network
    // order and need no conversion.
    EXPECT_EQ(from.sin_port, m_hostAddr.sin_port);
    EXPECT_EQ(FrameOf(got, 20), FrameOf(tour, 20));

    // A send package does not receive and a reply package does not send.
    EXPECT_FALSE(tour.RecvFrom(in, tv));
    EXPECT_FALSE(got.SendTo(out));
}

TEST_F(LoopbackPair, ZeroTimeoutBecomes100Milliseconds)
{
    CUDPPackageRecv got;
    SSocketInfo in(m_host);
    timeval tv{0, 0};
    int result = 0;
    const auto start = std::chrono::steady_clock::now();
    // Nothing has been sent to m_host, so this call can end by timeout alone.
    EXPECT_FALSE(got.RecvFrom(in, tv, result));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(tv.tv_sec, 0);
    EXPECT_EQ(tv.tv_usec, 100000);
    // 90 instead of 100 leaves room for timer granularity; the upper side is left open for a busy
    // machine.
    EXPECT_GE(ms, 90);
    EXPECT_EQ(got.GetPackageLen(), 0);
}

TEST_F(LoopbackPair, LongFramesAreReadWholeAndOversizedDatagramsDropped)
{
    // A 100-byte frame does not fit the first 64-byte buffer: it is read whole, not cut.
    Bytes longBody(92, 0x11);
    longBody[0] = 0xF0;
    longBody[1] = 0x13;
    const Bytes longFrame = CardFrame(longBody);
    PeerSends(longFrame);
    // Then an oversized datagram, then a good frame: the first is dropped, the receive after it works.
    PeerSends(Bytes(9000, 0xFE));
    const Bytes small = CardFrame(Repeat(0xFB));
    // All three datagrams are queued before the first receive, so the receives below must take
    // them in this order.
    PeerSends(small);

    SSocketInfo in(m_host);
    timeval tv{1, 0};
    CUDPPackageRecv a;
    ASSERT_TRUE(a.RecvFrom(in, tv));
    EXPECT_EQ(a.GetPackageLen(), 100);
    EXPECT_TRUE(a.IsValid());

    CUDPPackageRecv b;
    int result = 0;
    // The failing call must still consume the datagram. Otherwise the next receive would meet the
    // 9000 bytes again instead of the small frame.
    EXPECT_FALSE(b.RecvFrom(in, tv, result));
    EXPECT_EQ(result, EMSGSIZE);
    EXPECT_EQ(b.GetPackageLen(), 0);

    CUDPPackageRecv c;
    ASSERT_TRUE(c.RecvFrom(in, tv));
    EXPECT_TRUE(c.IsMsgReceivedFirst());
}

TEST_F(LoopbackPair, SendRefusesInvalidFramesAndClosedSockets)
{
    CUDPPackageSend empty;  // no length: not a valid frame
    SSocketInfo out(m_host);
    out.m_pPeerAddr = reinterpret_cast<sockaddr*>(&m_peerAddr);
    out.m_iPeerAddrLen = sizeof m_peerAddr;
    EXPECT_FALSE(empty.SendTo(out));

    CUDPPackageSend tour;
    tour.BuildCommand(CUDPPackageRecv::m_szTourMsg, 12, false);
    // Left without init, so the frame is valid and the missing socket is the sole reason to
    // refuse.
    CSocketHC closed;
    SSocketInfo none(closed);
    none.m_pPeerAddr = reinterpret_cast<sockaddr*>(&m_peerAddr);
    none.m_iPeerAddrLen = sizeof m_peerAddr;
    EXPECT_FALSE(tour.SendTo(none));
    // Byte counts of 0 or past the buffer fail before anything is sent.
    out.m_nBytes = 0;
    // The qualified name calls the base class version directly, with the byte count taken from
    // m_nBytes as set here.
    EXPECT_FALSE(tour.CNetPackage::SendTo(out));
    out.m_nBytes = 4096;
    EXPECT_FALSE(tour.CNetPackage::SendTo(out));
}
