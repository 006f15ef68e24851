// Which of the program's windows is in front decides what a mark trigger
// does: a mark asked for while the operator works in another window, or
// while the red light runs behind a minimised frame, must not fire the laser
// unseen. The rules read a snapshot of the windows' state.
#pragma once

#include <string>
#include <vector>

namespace kvt::marking {

// The windows as a trigger finds them.
struct tagFrontState {
    bool bFrameInFront = false;      // the foreground window is the main frame
    bool bOtherInFront = false;      // another window of the program is in front
    bool bModalInFront = false;      // ... and it runs a modal loop
    bool bFrameIsParent = false;     // ... and the main frame is among its parents
    bool bIoMonitorInFront = false;  // ... and it is the IO monitor
    std::wstring strFrontName;       // ... its title
    bool bFrameIconic = false;       // the main frame is minimised
    bool bFrameActive = false;       // the main frame is the active window
};

// What a single-card mark command does.
enum class LaserMarkAction {
    Mark,          // mark the current card's documents
    Drop,          // nothing (red light behind a minimised frame, IO monitor in front)
    AnswerStatus,  // answer the red light's status window instead of marking
};
struct tagLaserMarkDecision {
    LaserMarkAction action = LaserMarkAction::Mark;
    std::vector<std::wstring> log;  // the run log's lines of the decision, in order
};
// bRedLight: a connected card runs its red light.
tagLaserMarkDecision DecideLaserMark(const tagFrontState& s, bool bRedLight);

// What an input-triggered mark does.
enum class IoMarkAction {
    Mark,                  // mark
    AnswerStatusThenMark,  // answer the status window, then mark
    Refuse,                // a red light, or a mark of a listed card, runs while the frame is not in use
};
struct tagIoMarkDecision {
    IoMarkAction action = IoMarkAction::Mark;
    std::vector<std::wstring> log;
};
// bIssued: the previous input mark was issued, so this one is not refused;
// bRedLight: a connected card runs its red light; bMarking: a listed card marks.
tagIoMarkDecision DecideIoMark(const tagFrontState& s, bool bIssued, bool bRedLight, bool bMarking);

// The multi-card mark and red light are refused while another window's modal dialog is in front.
bool RefusedByModal(const tagFrontState& s);

}  // namespace kvt::marking
