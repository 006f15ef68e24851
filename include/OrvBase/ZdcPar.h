// A marking-card parameter set, one section of "config/ZdcPar.cfg".
// Input and output numbers are bit numbers of the card's 16-bit words;
// a negative number means "not configured".
#pragma once

#include "AxisPar.h"
#include "String.h"
#include "WinTypes.h"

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
};
