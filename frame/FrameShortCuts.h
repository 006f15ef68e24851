// The 46 functions the main frame offers to the shortcut manager: ids,
// description keys, factory keys and the rules that refuse an action.
#pragma once

#include <vector>

#include "BaseShortCutMgr.h"

// How an action is refused before it runs.
enum FrameShortCutGate {
    SCGATE_RIGHT,        // right missing: consumed, nothing done
    SCGATE_RIGHT_FALSE,  // right missing: not handled (the key goes on)
    SCGATE_NOT_MARKING,  // as SCGATE_RIGHT, and consumed while marking
    SCGATE_IDLE,         // as SCGATE_RIGHT, and consumed unless the card is idle
    SCGATE_NUDGE,        // as SCGATE_RIGHT, and consumed while marking unless the card allows moving
};

struct tagFrameShortCut {
    tagFuncUID uid;
    const wchar_t* pszDescKey;  // language key of the description
    WORD wKey;                  // factory key, 0 = none
    bool bCtrl;
    bool bShift;
    bool bAlt;
    bool bDisableWhileEdit;
    int nRight;  // user right asked first, -1 = none
    FrameShortCutGate gate;
};

// The 46 rows in the order of registration.
const std::vector<tagFrameShortCut>& FrameShortCutTable();
// The row of a function id, or nullptr.
const tagFrameShortCut* FindFrameShortCut(tagFuncUID uid);
// The function ids in the order of the factory table.
const std::vector<tagFuncUID>& FrameDefaultShortCutOrder();

// The gate's answer before the action runs: -1 = go on and run the action,
// 0 = not handled, 1 = consumed without acting. workState is the current
// card's state (0 idle, 1 marking, 2 red light); moveWhileMarking is the
// card's switch that allows nudging while it marks.
int FrameShortCutGateResult(const tagFrameShortCut& row, bool hasRight, int workState, bool moveWhileMarking);

class ShortCutMgr;

// The function a menu command's keys run (0: none): its keys show beside
// the command's item.
tagFuncUID FrameShortCutOfCommand(UINT nCmdId);

// The factory bindings, kept in a manager of their own that is filled on
// the first call (the functions must be registered by then); returns the
// count, 46 once filled.
int FrameDefaultShortCuts(std::vector<tagShortCut>& shortcuts);

// Start-up keys of the registered frame functions from "config/KvtCAD.cfg":
// the user's set when it loads; when entries name functions that are not
// registered, the user's other keys are kept (in memory and on disk) and
// only functions left without a key get their factory key; with no usable
// set, the factory set is installed and written back. The resulting set is
// stored as a snapshot whose id goes to snapshotId. Returns the load result
// of the file (0 = the user's set loaded as it is).
int InstallFrameShortCuts(ShortCutMgr& mgr, BYTE& snapshotId);
