#include <gtest/gtest.h>

#include <fstream>

#include "IniFile.h"
#include "MarkNetProvider.h"
#include "NetHeartBeat.h"
#include "ServiceFixture.h"
#include "TestProgramFolder.h"

namespace {

class MarkNetTest : public CServiceFixture {
protected:
    void TearDown() override
    {
        CMarkMgr::SetNetProvider(nullptr);
        CServiceFixture::TearDown();
    }
    kvttest::TestProgramFolder m_program{"kvt-marknet-"};  // no simulated cards here
};

// Without a connected card the heart beat sleeps until one joins; a stop
// still ends that wait at once, not after a beat period.
TEST_F(MarkNetTest, AHeartBeatWaitingForACardEndsAtOnceWhenStopped)
{
    auto service = MakeService();
    CUDPServer::STimings slow = service->GetTimings();
    slow.uPassPauseMs = 10000;
    service->SetTimings(slow);
    CNetHeartBeat beat(service.get());
    beat.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = std::chrono::steady_clock::now();
    beat.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(MarkNetTest, ConnectedNetworkCardsAreDevicesWhoseMarksFail)
{
    CCardSim* lan = AddLan("kvta", "192.0.2.1");
    if (!lan)
        GTEST_SKIP() << "no card LAN in this namespace";
    lan->AddCard(Card("192.0.2.10", 10));
    CListener frame;
    auto service = MakeService();
    CMarkNetProvider provider(service.get());
    CMarkMgr::SetNetProvider(&provider);
    CMarkMgr mgr;
    service->AddListener(frame.Handle(), kNoticeMessage);  // the service's notices alone
    ASSERT_TRUE(mgr.UDPInit(nullptr, kNoticeMessage));     // one-card mode binds and connects the card
    ASSERT_TRUE(WaitFor([&] { return provider.ListCards().size() == 1; }));

    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    std::vector<tagDevPar> devs = mgr.GetAllDevices();
    ASSERT_EQ(devs.size(), 1u);
    EXPECT_EQ(devs[0].strDevID, CString(L"net-02000000000a"));
    EXPECT_EQ(devs[0].strAddress, CString(L"192.0.2.10"));
    EXPECT_EQ(devs[0].nType, MARK_DEV_NET);
    EXPECT_EQ(devs[0].byIP[3], 10);
    EXPECT_TRUE(mgr.GetAdaptorById(devs[0].strDevID)->IsConnected());

    // The card's marking protocol is not ours: the job ends in error.
    tagZdcPar zdc;
    tagMarkCtlData ctl;
    ASSERT_TRUE(mgr.MarkManyShape(devs[0].strDevID, {}, {}, zdc, ctl));
    ASSERT_TRUE(WaitFor([&] {
        tagMarkerState st;
        return mgr.GetMarkState(devs[0].strDevID, st) && st.nState == MARK_STATE_ERROR;
    }));
    EXPECT_FALSE(mgr.SetPortOutput(devs[0].strDevID, 0, 1, -1));
    // Closing all cards disconnects the network cards too: the card goes
    // offline (the service's next pass may connect it again at once, so its
    // count of cards says nothing).
    SNotice n;
    while (frame.Next(n, 0)) {
    }
    mgr.CloseAllDevice();
    EXPECT_TRUE(mgr.GetAllDevices().empty());
    bool offline = false;
    while (!offline && frame.Next(n, 0))
        offline = n.code == 0 && n.LastOctet() == 10;
    EXPECT_TRUE(offline) << "no offline notice of the card";
    service->Stop();
}

// Ids hold no '#', which ends a frame of the remote protocol; the alias and
// master flag stored under the older "net#" form are still read, a host's
// older id still names the card, and a new alias goes under the new id.
TEST_F(MarkNetTest, CardIdsHoldNoHashAndOlderStoredFormsAreRead)
{
    CCardSim* lan = AddLan("kvtb", "192.0.2.1");
    if (!lan)
        GTEST_SKIP() << "no card LAN in this namespace";
    std::ofstream(m_program.Dir() / "config" / "MarkSim.cfg")
        << "[FileBegin]\r\n[Alias]\r\nnet#02000000000a=Line 3\r\n[Master]\r\nnet#02000000000a=1\r\n[FileEnd]\r\n";
    lan->AddCard(Card("192.0.2.10", 10));
    auto service = MakeService();
    CMarkNetProvider provider(service.get());
    CMarkMgr::SetNetProvider(&provider);
    CMarkMgr mgr;
    ASSERT_TRUE(mgr.UDPInit(nullptr, 0x4E7));
    ASSERT_TRUE(WaitFor([&] { return provider.ListCards().size() == 1; }));
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const std::vector<tagDevPar> devs = mgr.GetAllDevices();
    ASSERT_EQ(devs.size(), 1u);
    EXPECT_EQ(devs[0].strDevID.Find(L'#'), -1) << devs[0].strDevID.GetString();
    EXPECT_EQ(devs[0].strAlias, CString(L"Line 3"));
    EXPECT_EQ(devs[0].nMaster, 1);
    EXPECT_EQ(mgr.GetDeviceByID(L"NET#02000000000A"), mgr.GetDeviceByID(devs[0].strDevID));
    EXPECT_EQ(mgr.LoadAliasName(L"net#02000000000a"), CString(L"Line 3"));

    ASSERT_TRUE(mgr.SaveAliasName(L"net#02000000000a", L"Line 4"));
    CIniFile sim(L"config/MarkSim.cfg");
    EXPECT_EQ(sim.GetString(L"Alias", devs[0].strDevID, L""), CString(L"Line 4"));
    EXPECT_EQ(mgr.LoadAliasName(devs[0].strDevID), CString(L"Line 4"));
    mgr.CloseAllDevice();
    service->Stop();
}

// The manager keeps the beats: a card that answers stays online however
// long, one that falls silent goes offline within the beat count and comes
// back through the service's passes when it answers again, and the drawing
// bound to it is bound to it again.
TEST_F(MarkNetTest, SilentCardGoesOfflineAndComesBackWithItsDrawing)
{
    CCardSim* lan = AddLan("kvta", "192.0.2.1");
    if (!lan)
        GTEST_SKIP() << "no card LAN in this namespace";
    CUDPClientInfo::m_ucDefaultHeartBeat = 5;
    lan->AddCard(Card("192.0.2.10", 10));
    auto service = MakeService();
    CListener frame;
    CMarkNetProvider provider(service.get());
    CMarkMgr::SetNetProvider(&provider);
    CMarkMgr mgr;
    ASSERT_TRUE(mgr.UDPInit(frame.Handle(), kNoticeMessage));
    SNotice n;
    ASSERT_TRUE(frame.Next(n));
    ASSERT_EQ(n.code, 1u);
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    ASSERT_NE(mgr.AssocDocToDev(L"/d/plate.qdx", id), 0);

    // Five beats of 20 ms: half a second is many beat counts.
    EXPECT_FALSE(frame.Next(n, 500)) << "an answering card went offline, code " << n.code;
    EXPECT_GT(lan->Count(0x13), 10u);  // asked every round

    lan->Change(0, [](SSimCard& c) { c.answerBroadcast = c.answerUnicast = false; });
    ASSERT_TRUE(frame.Next(n, 2000));
    EXPECT_EQ(n.code, 3u);
    EXPECT_EQ(mgr.ReInitDevices(L"192.0.2.10", false, 4, nullptr), 0);
    EXPECT_TRUE(mgr.GetDevNoByDocId(L"/d/plate.qdx").IsEmpty());

    lan->Change(0, [](SSimCard& c) { c.answerBroadcast = c.answerUnicast = true; });
    ASSERT_TRUE(frame.Next(n, 2000));
    EXPECT_EQ(n.code, 2u);
    EXPECT_EQ(mgr.ReInitDevices(L"192.0.2.10", true, 4, nullptr), 1);
    EXPECT_EQ(mgr.GetDevNoByDocId(L"/d/plate.qdx"), id);
    EXPECT_FALSE(frame.Next(n, 300));
    provider.StopHeartBeat();
    mgr.CloseAllDevice();
    service->Stop();
}

// A card may answer from a port of its own: the beats still go to its card
// port, where every other command goes, so it stays online.
TEST_F(MarkNetTest, ACardAnsweringFromAnotherPortStaysOnline)
{
    CCardSim* lan = AddLan("kvtc", "192.0.2.1");
    if (!lan)
        GTEST_SKIP() << "no card LAN in this namespace";
    CUDPClientInfo::m_ucDefaultHeartBeat = 5;
    SSimCard card = Card("192.0.2.10", 10);
    card.replyPort = 2101;
    ASSERT_EQ(lan->AddCard(card), 0);
    auto service = MakeService();
    CListener frame;
    CMarkNetProvider provider(service.get());
    CMarkMgr::SetNetProvider(&provider);
    CMarkMgr mgr;
    ASSERT_TRUE(mgr.UDPInit(frame.Handle(), kNoticeMessage));
    SNotice n;
    ASSERT_TRUE(frame.Next(n));
    ASSERT_EQ(n.code, 1u);
    EXPECT_FALSE(frame.Next(n, 800)) << "an answering card went offline, code " << n.code;
    provider.StopHeartBeat();
    mgr.CloseAllDevice();
    service->Stop();
}

}  // namespace
