// CPoint: a point with the constructors and comparisons handlers use.
#pragma once

#include "WinTypes.h"

class CPoint : public POINT {
public:
    CPoint() : POINT{0, 0} {}
    CPoint(int initX, int initY) : POINT{initX, initY} {}
    CPoint(POINT pt) : POINT(pt) {}
    // From the low and high words of a message's lParam (signed).
    explicit CPoint(LPARAM lParam) : POINT{(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)} {}
    void Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
    }
    bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const CPoint& o) const { return !(*this == o); }
};
