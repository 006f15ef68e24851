// SCREW_PAR: the spiral drawing tool's defaults.
#pragma once

struct SCREW_PAR {
    double dInnerRadius = 1.0;
    double dOuterRadius = 10.0;
    double dPitch = 1.0;
    int nInnerLoops = 0;
    int nOuterLoops = 0;
};
