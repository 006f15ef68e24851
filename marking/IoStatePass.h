// One pass of the IO monitor window over its card's ports, as a pure step:
// the words its lamps show and the edges it logs. The previous words belong
// to the window and start afresh with each card, so a change of card logs
// no edges.
#pragma once

#include <vector>

#include "String.h"
#include "WinTypes.h"

struct tagIoPassState {
    WORD wPrevIn = 0;
    WORD wPrevOut = 0;
    bool bFirst = true;  // nothing to compare with yet
};

struct tagIoPassResult {
    WORD wIn = 0;   // input lamps (ports 8-15 read as set)
    WORD wOut = 0;  // output lamps, with a pulse shorter than a pass
    std::vector<CString> vecLog;
};

// pulsed: the output pulsed since the last pass (0-8), -1 for none.
tagIoPassResult IoStatePass(tagIoPassState& st, WORD in, WORD out, int pulsed);
