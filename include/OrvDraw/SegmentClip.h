// Clipping a straight segment to an axis-aligned box, shared by hit tests and
// the special marks' strips.
#pragma once

// Liang-Barsky: the parameters t0 <= t1 of the part of segment (ax, ay)-(bx, by)
// inside the box [x0, x1] x [y0, y1]; false when no part lies inside.
bool ClipSegmentToBox(double ax, double ay, double bx, double by, double x0, double y0, double x1, double y1,
                      double& t0, double& t1);
