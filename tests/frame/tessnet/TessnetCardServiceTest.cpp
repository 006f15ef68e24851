// The frame's card service over the real card library and the card
// simulator, in network namespaces the test makes.
#include <gtest/gtest.h>

#include "ServiceFixture.h"
#include "TessnetCardService.h"

namespace {

std::vector<unsigned char> CommandsOf(CCardSim& sim)
{
    std::vector<unsigned char> out;
    // The passes aside: their tours, and the broadcast binds a tour makes for
    // a listed card that reports itself unbound (one can fall between an
    // unbind and the record's deletion on a slow machine).
    for (const auto& f : sim.Frames())
        if (f.Command() != 0x13 && !(f.broadcast && f.Command() == 0xFA))
            out.push_back(f.Command());
    return out;
}

// What the card was told by the bind frames sent to it alone, in their
// order: 1 bind, 0 unbind. The card's own flag may be set again by a pass
// at once while its bound record stays.
std::vector<unsigned char> BindsOf(CCardSim& sim)
{
    std::vector<unsigned char> out;
    for (const auto& f : sim.Frames())
        if (!f.broadcast && f.Command() == 0xFA && f.bytes.size() > 8)
            out.push_back(f.bytes[8]);
    return out;
}

using TessnetCardServiceTest = CServiceFixture;

TEST_F(TessnetCardServiceTest, BindUnbindDeleteAndReaddress)
{
    CCardSim* lan = AddLan("kvta", "192.0.2.1");
    if (!lan)
        GTEST_SKIP() << "no card LAN in this namespace";
    lan->AddCard(Card("192.0.2.10", 10));
    lan->AddCard(Card("192.0.2.20", 20));
    auto server = MakeService();
    CTessnetCardService cards(server.get());
    cards.SetNeedFindCard(true);
    ASSERT_TRUE(server->Init(0));
    // Each pass lists the cards anew, and one that answers late is missing
    // from that pass: every look takes one copy of the list.
    std::vector<tagNetCardRow> found;
    ASSERT_TRUE(WaitFor([&] {
        found = cards.GetFoundCards();
        return found.size() == 2;
    }));
    const tagNetCardRow row = found[0];
    EXPECT_EQ(Ipv4Text(row.rec.szIp), CString(L"192.0.2.10"));
    EXPECT_EQ(Ipv4Text(reinterpret_cast<const unsigned char*>(&row.ulHostAddr)), CString(L"192.0.2.1"));

    lan->ClearFrames();
    ASSERT_TRUE(cards.BindCard(L"192.0.2.10"));
    EXPECT_EQ(lan->Card(0).bind, 1);
    ASSERT_EQ(cards.GetBoundCards().size(), 1u);
    ASSERT_TRUE(WaitFor([&] {
        found = cards.GetFoundCards();
        return found.size() == 2 && found[0].rec.m_bSameIp == 1;
    }));
    ASSERT_TRUE(cards.UnbindCard(L"192.0.2.10"));
    EXPECT_EQ(BindsOf(*lan), (std::vector<unsigned char>{1, 0}));
    EXPECT_EQ(cards.GetBoundCards().size(), 1u);  // the record stays until deleted
    EXPECT_TRUE(cards.DeleteBoundCard(L"192.0.2.10"));
    EXPECT_TRUE(cards.GetBoundCards().empty());
    EXPECT_EQ(CommandsOf(*lan), (std::vector<unsigned char>{0xFA, 0xFA}));

    // Nothing is sent for an address that is not one, or a card not found.
    lan->ClearFrames();
    EXPECT_FALSE(cards.ChangeCardAddress(L"192.0.2.20", L"192.0.2.300"));
    EXPECT_FALSE(cards.ChangeCardAddress(L"192.0.2.99", L"192.0.2.21"));
    EXPECT_TRUE(CommandsOf(*lan).empty());

    // A bound card: unbound first, then told its address; it answers there.
    ASSERT_TRUE(cards.BindCard(L"192.0.2.20"));
    ASSERT_TRUE(WaitFor([&] {
        found = cards.GetFoundCards();
        return found.size() == 2 && found[1].rec.bHaveBind == 1;
    }));
    lan->ClearFrames();
    ASSERT_TRUE(cards.ChangeCardAddress(L"192.0.2.20", L"192.0.2.21"));
    ASSERT_TRUE(WaitFor([&] { return CommandsOf(*lan).size() == 2; }));
    EXPECT_EQ(CommandsOf(*lan), (std::vector<unsigned char>{0xFA, 0x10}));
    EXPECT_EQ(BindsOf(*lan), std::vector<unsigned char>{0}) << "unbound before the move";
    ASSERT_TRUE(WaitFor([&] {
        found = cards.GetFoundCards();
        return found.size() == 2 && Ipv4Text(found[1].rec.szIp) == L"192.0.2.21";
    }));
    server->Stop();
}

}  // namespace
