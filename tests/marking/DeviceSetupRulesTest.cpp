/*
 * Checks the decisions behind the device setup on plain values, without cards, dialogs or a card
 * service. Row turns address texts into card records through ParseIpv4, so the subnet and bind
 * state checks depend on that parser too. The same rules show up in the dialogs as tips, bind
 * states and the choice to go on looking for cards.
 */
#include <gtest/gtest.h>

#include "DeviceSetupRules.h"

using namespace kvt::devsetup;

namespace {

tagNetCardRow Row(const char* ip, const char* host, unsigned char bind = 0, unsigned char sameIp = 0)
{
    tagNetCardRow r;
    EXPECT_TRUE(ParseIpv4(CString(ip), r.rec.szIp));
    unsigned char h[4];
    EXPECT_TRUE(ParseIpv4(CString(host), h));
    r.ulHostAddr = (unsigned long)h[0] | (unsigned long)h[1] << 8 | (unsigned long)h[2] << 16 |
                   (unsigned long)h[3] << 24;  // network order in memory
    r.rec.bHaveBind = bind;
    r.rec.m_bSameIp = sameIp;
    return r;
}

TEST(DeviceSetupRulesTest, SetComparisonAndProgress)
{
    const DevSetMap a{{L"usb-1-1", 0}, {L"usb-1-2", 1}};
    const struct {
        DevSetMap last, now;
        bool same;
    } sets[] = {
        {{}, {}, false},  // nothing found never counts as unchanged
        {a, a, true},
        {a, {{L"usb-1-1", 5}, {L"usb-1-2", 7}}, true},  // indexes do not matter
        {a, {{L"usb-1-1", 0}}, false},
        {a, {{L"usb-1-1", 0}, {L"usb-1-3", 1}}, false},
        {{}, a, false},
    };
    for (const auto& s : sets)
        EXPECT_EQ(SameDeviceSet(s.last, s.now), s.same);

    // Done, total and the expected percentage. A total of 0 gives 100 rather than a division by
    // zero, 3 of 2 is capped at 100, and 1 of 3 is cut to 33.
    const int progress[][3] = {{0, 0, 100}, {5, 0, 100}, {1, 2, 50}, {2, 2, 100}, {3, 2, 100}, {0, 3, 0}, {1, 3, 33}};
    for (const auto& p : progress)
        EXPECT_EQ(ProgressValue(p[0], p[1]), p[2]) << p[0] << "/" << p[1];
}

TEST(DeviceSetupRulesTest, AddressesSubnetsAndBindStates)
{
    unsigned char b[4];
    const struct {
        const wchar_t* text;
        bool ok;
    } texts[] = {{L"192.168.1.20", true}, {L"0.0.0.0", true}, {L"255.255.255.255", true},
                 {L"256.1.1.1", false},   {L"1.2.3", false},  {L"1.2.3.4.5", false},
                 {L"1.2.3.-4", false},    {L"1..2.3", false}, {L" 1.2.3.4", false},
                 {L"0001.2.3.4", false},  {L"", false}};
    for (const auto& t : texts)
        EXPECT_EQ(ParseIpv4(t.text, b), t.ok) << t.text;
    ASSERT_TRUE(ParseIpv4(L"10.1.2.3", b));
    EXPECT_EQ(Ipv4Text(b), CString(L"10.1.2.3"));

    EXPECT_TRUE(IsSameSubnet(L"192.0.2.10", L"192.0.2.1", L"255.255.255.0"));
    EXPECT_FALSE(IsSameSubnet(L"192.0.3.10", L"192.0.2.1", L"255.255.255.0"));
    EXPECT_TRUE(IsSameSubnet(L"192.0.3.10", L"192.0.2.1", L"255.255.252.0"));  // the adapter's own mask
    // Under this mask the last byte 130 keeps its top bit and 1 does not, so the two lie in
    // different halves.
    EXPECT_FALSE(IsSameSubnet(L"192.0.2.130", L"192.0.2.1", L"255.255.255.128"));
    EXPECT_FALSE(IsSameSubnet(L"x", L"192.0.2.1", L"255.255.255.0"));

    // The adapter's mask decides: a /22 adapter keeps 192.0.3.10 inside.
    const std::vector<tagNetCardRow> cards = {Row("192.0.2.10", "192.0.2.1"), Row("192.0.3.10", "192.0.2.1"),
                                              Row("198.51.100.5", "192.0.2.1")};
    EXPECT_EQ(CountOutsideSubnet(cards, [](unsigned long) { return CString(L"255.255.255.0"); }), 2);
    EXPECT_EQ(CountOutsideSubnet(cards, [](unsigned long) { return CString(L"255.255.252.0"); }), 1);

    EXPECT_TRUE(NeedFindCard(0, 0));
    EXPECT_TRUE(NeedFindCard(2, 2));
    EXPECT_FALSE(NeedFindCard(1, 2));  // bound here but not all open yet

    // Bind states as a list: a change of the 33rd card is seen.
    std::vector<tagNetCardRow> many(33, Row("192.0.2.10", "192.0.2.1"));
    // The states are kept per card in a vector; one bit per card in a 32-bit mask would have no
    // room for the last of these 33.
    const std::vector<int> before = BindStates(many);
    many[32].rec.bHaveBind = 3;
    EXPECT_NE(BindStates(many), before);
    // States 1 and 3 count as bound, 0 and 2 as not bound, and the unknown 9 gives -1.
    EXPECT_EQ(BindStates({Row("1.2.3.4", "1.2.3.1", 0), Row("1.2.3.5", "1.2.3.1", 1), Row("1.2.3.6", "1.2.3.1", 2),
                          Row("1.2.3.7", "1.2.3.1", 3), Row("1.2.3.8", "1.2.3.1", 9)}),
              (std::vector<int>{0, 1, 0, 1, -1}));
    // Bound here takes both a bound state and the same-IP flag: state 2 fails with the flag, and
    // state 1 fails without it.
    EXPECT_TRUE(BoundHere(Row("1.2.3.4", "1.2.3.1", 3, 1).rec));
    EXPECT_FALSE(BoundHere(Row("1.2.3.4", "1.2.3.1", 2, 1).rec));
    EXPECT_FALSE(BoundHere(Row("1.2.3.4", "1.2.3.1", 1, 0).rec));
    const unsigned char mac[6] = {0x02, 0, 0, 0, 0, 0xab};
    EXPECT_EQ(MacText(mac), CString(L"02-00-00-00-00-ab"));
}

}  // namespace
