/*
 * Checks, without a window or card, what a laser-mark command, an input mark and a multi-card
 * command do for each situation of the window in front. Small builders each return one such
 * situation. The two table tests pair it with flags such as the red light and with the expected
 * action and log lines, then call the decision function once per row; a failed row is named and
 * the others still run.
 */
#include <gtest/gtest.h>

#include "MarkTriggerRules.h"

using namespace kvt::marking;

namespace {

// The window situations a trigger meets.
tagFrontState FrameInFront()
{
    tagFrontState s;
    s.bFrameInFront = s.bFrameActive = true;
    return s;
}
// A modal dialog whose parent is the frame. Its name matters: the laser-mark rows expect it at the
// end of the log line, as "wnd Name = Rotary".
tagFrontState ModalChildInFront()
{
    tagFrontState s;
    s.bOtherInFront = s.bModalInFront = s.bFrameIsParent = true;
    s.strFrontName = L"Rotary";
    return s;
}
// Differs from ModalChildInFront only in having no name and not being the frame's child.
tagFrontState ModalOfOtherInFront()
{
    tagFrontState s;
    s.bOtherInFront = s.bModalInFront = true;
    return s;
}
tagFrontState Minimised()
{
    tagFrontState s;
    s.bFrameIconic = true;
    return s;
}
tagFrontState IoMonitorInFront()
{
    tagFrontState s;
    s.bOtherInFront = s.bIoMonitorInFront = true;
    return s;
}
tagFrontState ModelessInFront()
{
    tagFrontState s;
    s.bOtherInFront = true;
    return s;
}
// Sets no flag: neither the frame nor another window of the program is in front, and the frame is
// not minimised.
tagFrontState OtherProgramInFront()
{
    return tagFrontState{};
}
tagFrontState FrameActiveNotForeground()
{
    tagFrontState s;
    s.bFrameActive = true;
    return s;
}

struct LaserRow {
    const char* name;
    tagFrontState state;
    bool red;
    LaserMarkAction action;
    std::vector<std::wstring> log;
};

TEST(MarkTriggerRulesTest, AMarkCommandMarksDropsOrAnswersTheStatusWindowByWhatIsInFront)
{
    // Without the red light every row marks. With it the state decides: the frame in front or
    // active still marks, a minimised frame or the IO monitor drops the command, and a modal
    // child, a modeless window or another program answers the status window.
    const LaserRow rows[] = {
        {"frame", FrameInFront(), false, LaserMarkAction::Mark, {L"CMainFrame OnLaserMark"}},
        {"frame, red light", FrameInFront(), true, LaserMarkAction::Mark, {L"CMainFrame OnLaserMark"}},
        {"frame active", FrameActiveNotForeground(), true, LaserMarkAction::Mark, {}},
        {"modal child",
         ModalChildInFront(),
         false,
         LaserMarkAction::Mark,
         {L"OnLaserMark ClickMarkStatus  wnd Name = Rotary"}},
        {"modal child, red light",
         ModalChildInFront(),
         true,
         LaserMarkAction::AnswerStatus,
         {L"OnLaserMark ClickMarkStatus  wnd Name = Rotary"}},
        {"minimised", Minimised(), false, LaserMarkAction::Mark, {L"OnLaserMark IsIconic"}},
        {"minimised, red light",
         Minimised(),
         true,
         LaserMarkAction::Drop,
         {L"OnLaserMark IsIconic", L"OnLaserMark while bIsRedLight"}},
        {"io monitor", IoMonitorInFront(), false, LaserMarkAction::Mark, {L"OnLaserMark not active"}},
        {"io monitor, red light", IoMonitorInFront(), true, LaserMarkAction::Drop, {L"OnLaserMark not active"}},
        {"modeless, red light", ModelessInFront(), true, LaserMarkAction::AnswerStatus, {L"OnLaserMark not active"}},
        {"other program", OtherProgramInFront(), false, LaserMarkAction::Mark, {L"OnLaserMark not active"}},
        {"other program, red light",
         OtherProgramInFront(),
         true,
         LaserMarkAction::AnswerStatus,
         {L"OnLaserMark not active"}},
    };
    for (const LaserRow& r : rows) {
        const tagLaserMarkDecision d = DecideLaserMark(r.state, r.red);
        EXPECT_EQ(int(d.action), int(r.action)) << r.name;
        // The whole vector is compared, so an extra line or a changed order fails too; an empty
        // list demands that nothing is logged.
        EXPECT_EQ(d.log, r.log) << r.name;
    }
}

struct IoRow {
    const char* name;
    tagFrontState state;
    bool issued, red, marking;
    IoMarkAction action;
    std::vector<std::wstring> log;
};

TEST(MarkTriggerRulesTest, AnInputMarkIsRefusedOnlyWhileTheFrameIsNotInUseAndACardRuns)
{
    // An input mark issued before goes ahead although another program is in front and both red and
    // marking are set. The refused rows have the frame minimised or behind another program while a
    // red light or mark runs; they log the window's reason first, then the card's.
    const IoRow rows[] = {
        {"frame, red light", FrameInFront(), false, true, false, IoMarkAction::Mark, {L"OnIoMark is CMainFrame"}},
        {"issued before", OtherProgramInFront(), true, true, true, IoMarkAction::Mark, {L"OnIoMark is CMainFrame"}},
        {"modal dialog", ModalOfOtherInFront(), false, true, false, IoMarkAction::AnswerStatusThenMark, {}},
        {"frame active", FrameActiveNotForeground(), false, true, true, IoMarkAction::Mark, {}},
        {"minimised, idle", Minimised(), false, false, false, IoMarkAction::Mark, {L"OnIoMark IsIconic"}},
        {"minimised, red light",
         Minimised(),
         false,
         true,
         false,
         IoMarkAction::Refuse,
         {L"OnIoMark IsIconic", L"OnIoMark bIsRedLight"}},
        {"other program, marking",
         OtherProgramInFront(),
         false,
         false,
         true,
         IoMarkAction::Refuse,
         {L"OnIoMark not active", L"OnIoMark bIsMarking"}},
        {"modeless, idle", ModelessInFront(), false, false, false, IoMarkAction::Mark, {L"OnIoMark not active"}},
    };
    for (const IoRow& r : rows) {
        const tagIoMarkDecision d = DecideIoMark(r.state, r.issued, r.red, r.marking);
        EXPECT_EQ(int(d.action), int(r.action)) << r.name;
        EXPECT_EQ(d.log, r.log) << r.name;
    }
}

TEST(MarkTriggerRulesTest, TheMultiCardCommandsWaitOnlyForAnotherWindowsModalDialog)
{
    // Both modal states refuse, whether or not the frame is the dialog's parent; a modeless window
    // in front does not.
    EXPECT_TRUE(RefusedByModal(ModalOfOtherInFront()));
    EXPECT_TRUE(RefusedByModal(ModalChildInFront()));
    EXPECT_FALSE(RefusedByModal(FrameInFront()));
    EXPECT_FALSE(RefusedByModal(ModelessInFront()));
    EXPECT_FALSE(RefusedByModal(Minimised()));
    EXPECT_FALSE(RefusedByModal(OtherProgramInFront()));
}

}  // namespace
