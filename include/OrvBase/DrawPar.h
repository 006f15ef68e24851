// The drawing and display settings (section "DRAWPAR" of "config/KvtCAD.cfg").
#pragma once

#include "WinTypes.h"

// Plain values whose initialisers double as the fallback settings: CParaMgr holds them in
// m_DrawPar, and a key missing from the configuration section leaves its default standing.
struct tagDrawPar {
    int nRoundWk = 0;
    int nShowWk = 1;
    int nShowCrossLine = 1;
    int nShowNoneShape = 0;
    // With the defaults the work area runs from -50 to -50 + 100 = 50 on both axes, so drawing
    // point (0, 0) is its centre; changing a size alone moves that centre.
    float fWkX = -50.0f;
    float fWkY = -50.0f;  // bottom edge; the top is fWkY + fWkHeight
    float fWkWidth = 100.0f;
    float fWkHeight = 100.0f;
    int nPicLinePerMM = 10;
    float fNudgeDistance = 1.0f;
    float fBigNudgeScale = 10.0f;
    float fRotate = 90.0f;
    int nOrigin = 0;
    float fMoveRotateX = 0.0f;
    float fMoveRotateY = 0.0f;
    float fGridPlex = 10.0f;
    int nEnableAlignHSpace = 0;
    float fAlignHSpace = 0.0f;
    int nEnableAlignVSpace = 0;
    float fAlignVSpace = 0.0f;
    DWORD dwReserved1 = 0;
    BOOL bShowRuler = TRUE;
    BOOL bShowGrid = FALSE;
    BOOL bShowGuideLine = TRUE;
    BOOL bShowArrow = FALSE;
    BOOL bSnapGrid = FALSE;
    BOOL bSnapGuideline = FALSE;
    DWORD dwReserved2 = 0;
    BOOL bSnapObject = FALSE;
    // Colours as 0x00BBGGRR.
    DWORD rgbBackground = 0xFFFFFF;
    DWORD rgbGrid = 0xC0C0C0;
    DWORD rgbWorkspace = 0x808080;
    // Red is the low byte, so 0x0000FF is pure red and 0xFF0000 below is pure blue, the reverse of
    // RRGGBB notation.
    DWORD rgbCenterLine = 0x0000FF;
    DWORD rgbGuidesLine = 0xFF0000;
    int nAutoSaveInterval = 0;  // minutes, 0 = off
    float fPasteDx = 0.0f;
    float fPasteDy = 0.0f;
    float fPasteOx = 0.0f;
    float fPasteOy = 0.0f;
    double dSmoothRatio = 0.0;
    float fSelectACC = 0.5f;
    BOOL bStardardTextHeight = FALSE;
};
