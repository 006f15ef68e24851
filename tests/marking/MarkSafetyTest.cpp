#include <gtest/gtest.h>

#include "Lang.h"
#include "MarkingEnv.h"

using namespace kvt::marking;

namespace {

class MarkSafetyTest : public MarkingEnv {};

TEST(MarkSafety, DoorAndStopInputsByLevelAndMask)
{
    tagZdcPar par;
    par.nDoorIn = 2;
    par.byStopInHigh = 0x10;  // input 4 active at 1
    par.byStopInLow = 0x40;   // input 6 active at 0
    wcscpy(par.szStopText[4], L"four");
    wcscpy(par.szStopText[6], L"six");
    struct Case {
        int doorLevel;
        WORD inputs;
        bool doorClosed;
        int stop;
    } cases[] = {
        {0, 0x40, true, -1}, {0, 0x44, false, -1}, {1, 0x40, false, -1},
        {1, 0x44, true, -1}, {7, 0x44, true, -1},  // a level other than 0 and 1 never opens
        {0, 0x00, true, 6},                        // nothing connected to an active-low stop: held
        {0, 0x50, true, 4},                        // the lower input wins
        {0, 0x10, true, 4},
    };
    for (const Case& c : cases) {
        par.nDoorLevel = c.doorLevel;
        int stop = -2;
        const tagDevIoState s = EvalDoorStop(par, c.inputs, &stop);
        EXPECT_EQ(s.bDoorClosed, c.doorClosed) << c.doorLevel << " " << c.inputs;
        EXPECT_EQ(stop, c.stop) << c.inputs;
        EXPECT_EQ(s.bStopReleased, c.stop < 0);
        EXPECT_EQ(s.strStopText, CString(c.stop == 4 ? L"four" : c.stop == 6 ? L"six" : L""));
    }
    par.nDoorIn = -1;  // no door input: always closed
    EXPECT_TRUE(EvalDoorStop(par, 0xFFFF).bDoorClosed);
}

TEST_F(MarkSafetyTest, NoRealMarkStartsWithTheDoorOpenOrAStopHeldWhoeverAsks)
{
    auto mgr = Open(1);
    const CString id = m_ids[0];
    CSimCard* card = mgr->GetSimCard(id);
    struct Case {
        WORD inputs;
        bool redLight;
        bool starts;
    } cases[] = {
        {kDoorOpen, false, false}, {kStopHeld, false, false}, {kDoorOpen | kStopHeld, false, false},
        {kDoorOpen, true, true},  // the red light may trace with the door open
        {0, false, true},
    };
    for (const Case& c : cases) {
        card->SetInPorts(c.inputs);
        EXPECT_EQ(Start(*mgr, id, c.redLight), c.starts ? TRUE : FALSE) << c.inputs << c.redLight;
        EXPECT_EQ(Busy(*mgr, id), c.starts);
        // The remote road (marks the bound documents) is held the same way.
        if (!c.redLight && !c.starts) {
            EXPECT_FALSE(mgr->markByDevId(id));
        }
        mgr->StopMark(id, 1);
        ASSERT_TRUE(WaitFor([&] { return !Busy(*mgr, id); }));
    }
}

TEST_F(MarkSafetyTest, TheRefusalSaysWhy)
{
    auto mgr = Open(1);
    CSimCard* card = mgr->GetSimCard(m_ids[0]);
    CString why;
    card->SetInPorts(kStopHeld);
    EXPECT_FALSE(MayMarkOnCard(*mgr, m_ids[0], why));
    EXPECT_EQ(why, CString(L"E-stop"));
    card->SetInPorts(kDoorOpen);
    EXPECT_FALSE(MayMarkOnCard(*mgr, m_ids[0], why));
    EXPECT_EQ(why, CLang::Instance()->GetString(L"IDS_ERR_DOOROPEN"));
    card->SetInPorts(0);
    EXPECT_TRUE(MayMarkOnCard(*mgr, m_ids[0], why));
    EXPECT_TRUE(MayMarkOnCard(*mgr, L"NO-SUCH-CARD", why));  // the manager refuses it itself
}

}  // namespace
