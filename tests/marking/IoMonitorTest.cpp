/*
 * Drives CIoMonitor by hand against simulated cards: a test starts a mark, sets the card's input
 * word or fault and calls Cycle once for each monitor pass. The hooks record notices, card states
 * and stops in the fixture, where they are read after Cycle. The mark's own state may follow
 * later, so it is awaited with WaitFor.
 */
#include <gtest/gtest.h>

#include "IoMonitor.h"
#include "MarkIds.h"
#include "MarkingEnv.h"

namespace {

class IoMonitorTest : public MarkingEnv {
protected:
    std::unique_ptr<CIoMonitor> Monitor(CMarkMgr& mgr)
    {
        // The hooks write into the fixture, so the monitor must not outlive it; each test keeps it
        // as a local declared after the manager, which destroys it first.
        CIoMonitor::Hooks hooks;
        hooks.notify = [this](UINT message, const CString& text) { m_notices.emplace_back(message, text); };
        hooks.setState = [this](int index, const tagDevIoState& s) { m_states[index] = s; };
        hooks.onStopped = [this] { ++m_stopped; };
        return std::make_unique<CIoMonitor>(mgr, hooks);
    }
    std::vector<std::pair<UINT, CString>> m_notices;
    // By card index, the last state reported; a later pass overwrites it.
    std::map<int, tagDevIoState> m_states;
    int m_stopped = 0;
};

TEST_F(IoMonitorTest, ADoorOpenedDuringAMarkStopsItAndTheCardStaysBlocked)
{
    auto mgr = Open(2);
    auto monitor = Monitor(*mgr);
    ASSERT_TRUE(Start(*mgr, m_ids[0]));
    ASSERT_TRUE(Start(*mgr, m_ids[1]));
    mgr->GetSimCard(m_ids[1])->SetInPorts(kDoorOpen);
    monitor->Cycle();
    // Awaited before the next Cycle, which has to find this card idle.
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, m_ids[1]) == MARK_STATE_CANCELLED; }));
    EXPECT_TRUE(Busy(*mgr, m_ids[0]));  // the other card marks on
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].first, UINT(WM_DOOR_OPEN));
    EXPECT_EQ(m_stopped, 1);
    EXPECT_TRUE(m_states[0].bDoorClosed);
    EXPECT_FALSE(m_states[1].bDoorClosed);
    // An idle card with its door open: only the table changes.
    monitor->Cycle();
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_FALSE(m_states[1].bDoorClosed);
    mgr->GetSimCard(m_ids[1])->SetInPorts(0);
    monitor->Cycle();
    EXPECT_TRUE(m_states[1].bDoorClosed);
    mgr->StopMark(L"", 1);
}

TEST_F(IoMonitorTest, TheRedLightTracesOnWithTheDoorOpen)
{
    auto mgr = Open(1);
    auto monitor = Monitor(*mgr);
    // The third argument starts the red light instead of a mark; the same open door would cancel a
    // mark.
    ASSERT_TRUE(Start(*mgr, m_ids[0], true));
    mgr->GetSimCard(m_ids[0])->SetInPorts(kDoorOpen);
    monitor->Cycle();
    EXPECT_TRUE(Busy(*mgr, m_ids[0]));
    EXPECT_TRUE(m_notices.empty());
    mgr->StopMark(L"", 1);
}

TEST_F(IoMonitorTest, AStopInputEndsMarkAndRedLightAndKeepsItsText)
{
    auto mgr = Open(1);
    auto monitor = Monitor(*mgr);
    for (bool red : {false, true}) {
        m_notices.clear();
        // Round one leaves the stop input held, so it is released before the next start. No Cycle
        // runs in between, so the second notice cannot depend on the monitor having seen the
        // release.
        mgr->GetSimCard(m_ids[0])->SetInPorts(0);
        ASSERT_TRUE(Start(*mgr, m_ids[0], red));
        mgr->GetSimCard(m_ids[0])->SetInPorts(kStopHeld);
        monitor->Cycle();
        ASSERT_TRUE(WaitFor([&] { return State(*mgr, m_ids[0]) == MARK_STATE_CANCELLED; })) << red;
        ASSERT_EQ(m_notices.size(), 1u);
        EXPECT_EQ(m_notices[0].first, UINT(WM_STOP_MARK_NOTICE));
        EXPECT_EQ(m_notices[0].second, CString(L"E-stop"));
        EXPECT_FALSE(m_states[0].bStopReleased);
        EXPECT_EQ(m_states[0].strStopText, CString(L"E-stop"));
        monitor->Cycle();  // held on: told once
        EXPECT_EQ(m_notices.size(), 1u);
    }
}

TEST_F(IoMonitorTest, ThePauseInputPausesAndResumesARealMark)
{
    auto mgr = Open(1);
    auto monitor = Monitor(*mgr);
    CSimCard* card = mgr->GetSimCard(m_ids[0]);
    ASSERT_TRUE(Start(*mgr, m_ids[0]));
    // The pause has to meet a mark that is really running, so the input is set only after this
    // state is reached.
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, m_ids[0]) == MARK_STATE_MARKING; }));
    card->SetInPorts(kPauseOn);
    monitor->Cycle();
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, m_ids[0]) == MARK_STATE_PAUSED; }));
    card->SetInPorts(0);
    monitor->Cycle();
    ASSERT_TRUE(WaitFor([&] { return State(*mgr, m_ids[0]) == MARK_STATE_MARKING; }));
    // Pausing and resuming are not reported to the operator, unlike a stop or a fault.
    EXPECT_TRUE(m_notices.empty());
    mgr->StopMark(L"", 1);
}

// A card fault ends the mark as failed (an error), not as a stop.
TEST_F(IoMonitorTest, ACardFaultEndsTheMarkAsFailedAndTellsTheOperator)
{
    auto mgr = Open(1);
    auto monitor = Monitor(*mgr);
    ASSERT_TRUE(Start(*mgr, m_ids[0]));
    mgr->GetSimCard(m_ids[0])->SetFault(true);
    monitor->Cycle();
    ASSERT_TRUE(WaitFor([&] { return !Busy(*mgr, m_ids[0]); }));
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].first, UINT(WM_MARK_ERROR));
    // Waited for separately, as a card that is no longer busy need not show its final state yet.
    EXPECT_TRUE(WaitFor([&] { return State(*mgr, m_ids[0]) == MARK_STATE_ERROR; }));
    // A failed mark is not counted.
    EXPECT_EQ(mgr->GetMarkCount(m_ids[0]), 0);
}

}  // namespace
