// The card service against simulated cards on veth LANs inside the test's
// own network namespaces: discovery, binding, the three pass modes, heart
// beats and presence notices, and datagrams from a rogue sender.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <utility>

#include "ServiceFixture.h"

namespace {
using Bytes = std::vector<unsigned char>;

std::vector<int> FoundOctets(CUDPServer& s)
{
    std::vector<int> v;
    for (const auto& c : s.GetAllUDPInfo())
        v.push_back(c.m_ipInfo.szIp[3]);
    return v;
}

// The found card with this last address octet; false when the last pass did not list it.
bool FoundCard(CUDPServer& s, int octet, CUDPClientInfo& card)
{
    for (const auto& c : s.GetAllUDPInfo()) {
        if (c.m_ipInfo.szIp[3] == octet) {
            card = c;
            return true;
        }
    }
    return false;
}

int BindStateOf(CUDPServer& s, int octet)
{
    CUDPClientInfo c;
    return FoundCard(s, octet, c) ? c.m_ipInfo.bHaveBind : -1;
}

std::vector<SSimFrame> FramesOf(CCardSim& sim, unsigned char command)
{
    std::vector<SSimFrame> out;
    for (const auto& f : sim.Frames()) {
        if (f.Command() == command)
            out.push_back(f);
    }
    return out;
}

std::string FileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const Bytes kTourBroadcast = {0xFE, 0xFF, 0x00, 0x14, 0x80, 0x10, 0xF0, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x03};

#define REQUIRE_LAN(sim) \
    if (!(sim))          \
    GTEST_SKIP() << "cannot make a veth card LAN in the test's namespace: " << m_lans.back()->Problem()
}  // namespace

class UDPServerTest : public CServiceFixture {
protected:
    // Two cards saved as bound to this host, on the LAN, with a 3 s heart beat.
    std::pair<SSimCard, SSimCard> TwoBoundCards(CCardSim& lan)
    {
        const SSimCard c10 = Card("192.0.2.10", 10, 1, "192.0.2.1"), c11 = Card("192.0.2.11", 11, 1, "192.0.2.1");
        SaveRecords({c10, c11});
        lan.AddCard(c10);
        lan.AddCard(c11);
        CUDPClientInfo::m_ucDefaultHeartBeat = 3;
        return {c10, c11};
    }
};

TEST_F(UDPServerTest, DiscoveryFindsTheCardsOfEveryAdapter)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    CCardSim* b = AddLan("kvtb", "198.51.100.1");
    REQUIRE_LAN(b);
    a->AddCard(Card("192.0.2.11", 11, 1, "192.0.2.200"));
    a->AddCard(Card("192.0.2.10", 10));
    b->AddCard(Card("198.51.100.5", 5));

    auto s = MakeService();
    s->SetNeedFindCard(true);
    ASSERT_TRUE(s->Init(0));
    EXPECT_TRUE(s->Inited());
    std::vector<CUDPClientInfo> found;
    ASSERT_TRUE(WaitFor([&] {
        found = s->GetAllUDPInfo();
        return found.size() == 3;
    }));
    EXPECT_EQ(found[0].m_ipInfo.szIp[3], 5);  // by last octet
    EXPECT_EQ(found[1].m_ipInfo.szIp[3], 10);
    EXPECT_EQ(found[2].m_ipInfo.szIp[3], 11);
    EXPECT_EQ(found[0].m_ulAdapterAddr, inet_addr("198.51.100.1"));
    EXPECT_EQ(found[1].m_ulAdapterAddr, inet_addr("192.0.2.1"));
    EXPECT_TRUE(found[1].m_ipInfo.m_bLocalNet);
    EXPECT_EQ(found[2].m_ipInfo.m_bSameIp, 0);  // bound to another host
    EXPECT_EQ(found[1].GetIPAddress(), L"192.0.2.10");

    // Each adapter's broadcast tour went out on its own LAN only, from its port 2001.
    for (auto [sim, host] : {std::pair{a, "192.0.2.1"}, std::pair{b, "198.51.100.1"}}) {
        const auto tours = FramesOf(*sim, 0x13);
        ASSERT_FALSE(tours.empty());
        for (const auto& f : tours) {
            EXPECT_TRUE(f.broadcast);
            EXPECT_EQ(f.FromIp(), host);
            EXPECT_EQ(ntohs(f.from.sin_port), 2001);
            EXPECT_EQ(f.bytes, kTourBroadcast);
        }
    }
    // Discovery connects nothing.
    EXPECT_EQ(s->DeviceCount(), 0u);

    // A copy taken before the next pass stays as it was.
    a->Change(1, [](SSimCard& c) { c.data = 0x77; });
    ASSERT_TRUE(WaitFor([&] {
        CUDPClientInfo c;
        return FoundCard(*s, 10, c) && c.m_ipInfo.szData == 0x77;
    }));
    EXPECT_EQ(found[1].m_ipInfo.szData, 0x5A);
    s->Stop();
    EXPECT_FALSE(s->Inited());
}

TEST_F(UDPServerTest, DiscoveryRebindsSavedCardsThatLostTheirBinding)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    SSimCard lost = Card("192.0.2.10", 10, 2, "192.0.2.1");  // older protocol, unbound
    lost.bindCodes = {0, 0};                                 // answers the bind twice
    SSimCard kept = Card("192.0.2.11", 11, 1, "192.0.2.1");
    SaveRecords({lost, kept});
    a->AddCard(lost);
    a->AddCard(kept);

    auto s = MakeService();
    s->SetNeedFindCard(true);
    ASSERT_TRUE(s->Init(0));
    ASSERT_TRUE(WaitFor([&] {
        const auto f = s->GetAllUDPInfo();
        return f.size() == 2 && f[0].m_ipInfo.bHaveBind == 3;
    }));
    const auto found = s->GetAllUDPInfo();
    EXPECT_TRUE(found[0].m_ipInfo.m_bSameIp);
    EXPECT_EQ(a->Card(0).bind, 3);
    s->Stop();

    const auto binds = FramesOf(*a, 0xFA);
    ASSERT_EQ(binds.size(), 1u);  // the card bound to this host is left alone
    const Bytes golden = {0xFE, 0xFF, 0x00, 0x1A, 0x80, 0x10, 0xF0, 0xFA, 0x01, 0x00, 0x02, 0x00, 0x00,
                          0x00, 0x00, 0x0A, 192,  0,    2,    1,    192,  0,    2,    10,   0x00, 0xF6};
    EXPECT_EQ(binds[0].bytes, golden);
    EXPECT_TRUE(binds[0].broadcast);
}

TEST_F(UDPServerTest, BindUnbindAndSetAddressCommands)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    a->AddCard(Card("192.0.2.10", 10));
    SSimCard picky = Card("192.0.2.12", 12);
    picky.bindCodes = {5, 0};
    a->AddCard(picky);

    auto s = MakeService();
    s->SetNeedFindCard(true);
    ASSERT_TRUE(s->Init(0));
    ASSERT_TRUE(WaitFor([&] { return s->GetAllUDPInfo().size() == 2; }));

    a->ClearFrames();
    EXPECT_FALSE(s->BindIP(L"192.0.2.99", true));  // no such card: nothing sent
    EXPECT_TRUE(FramesOf(*a, 0xFA).empty());

    ASSERT_TRUE(s->BindIP(L"192.0.2.10", true));
    EXPECT_EQ(a->Card(0).bind, 1);
    const auto binds = FramesOf(*a, 0xFA);
    ASSERT_EQ(binds.size(), 1u);
    EXPECT_FALSE(binds[0].broadcast);
    EXPECT_EQ(ntohs(binds[0].from.sin_port), 1999);
    const Bytes golden = {0xFE, 0xFF, 0x00, 0x1A, 0x80, 0x00, 0xF0, 0xFA, 0x01, 0x00, 0x02, 0x00, 0x00,
                          0x00, 0x00, 0x0A, 192,  0,    2,    1,    192,  0,    2,    10,   0x00, 0xF6};
    EXPECT_EQ(binds[0].bytes, golden);
    ASSERT_EQ(s->GetBindDevsInfo().size(), 1u);
    EXPECT_EQ(s->GetBindDevsInfo()[0].szHostAddr[3], 1);

    // The next discovery pass broadcasts again, though the bind was sent to the card alone.
    a->ClearFrames();
    ASSERT_TRUE(WaitFor([&] { return !FramesOf(*a, 0x13).empty(); }));
    EXPECT_EQ(FramesOf(*a, 0x13)[0].bytes, kTourBroadcast);

    // Seen bound by the next pass, a second bind is refused without a frame and saves nothing new.
    ASSERT_TRUE(WaitFor([&] { return BindStateOf(*s, 10) == 1; }));
    a->ClearFrames();
    EXPECT_FALSE(s->BindIP(L"192.0.2.10", true));
    EXPECT_TRUE(FramesOf(*a, 0xFA).empty());
    EXPECT_EQ(s->GetBindDevsInfo().size(), 1u);

    // A failure code first, then success: bound.
    EXPECT_TRUE(s->BindIP(L"192.0.2.12", false));
    EXPECT_EQ(a->Card(1).bind, 1);

    // Unbind leaves the saved record in the file; the caller deletes it.
    ASSERT_TRUE(s->UnBindIP(L"192.0.2.10", false));
    EXPECT_NE(FileText(m_cfg).find("iCountSize=1"), std::string::npos);
    EXPECT_EQ(CUDPServer::CreateInstance(CfgPath())->GetBindDevsInfo().size(), 1u);
    EXPECT_TRUE(s->DeleBindDevsInfo(L"192.0.2.10"));
    EXPECT_TRUE(s->GetBindDevsInfo().empty());

    // Set-address: mask 0.0.0.0, gateway x.y.z.1, broadcast from port 2001; the card moves there.
    a->ClearFrames();
    unsigned char newIp[4] = {192, 0, 2, 77};
    CUDPClientInfo moving;
    ASSERT_TRUE(WaitFor([&] { return FoundCard(*s, 10, moving); }));
    EXPECT_EQ(s->SetIP(moving, newIp), 0);
    ASSERT_TRUE(WaitFor([&] { return !FramesOf(*a, 0x10).empty(); }));
    const auto moves = FramesOf(*a, 0x10);
    const Bytes setGolden = {0xFE, 0xFF, 0x00, 0x1E, 0x80, 0x10, 0xF0, 0x10, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00,
                             0x0A, 192,  0,    2,    77,   0,    0,    0,    0,    192,  0,    2,    1,    0x00, 0x03};
    EXPECT_EQ(moves[0].bytes, setGolden);
    EXPECT_TRUE(moves[0].broadcast);
    EXPECT_EQ(ntohs(moves[0].from.sin_port), 2001);
    ASSERT_TRUE(WaitFor([&] { return FoundOctets(*s) == std::vector<int>{12, 77}; }));
    s->Stop();
}

TEST_F(UDPServerTest, OnlyTheAddressedCardsValidAnswerBinds)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    SSimCard mute = Card("192.0.2.10", 10);
    mute.answerUnicast = false;
    a->AddCard(mute);
    SSimCard flagged = Card("192.0.2.11", 11);
    flagged.errorFlags = 0x04;
    flagged.answerBroadcast = true;
    a->AddCard(flagged);
    SSimCard noisy = Card("192.0.2.12", 12);
    noisy.oversizedFirst = true;
    a->AddCard(noisy);
    SSimCard garbled = Card("192.0.2.13", 13);
    garbled.badChecksum = true;
    a->AddCard(garbled);

    auto s = MakeService();
    s->SetNeedFindCard(true);
    ASSERT_TRUE(s->Init(0));
    // Tour replies with error bits or a bad checksum are no cards.
    ASSERT_TRUE(WaitFor([&] { return FoundOctets(*s) == std::vector<int>{10, 12}; }));

    // A rogue sender forges the mute card's success and floods both host ports.
    const Bytes forged = CCardSim::Frame({0xF0, 0xFA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(a->SendRaw("192.0.2.99", "192.0.2.1", 1999, forged));
        ASSERT_TRUE(a->SendRaw("192.0.2.99", "192.0.2.1", 1999, Bytes(5000, 0xFE)));
        ASSERT_TRUE(a->SendRaw("192.0.2.99", "192.0.2.1", 2001, Bytes(5000, 0xFE)));
        ASSERT_TRUE(a->SendRaw("192.0.2.99", "192.0.2.1", 2001, CCardSim::Frame(Bytes(28, 0x13), 0)));
    }
    EXPECT_FALSE(s->BindIP(L"192.0.2.10", true));
    EXPECT_TRUE(s->GetBindDevsInfo().empty());
    EXPECT_FALSE(std::filesystem::exists(m_cfg));

    // An oversized datagram ahead of the card's answer does not stop the bind.
    EXPECT_TRUE(s->BindIP(L"192.0.2.12", true));
    EXPECT_EQ(s->GetBindDevsInfo().size(), 1u);
    // The service kept running through it all.
    ASSERT_TRUE(WaitFor([&] { return BindStateOf(*s, 12) == 1; }));
    EXPECT_EQ(FoundOctets(*s), (std::vector<int>{10, 12}));
    EXPECT_FALSE(s->BindIP(L"192.0.2.13", true));  // never found
    s->Stop();
}

TEST_F(UDPServerTest, PresenceNoticesFollowTheHeartBeat)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    a->AddCard(Card("192.0.2.10", 10));
    CUDPClientInfo::m_ucDefaultHeartBeat = 3;

    CListener frame;
    auto s = MakeService();
    s->AddListener(frame.Handle(), kNoticeMessage);
    ASSERT_TRUE(s->Init(0));  // one-card mode: binds the unbound card, then connects it

    SNotice n;
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 1u);
    EXPECT_EQ(n.LastOctet(), 10);
    EXPECT_EQ(a->Card(0).bind, 1);
    EXPECT_EQ(s->DeviceCount(), 1u);
    {
        auto lock = s->LockNetCMDAndData();
        ASSERT_NE(s->GetClient(0), nullptr);
        EXPECT_EQ(ntohs(s->GetClient(0)->m_socketSend.GetAddr().sin_port), 2002);
    }

    // With its one card connected and alive the pass only sleeps; the marking
    // manager counts the beats down while it gets no answer.
    a->Change(0, [](SSimCard& c) { c.answerBroadcast = false; });
    for (int i = 0; i < 3; ++i)
        s->CheckClientHeartBeat();
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 3u);
    EXPECT_EQ(s->DeviceCount(), 0u);
    CString text = L"x";
    EXPECT_FALSE(s->GetClientIP(0, text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(frame.Next(n, 300));  // asked again at every pass, still silent

    a->Change(0, [](SSimCard& c) { c.answerBroadcast = true; });
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 2u);
    EXPECT_TRUE(s->IsClientAlive(0));
    EXPECT_TRUE(s->IsControlled(0));

    s->Stop();
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 0u);
    EXPECT_EQ(n.LastOctet(), 10);
    s->Stop();  // stopped already: nothing more
    EXPECT_FALSE(frame.Next(n, 200));
}

TEST_F(UDPServerTest, OneCardModeConnectsOnlyCardsItMayUse)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    // Bound here but outside the adapter's network: never connected.
    a->AddCard(Card("203.0.113.10", 10, 1, "192.0.2.1"));
    CListener frame;
    auto s = MakeService();
    s->AddListener(frame.Handle(), kNoticeMessage);
    ASSERT_TRUE(s->Init(0));
    ASSERT_TRUE(WaitFor([&] { return FramesOf(*a, 0x13).size() >= 5; }));
    EXPECT_EQ(s->DeviceCount(), 0u);

    // Bound to another host: connected; the first card stays the only one.
    a->AddCard(Card("192.0.2.20", 20, 1, "192.0.2.200"));
    a->AddCard(Card("192.0.2.30", 30, 1, "192.0.2.200"));
    SNotice n;
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 1u);
    const int first = n.LastOctet();
    EXPECT_TRUE(first == 20 || first == 30);
    EXPECT_FALSE(frame.Next(n, 300));
    EXPECT_EQ(s->DeviceCount(), 1u);
    EXPECT_FALSE(s->IsControlled(0));  // bound elsewhere

    // Take-over: bound to this host now, offline until it answers again.
    const std::wstring ip = L"192.0.2." + std::to_wstring(first);
    a->ClearFrames();
    ASSERT_TRUE(s->ControlIP(ip.c_str()));
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 3u);
    EXPECT_EQ(n.rec.szHostAddr[3], 1);
    EXPECT_EQ(FramesOf(*a, 0xFA).size(), 1u);
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 2u);                   // back at its next tour, now under this host
    EXPECT_FALSE(s->ControlIP(ip.c_str()));  // bound here: nothing to take over
    s->Stop();
}

TEST_F(UDPServerTest, ACardThatMovedIsNamedByItsNewAddress)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    a->AddCard(Card("192.0.2.20", 20, 1, "192.0.2.200"));  // bound elsewhere: connected as it is
    CUDPClientInfo::m_ucDefaultHeartBeat = 2;
    CListener frame;
    auto s = MakeService();
    s->AddListener(frame.Handle(), kNoticeMessage);
    ASSERT_TRUE(s->Init(0));
    SNotice n;
    ASSERT_TRUE(frame.Next(n));
    ASSERT_EQ(n.code, 1u);

    // The card takes a new address; its beat runs out and it is found again there.
    s->SetNeedFindCard(true);
    CUDPClientInfo found;
    ASSERT_TRUE(WaitFor([&] { return FoundCard(*s, 20, found); }));
    unsigned char newIp[4] = {192, 0, 2, 21};
    ASSERT_EQ(s->SetIP(found, newIp), 0);
    ASSERT_TRUE(WaitFor([&] { return FoundCard(*s, 21, found); }));
    s->SetNeedFindCard(false);
    const auto runOut = [&] {
        for (int i = 0; i < 2; ++i)
            s->CheckClientHeartBeat();
    };
    runOut();
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 3u);
    EXPECT_EQ(n.LastOctet(), 20);
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 2u);
    EXPECT_EQ(n.LastOctet(), 21);

    // From now on it is the card at .21: its record and its offline notice say so.
    {
        auto lock = s->LockNetCMDAndData();
        ASSERT_NE(s->GetClient(0), nullptr);
        EXPECT_EQ(s->GetClient(0)->m_ipInfo.szIp[3], 21);
    }
    runOut();
    ASSERT_TRUE(frame.Next(n));
    EXPECT_EQ(n.code, 3u);
    EXPECT_EQ(n.LastOctet(), 21);
    s->Stop();
}

TEST_F(UDPServerTest, BoundModeAsksOnlyWhileACardIsMissing)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    const auto [c10, c11] = TwoBoundCards(*a);

    CListener one, two;
    auto s = MakeService();
    s->AddListener(one.Handle(), kNoticeMessage);
    s->AddListener(two.Handle(), kNoticeMessage);
    ASSERT_TRUE(s->Init(1));
    EXPECT_TRUE(s->Init(0));  // already running: the link mode stays
    ASSERT_TRUE(WaitFor([&] { return s->DeviceCount() == 2; }));
    for (const auto& f : FramesOf(*a, 0x13))
        EXPECT_FALSE(f.broadcast);  // unicast tours to the saved addresses

    // Both connected and alive: no tour at all.
    a->ClearFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(a->Count(0x13), 0u);

    // One dead card: both are asked again and it comes back.
    a->Change(1, [](SSimCard& c) { c.answerUnicast = false; });
    {
        auto lock = s->LockNetCMDAndData();
        for (int i = 0; i < 3; ++i)
            s->CheckClientHeartBeat();  // the second card is dead now, the first too
        s->SetAlive();                  // dead cards stay dead
        EXPECT_EQ(s->DeviceCount(), 0u);
    }
    std::set<int> asked;
    ASSERT_TRUE(WaitFor([&] {
        for (const auto& f : FramesOf(*a, 0x13))
            asked.insert(f.card);
        return s->IsClientAlive(0) && asked.size() == 2;
    }));
    EXPECT_EQ(asked, (std::set<int>{0, 1}));
    EXPECT_FALSE(s->IsClientAlive(1));

    // Work mode with a dead card: nothing is sent, live cards keep their beats.
    s->SetWorkMode(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    a->ClearFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(a->Frames().empty());
    EXPECT_TRUE(s->IsClientAlive(0));

    // Stop: one notice 0 per card and live listener; a destroyed listener is dropped.
    SNotice n;
    while (one.Next(n, 0)) {
    }
    while (two.Next(n, 0)) {
    }
    two.Destroy();
    s->Stop();
    std::vector<int> closed;
    while (one.Next(n, 200)) {
        EXPECT_EQ(n.code, 0u);
        closed.push_back(n.LastOctet());
    }
    EXPECT_EQ(closed, (std::vector<int>{10, 11}));
}

// A datagram waiting at the host's 1999 socket when the bound-card pass
// asks its cards one after the other: each card's answer must still be
// taken as that card's, not left for the next card's question.
TEST_F(UDPServerTest, BoundModeTakesOnlyTheAskedCardsAnswer)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    const auto [c10, c11] = TwoBoundCards(*a);

    struct SStray {
        const char* what;
        std::string fromIp;
        Bytes bytes;
    };
    const std::vector<SStray> strays = {
        {"a short datagram", "192.0.2.99", Bytes(5, 0xFE)},
        {"another card's tour reply", "192.0.2.12", CCardSim::Frame(CCardSim::TourBody(Card("192.0.2.12", 12)), 0)},
        {"the first card's record from another address", "192.0.2.99", CCardSim::Frame(CCardSim::TourBody(c10), 0)},
    };
    auto s = MakeService();
    ASSERT_TRUE(s->Init(1));
    for (const SStray& stray : strays) {
        SCOPED_TRACE(stray.what);
        ASSERT_TRUE(WaitFor([&] { return s->IsClientAlive(0) && s->IsClientAlive(1); }));
        {
            // Both cards offline; the stray arrives before the pass asks them again.
            auto lock = s->LockNetCMDAndData();
            for (int i = 0; i < 3; ++i)
                s->CheckClientHeartBeat();
            ASSERT_TRUE(a->SendRaw(stray.fromIp, "192.0.2.1", CUDPServer::kSecondPort, stray.bytes));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(WaitFor([&] { return s->IsClientAlive(0) && s->IsClientAlive(1); }));
        // Each card is addressed where it answers from.
        std::set<std::string> tours;
        auto lock = s->LockNetCMDAndData();
        for (size_t i = 0; i < s->DeviceCount(); ++i)
            tours.insert(inet_ntoa(s->GetClient(i)->m_addrTour.sin_addr));
        EXPECT_EQ(tours, (std::set<std::string>{"192.0.2.10", "192.0.2.11"}));
    }
    s->Stop();
}

TEST_F(UDPServerTest, InitedAnswersWhileStopWaitsForTheCommandLock)
{
    // A caller holding the command lock asks Inited while Stop, on another
    // thread, holds the start lock and waits for the poll thread, which waits
    // for the command lock: Inited must not wait for the start lock.
    auto s = MakeService();
    ASSERT_TRUE(s->Init(0));
    std::promise<void> held, go;
    std::promise<bool> answered;
    std::thread holder([&] {
        auto lock = s->LockNetCMDAndData();
        held.set_value();
        go.get_future().wait();
        answered.set_value(s->Inited());
    });
    held.get_future().wait();
    std::thread stopper([&] { s->Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // Stop is joining by now
    go.set_value();
    std::future<bool> inited = answered.get_future();
    if (inited.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        std::fprintf(stderr, "Inited waited for the start lock held by Stop: deadlock\n");
        std::_Exit(1);  // the three threads wait for each other for ever
    }
    inited.get();  // true or false, as far as Stop had come
    holder.join();
    stopper.join();
    EXPECT_FALSE(s->Inited());
}

TEST_F(UDPServerTest, AnAdapterWhosePortsAreTakenIsSkipped)
{
    CCardSim* a = AddLan("kvta", "192.0.2.1");
    REQUIRE_LAN(a);
    CCardSim* b = AddLan("kvtb", "198.51.100.1");
    REQUIRE_LAN(b);
    auto bindTo = [](const char* ip, unsigned short port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = inet_addr(ip);
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    };
    const int taken = bindTo("198.51.100.1", 1999);  // its second socket cannot be bound
    ASSERT_GE(taken, 0);

    auto s = MakeService();
    std::vector<tagIpInfo> adapters = s->GetNetCardInfo();
    ASSERT_EQ(adapters.size(), 1u);
    EXPECT_EQ(adapters[0].strIpAddr, "192.0.2.1");
    EXPECT_EQ(ntohs(adapters[0].m_socketBroadCast.GetAddr().sin_port), 2001);
    EXPECT_EQ(ntohs(adapters[0].m_socketSecond.GetAddr().sin_port), 1999);
    for (auto& e : adapters) {
        e.m_socketBroadCast.close();
        e.m_socketSecond.close();
    }
    // The skipped adapter's broadcast socket, bound before the failure, was closed.
    const int again = bindTo("198.51.100.1", 2001);
    EXPECT_GE(again, 0);
    if (again >= 0)
        ::close(again);
    ::close(taken);
}
