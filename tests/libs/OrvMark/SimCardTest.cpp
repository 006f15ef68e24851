#include <gtest/gtest.h>

#include <thread>

#include "MarkClock.h"
#include "MarkTestEnv.h"
#include "SimCard.h"

namespace {

class SimCardTest : public MarkTestEnv {};

tagOrvCMD Cmd(WORD code, DWORD address = 0)
{
    tagOrvCMD c;
    c.byData[0] = static_cast<BYTE>(code >> 8);
    c.byData[1] = static_cast<BYTE>(code);
    for (int i = 0; i < 4; ++i)
        c.byData[2 + i] = static_cast<BYTE>(address >> (24 - 8 * i));
    return c;
}

TEST_F(SimCardTest, FactoryCommandsWorkOnTheSimulatedFlash)
{
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;

    tagOrvSTATE st;
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0110), st));
    CString version;
    version.Format(L"%d.%d", (st.byData[2] << 8) | st.byData[3], (st.byData[4] << 8) | st.byData[5]);
    EXPECT_EQ(version, CString(L"10.13"));

    // Flash id: start, poll, read.
    st = tagOrvSTATE();
    EXPECT_FALSE(mgr.SendFactoryCMD(id, Cmd(0x0136), st));
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0135), st));
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0136), st));
    CString flashId;
    flashId.Format(L"%02x%02x%02x", st.byData[3], st.byData[4], st.byData[5]);
    EXPECT_EQ(flashId, CString(L"202015"));

    // Status, reconfigure toggles the application bit.
    st = tagOrvSTATE();
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0140), st));
    const BYTE before = st.byData[2];
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0141), st));
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0140), st));
    EXPECT_EQ((st.byData[2] ^ before) & 1, 1);

    // Page write lands at its address; the factory area is refused.
    BYTE page[262];
    page[0] = 0x01;
    page[1] = 0x32;
    page[2] = 0;
    page[3] = 0x10;
    page[4] = 0x01;
    page[5] = 0x00;  // 0x100100
    for (int i = 0; i < 256; ++i)
        page[6 + i] = static_cast<BYTE>(i);
    ASSERT_TRUE(mgr.SendFactoryData(id, page, 262));
    std::vector<BYTE> back = mgr.GetSimCard(id)->ReadFlash(0x100100, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(back[i], i);
    EXPECT_FALSE(mgr.SendFactoryData(id, page, 261));
    page[3] = 0x0F;
    EXPECT_FALSE(mgr.SendFactoryData(id, page, 262));

    // Erase: busy for one poll, then the sector reads 0xFF.
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0131, 0x100000), st));
    st = tagOrvSTATE();
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0130), st));
    EXPECT_EQ(st.byData[2], 1);
    ASSERT_TRUE(mgr.SendFactoryCMD(id, Cmd(0x0130), st));
    EXPECT_EQ(st.byData[2], 0);
    EXPECT_EQ(mgr.GetSimCard(id)->ReadFlash(0x100100, 1)[0], 0xFF);
    EXPECT_FALSE(mgr.SendFactoryCMD(id, Cmd(0x0131, 0x0F0000), st));
    EXPECT_FALSE(mgr.SendFactoryCMD(L"nope", Cmd(0x0110), st));
}

TEST_F(SimCardTest, DisconnectedCardEndsTheJobInError)
{
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    FakeShape shape;
    shape.paths = {Square(0, 0, 1, 0)};
    mgr.GetSimCard(id)->SetConnected(false);
    tagZdcPar zdc;
    tagMarkCtlData ctl;
    ASSERT_TRUE(mgr.MarkManyShape(id, {shape.Ptr()}, {}, zdc, ctl));
    ASSERT_TRUE(WaitFor([&] {
        tagMarkerState st;
        return mgr.GetMarkState(id, st) && st.nState == MARK_STATE_ERROR;
    }));
}

TEST_F(SimCardTest, GoToMovesTheHead)
{
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    ASSERT_TRUE(mgr.GoToPos(id, 12.5, -3.0));
    EXPECT_EQ(mgr.GetSimCard(id)->GetHeadX(), 12.5);
    EXPECT_EQ(mgr.GetSimCard(id)->GetHeadY(), -3.0);
    EXPECT_FALSE(mgr.GoToPos(L"nope", 0, 0));
}

tagMarkPolyline Line(double x0, double x1)
{
    tagMarkPolyline p;
    p.vecPoints = {{x0, 0}, {x1, 0}};
    return p;
}

tagMarkPolyline Step(int kind, double value, int port = 0, int level = 0)
{
    tagMarkPolyline p;
    p.control.nKind = kind;
    p.control.dValue = value;
    p.control.nPort = port;
    p.control.nLevel = level;
    return p;
}

// Control steps run at their turn: a delay lengthens the pass by its time
// on the mark clock, an output step sets the card's output, an input step
// holds the pass until the input comes (or the stop), an axis step moves
// the card's axis (kept in its axis log) and an encoder step is passed over.
TEST_F(SimCardTest, ControlStepsDelaySetOutputsAndWaitForInputs)
{
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    CSimCard* card = mgr.GetSimCard(id);
    tagZdcPar zdc;
    tagMarkCtlData ctl;
    const auto state = [&] {
        tagMarkerState st;
        return mgr.GetMarkState(id, st) ? st.nState : -1;
    };
    const auto stillMarking = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return state() == MARK_STATE_MARKING;
    };

    // Two 10 mm lines at 500 mm/s: 40 ms; the delay adds 200 ms.
    FakeShape shape;
    shape.paths = {Line(0, 10),
                   Step(MARK_CTL_DELAY, 200),
                   Step(MARK_CTL_OUTPUT, 0, 3, 1),
                   Step(MARK_CTL_EXTAXIS, 5, 1),
                   Step(MARK_CTL_ENCODER, 5),
                   Line(10, 20)};
    ASSERT_TRUE(mgr.MarkManyShape(id, {shape.Ptr()}, {}, zdc, ctl));
    ASSERT_TRUE(WaitFor([&] { return state() == MARK_STATE_MARKING; }));
    CMarkClock::Advance(50);
    EXPECT_TRUE(stillMarking());
    EXPECT_EQ(card->GetOutPorts() & 8, 0);
    CMarkClock::Advance(180);
    EXPECT_TRUE(stillMarking());
    CMarkClock::Advance(20);
    ASSERT_TRUE(WaitFor([&] { return state() == MARK_STATE_FINISHED; }));
    EXPECT_EQ(card->GetOutPorts() & 8, 8);
    EXPECT_EQ(card->GetLastVectors().size(), 4u);  // the steps are no moves
    ASSERT_EQ(card->GetAxisLog().size(), 1u);
    EXPECT_EQ(card->GetAxisLog()[0].nAxis, 1);
    EXPECT_EQ(card->GetAxisLog()[0].nMovesBefore, 2u);  // after the first line
    EXPECT_EQ(card->GetAxisPos(1), 5.0);

    // Input 2 high: the pass waits however long the clock runs.
    shape.paths = {Step(MARK_CTL_INPUT, 0, 2, 1), Line(0, 10)};
    ASSERT_TRUE(mgr.MarkManyShape(id, {shape.Ptr()}, {}, zdc, ctl));
    ASSERT_TRUE(WaitFor([&] { return state() == MARK_STATE_MARKING; }));
    CMarkClock::Advance(1000);
    EXPECT_TRUE(stillMarking());
    card->SetInPorts(4);
    CMarkClock::Advance(30);
    ASSERT_TRUE(WaitFor([&] { return state() == MARK_STATE_FINISHED; }));

    // A wait that never ends is ended by the stop.
    card->SetInPorts(0);
    ASSERT_TRUE(mgr.MarkManyShape(id, {shape.Ptr()}, {}, zdc, ctl));
    ASSERT_TRUE(WaitFor([&] { return state() == MARK_STATE_MARKING; }));
    CMarkClock::Advance(1000);
    EXPECT_TRUE(mgr.StopMark(id));
    ASSERT_TRUE(WaitFor([&] { return state() != MARK_STATE_MARKING; }));
}

}  // namespace
