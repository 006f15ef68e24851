// One extended axis of a marking-card parameter set.
#pragma once

#include "WinTypes.h"

struct tagAxisPar {
    WORD wEnable = 0;
    WORD wRotAxis = 0;
    WORD wRevRot = 0;
    WORD wPPR = 0;
    float fLPR = 0.0f;
    float fMinCoord = 0.0f;
    float fMaxCoord = 0.0f;
    float fMinPPS = 0.0f;
    float fMaxPPS = 0.0f;
    float fRunPPS = 0.0f;
    float fSttPPS = 0.0f;
    float fAccTime = 0.0f;
    WORD wZeroType = 0;
    WORD wBHRevRotate = 0;
    float fZeroPPS = 0.0f;
    float fTimeout = 0.0f;
    WORD wAccur2Zero = 0;
    float fPPDec = 0.0f;
    WORD wMotorMode = 0;
    WORD wOrignLevel = 0;
    float fBufferTime = 0.0f;
    float fDislocCompensate = 0.0f;
    float fGapCompensate = 0.0f;
};
