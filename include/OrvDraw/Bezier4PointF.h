// BEZIER_4POINTF: one cubic segment of a curve shape.
#pragma once

#include "VukBase.h"

struct BEZIER_4POINTF : public VukBase {
    tagPOINTF p1, p2, p3, p4;  // start, first control, second control, end
    tagPOINTF dev4P[4] = {};
    int LineType = 0;  // 0 cubic, 1 straight line
    tagPOINTF ArcStartPoint, ArcEndPoint, ArcCenterPoint;
    int SmoothType = 0;

    bool AddAllProp(bool bSave, bool bReset) override;
};
