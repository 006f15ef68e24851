// Marks around a cylinder on a rotary axis. The drawing lies unrolled in
// the field with the circumference along X: x is arc length on the
// surface. Each part is brought to the field's centre line (x = 0) and the
// axis turns the cylinder between parts by the arc between them.
#pragma once

#include <vector>

#include "MarkPart.h"

struct tagRotaryPar {
    double dDiameter = 50.0;  // of the cylinder, mm
    int nAxis = 0;            // extension axis 0 or 1
    int nDirection = 1;       // 1 or -1: the way the axis turns
};

// Degrees the cylinder turns for arc length mm on its surface.
double ArcToDegrees(double arc, double diameter);

// Strips of stepDeg each, from the drawing's left edge; strips with nothing
// in them are passed over (the axis still turns).
std::vector<tagMarkPart> SplitByAngle(const std::vector<tagMarkPolyline>& paths, const tagRotaryPar& par,
                                      double stepDeg);
// Groups of paths (shapes, characters) each marked whole at the centre line,
// in the order of their centres along X.
std::vector<tagMarkPart> SplitByGroups(const std::vector<std::vector<tagMarkPolyline>>& groups,
                                       const tagRotaryPar& par);
// The characters of a text as groups: paths whose X ranges overlap (the
// contours of one glyph) belong together.
std::vector<std::vector<tagMarkPolyline>> GroupByCharacter(const std::vector<tagMarkPolyline>& paths);
// The drawing marked count times, as drawn, the axis turning stepDeg
// between copies.
std::vector<tagMarkPart> RingParts(const std::vector<tagMarkPolyline>& paths, const tagRotaryPar& par, int count,
                                   double stepDeg);
