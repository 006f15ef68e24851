// One entry of an offset-and-rotation mark: shape number (-1 all shapes),
// offset, two further values, rotation in degrees.
#pragma once

struct tagOffsetPara {
    int N = -1;
    double X = 0.0;
    double Y = 0.0;
    double dRes1 = 0.0;
    double dRes2 = 0.0;
    double R = 0.0;
};
