// A flat drawing put onto a cylinder seen from above, so that it reads
// undistorted when the surface is unrolled: a point at arc length s from the
// cylinder's top line is marked at R sin(s / R) from it. The top line is the
// field's centre line (x = 0, or y = 0 when the cylinder lies along X).
#pragma once

#include <vector>

#include "MarkTypes.h"

struct tagProjectPar {
    double dDiameter = 50.0;
    bool bAxisAlongX = false;  // the cylinder's axis along the field's X
};

// The projected paths (cut into short pieces first so that they bend with
// the surface). False, and out empty, when the diameter is not positive or
// a point lies beyond the quarter circumference the lens can reach.
bool ProjectOntoCylinder(const std::vector<tagMarkPolyline>& paths, const tagProjectPar& par,
                         std::vector<tagMarkPolyline>& out);
