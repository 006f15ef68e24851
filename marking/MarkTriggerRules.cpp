/*
 * Maps a snapshot of the windows, plus the red-light and marking flags, to an action and the log
 * lines that explain it. The functions keep no state and fire nothing themselves; the caller
 * carries out the decision. Both decisions start as Mark, so an early return lets the mark go
 * ahead.
 */
#include "MarkTriggerRules.h"

namespace kvt::marking {

tagLaserMarkDecision DecideLaserMark(const tagFrontState& s, bool bRedLight)
{
    tagLaserMarkDecision d;
    if (s.bFrameInFront) {
        d.log.push_back(L"CMainFrame OnLaserMark");
        return d;
    }
    if (s.bOtherInFront && s.bModalInFront && s.bFrameIsParent)
        d.log.push_back(L"OnLaserMark ClickMarkStatus  wnd Name = " + s.strFrontName);
    else if (s.bFrameIconic)
        d.log.push_back(L"OnLaserMark IsIconic");
    else if (s.bFrameActive)
        return d;
    else
        d.log.push_back(L"OnLaserMark not active");
    // Without a red light the mark goes ahead even behind a minimised frame; the lines above only
    // log that.
    if (!bRedLight)
        return d;
    if (s.bFrameIconic) {
        d.log.push_back(L"OnLaserMark while bIsRedLight");
        d.action = LaserMarkAction::Drop;
    } else if (s.bOtherInFront && s.bIoMonitorInFront) {
        d.action = LaserMarkAction::Drop;
    } else {
        d.action = LaserMarkAction::AnswerStatus;
    }
    return d;
}

tagIoMarkDecision DecideIoMark(const tagFrontState& s, bool bIssued, bool bRedLight, bool bMarking)
{
    tagIoMarkDecision d;
    if (s.bFrameInFront || bIssued) {
        d.log.push_back(L"OnIoMark is CMainFrame");
        return d;
    }
    // Tested before the red light and marking flags, which therefore cannot refuse a mark while a
    // modal window is in front.
    if (s.bOtherInFront && s.bModalInFront) {
        d.action = IoMarkAction::AnswerStatusThenMark;
        return d;
    }
    if (s.bFrameIconic)
        d.log.push_back(L"OnIoMark IsIconic");
    else if (s.bFrameActive)
        return d;
    else
        d.log.push_back(L"OnIoMark not active");
    if (bRedLight) {
        d.log.push_back(L"OnIoMark bIsRedLight");
        d.action = IoMarkAction::Refuse;
    } else if (bMarking) {
        d.log.push_back(L"OnIoMark bIsMarking");
        d.action = IoMarkAction::Refuse;
    }
    return d;
}

bool RefusedByModal(const tagFrontState& s)
{
    return s.bOtherInFront && s.bModalInFront;
}

}  // namespace kvt::marking
