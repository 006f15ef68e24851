// A marking-card parameter set, one section of "config/ZdcPar.cfg".
// Input and output numbers are bit numbers of the card's 16-bit words;
// a negative number means "not configured".
#pragma once

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "AxisPar.h"
#include "FieldCalib.h"
#include "String.h"
#include "WinTypes.h"

// One of the seven entries of a set's marking block. The card library reads
// these; this system only makes, copies and passes them on.
struct tagZdcMarkEntry {
    int nKind = 3;
    int nValue = 0;
    std::vector<std::wstring> vecNames;
    double dLimit[4] = {50.0, 50.0, 50.0, 50.0};
    LONGLONG llReserved[2] = {0, 0};
    double dScale[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    double dOffset[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    double dAngle = 1.5707963267948966;
    BYTE byReserved[224] = {};
    int nCount = 21;
    std::vector<double> vecTable[6];

    tagZdcMarkEntry() = default;
    tagZdcMarkEntry(const tagZdcMarkEntry&) = default;
    // The six tables come along only when the source has a first one;
    // otherwise the destination keeps its own.
    tagZdcMarkEntry& operator=(const tagZdcMarkEntry& o)
    {
        if (this == &o)
            return *this;
        nKind = o.nKind;
        nValue = o.nValue;
        vecNames = o.vecNames;
        std::copy(std::begin(o.dLimit), std::end(o.dLimit), dLimit);
        std::copy(std::begin(o.llReserved), std::end(o.llReserved), llReserved);
        std::copy(std::begin(o.dScale), std::end(o.dScale), dScale);
        std::copy(std::begin(o.dOffset), std::end(o.dOffset), dOffset);
        dAngle = o.dAngle;
        std::copy(std::begin(o.byReserved), std::end(o.byReserved), byReserved);
        nCount = o.nCount;
        if (!o.vecTable[0].empty())
            for (int i = 0; i < 6; ++i)
                vecTable[i] = o.vecTable[i];
        return *this;
    }
};

// The marking block of a set (member-wise copy; the entries keep their rule).
struct tagZdcMarkBlock {
    int nMode = 2;
    int nValue = 0;
    double dParam[4] = {100.0, 80.0, 35.0, 4.0};
    LONGLONG llReserved = 0;
    int nFlag = 0;
    int nLevel = 3;
    BYTE byReserved[40] = {};
    double dScale[6] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    double dRange[2] = {100.0, 100.0};
    LONGLONG llReserved2 = 0;
    std::wstring strName;
    // A copy of the six scales and the two ranges.
    double dSaved[8] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0, 100.0, 100.0};
    int nFlag2 = 0;
    int nCount = 21;
    std::vector<double> vecTable[6];
    tagZdcMarkEntry entries[7];
};

struct tagZdcPar {
    CString strName;

    // Inputs that start marks or the red light, and the follow output.
    int nOptimizeOrder = 0;
    int nRedLightIn = -1;
    int nStartIn = -1;
    int nEdgeOnly = 1;
    int nStartDisabled = 0;
    int nFollowOut = -1;
    int nFollowIn = -1;
    int nInFilterMs = 200;
    int nRedLightLevel = 0;
    int nStartLevel = 0;
    int nFollowOutInvert = 0;
    int nFollowInInvert = 0;

    // Fault, door, stop, pause and alarm watching.
    WORD wFaultCheckOff = 0;
    int nPauseInEnable = 0;
    BYTE byStopInHigh = 0;
    BYTE byStopInLow = 0;
    int nDoorIn = -1;
    int nIoFilterMs = 100;
    int nDoorLevel = 0;
    int nPauseIn = -1;
    int nPauseLevel = 0;
    int nAlarmOut = -1;
    int nStopOut = -1;  // pulsed when a stop input stops a mark (-1 none)
    int nLaserStatus[4] = {0, 0, 0, 0};
    int nAlarmNormalLevel = 0;
    wchar_t szStopText[8][100] = {};

    // Serial laser-source control, eleven words in this order.
    int nLaserHold = 0;
    int nLaserCtrlEnable = 0;
    int nLaserExt = 0;
    int nLaserSht = 0;
    int nLaserDio = 0;
    int nLaserQsw = 0;
    int nLaserPort = 1;
    int nLaserBaud = 10;
    int nLaserDataBits = 4;
    int nLaserStopBits = 0;
    int nLaserParity = 0;

    int nInfiniteRedLight = 0;
    int nMoveWhileMarking = 0;

    // Red-light outline preview.
    int nOutlineType = 0;
    int nOutlineReserved[2] = {0, 0};
    float fOutlineSpeed = 1000.0f;
    float fOutlineOffsetX = 0.0f;
    float fOutlineOffsetY = 0.0f;
    float fOutlineScaleX = 1.0f;
    float fOutlineScaleY = 1.0f;
    int nOutlineContains = 0;

    // Card geometry: field size in mm, speed of laser-off moves in mm/s,
    // red-light tracing speed in mm/s.
    double dFieldSize = 110.0;
    double dJumpSpeed = 4000.0;
    double dRedLightSpeed = 2000.0;

    tagAxisPar axis[2];
    tagFieldCalib calib;

    tagZdcMarkBlock markBlock;
};
