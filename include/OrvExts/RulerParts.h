// A ruler longer than the field, marked in steps of a linear axis: ticks
// along X from 0 to the length, a long tick with its number every ten
// ticks and a middle one every five; each step's stretch is brought to the
// field's centre and the axis moves one step between stretches.
#pragma once

#include <vector>

#include "MarkPart.h"

struct tagRulerPar {
    double dLength = 300.0;  // mm
    double dSpacing = 1.0;   // between ticks, mm
    double dShort = 2.0;     // tick lengths, mm
    double dMiddle = 3.0;
    double dLong = 5.0;
    double dTextHeight = 2.5;  // of the numbers; 0: none
    double dStep = 50.0;       // axis move between stretches, mm
    int nAxis = 0;
    int nDirection = 1;
    int nPen = 0;
};

// Empty when a value is out of range (not positive, a step shorter than a
// tick spacing or over 10000 ticks or stretches).
std::vector<tagMarkPart> RulerParts(const tagRulerPar& par);
// The strokes of a number's digits (single lines), its bottom centre at
// (x, y), height h.
std::vector<tagMarkPolyline> NumberStrokes(long value, double x, double y, double h, int pen);
