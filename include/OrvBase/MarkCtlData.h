// Control data handed with a mark: how often, continuous, red light.
#pragma once

#include "WinTypes.h"

struct tagMarkCtlData {
    int nMarkFlag = 0;
    BYTE bMultiCard = 0;
    int nRepeat = 1;      // passes per job; below 1 counts as 1
    int nContinuous = 0;  // non-zero: passes repeat until stopped
    int nStartIndex = -1;
    int nRedLight = 0;  // non-zero: trace with the laser off until stopped
    int nMasterCard = 0;
    int nMasterParam = 0;
    double dDelay = 0.0;
    int nMode1 = 0;  // further run modes; a real mark has all three zero
    int nMode2 = 0;
};
