// The door and stop inputs of a card decide whether a real mark may run on
// it. The decision reads the card's inputs at the moment it is asked, so a
// door opened a moment ago already counts.
#pragma once

#include "DevIoState.h"
#include "ZdcPar.h"

class CMarkMgr;

namespace kvt::marking {

// Input bit at its active level: level 0 active when the bit is 1, level 1
// active when it is 0; other levels and bits outside 0-15 are never active.
bool IsInputAtLevel(WORD word, int bit, int level);
// The door and stop state that the inputs show. pStopInput gets the lowest
// active stop input (-1 none).
tagDevIoState EvalDoorStop(const tagZdcPar& par, WORD inputs, int* pStopInput = nullptr);
// The text shown when a mark is refused or stopped for state (empty when ready).
CString DoorStopText(const tagDevIoState& state);
// True when a real mark may start on the card now; otherwise why gets the
// text to show. Unknown cards pass (the manager refuses them itself).
bool MayMarkOnCard(CMarkMgr& mgr, const CString& id, CString& why);
// Makes the manager refuse every real mark, whoever starts it, on a card
// whose door is open or whose stop input is held.
void InstallMarkGate(CMarkMgr& mgr);

}  // namespace kvt::marking
