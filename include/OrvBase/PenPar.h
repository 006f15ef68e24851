// A pen: how the shapes drawn with it are marked.
#pragma once

#include <string>

#include "String.h"
#include "WinTypes.h"

struct tagPenPar {
    int nEnable = 1;  // 1: the pen's shapes are marked
    CString strName;
    std::wstring wstrName;
    float fSpeed = 500.0f;    // "S", mm/s with the laser on
    float fPower = 50.0f;     // "P", percent
    float fFreq = 20.0f;      // "F", kHz
    int nPulseWidth = 1;      // "W"
    unsigned int nColor = 0;  // "C", 0x00BBGGRR
    int nLoop = 1;            // passes of the pen's shapes

    tagPenPar() = default;
    tagPenPar(const tagPenPar& o) { *this = o; }
    // The wide copy of the name always follows the CString name.
    tagPenPar& operator=(const tagPenPar& o)
    {
        nEnable = o.nEnable;
        strName = o.strName;
        wstrName = o.strName.GetString();
        fSpeed = o.fSpeed;
        fPower = o.fPower;
        fFreq = o.fFreq;
        nPulseWidth = o.nPulseWidth;
        nColor = o.nColor;
        nLoop = o.nLoop;
        return *this;
    }
};
