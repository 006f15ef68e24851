// One part of a special mark: the paths marked at one stand of the
// extension axes, placed in the field, and the axis moves made before it.
// The geometry of the special marks gives lists of parts; one job marks
// them in order with the axis steps between.
#pragma once

#include <vector>

#include "MarkTypes.h"

struct tagMarkPart {
    std::vector<tagMarkPolyline> vecPaths;
    // Move of axis 0 and 1 before this part (mm, or degrees on a rotary axis).
    double dAxisMove[2] = {0.0, 0.0};
};

// Extent of paths' points; false when there are none.
struct tagPathBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
};
bool PathsBox(const std::vector<tagMarkPolyline>& paths, tagPathBox& box);

// The pieces of paths inside the rectangle [x0, x1] x [y0, y1] (closed
// paths are cut open where they leave it); control steps are dropped.
std::vector<tagMarkPolyline> ClipPaths(const std::vector<tagMarkPolyline>& paths, double x0, double y0, double x1,
                                       double y1);
// paths moved by (dx, dy).
void MovePaths(std::vector<tagMarkPolyline>& paths, double dx, double dy);
// Straight pieces cut to at most maxLen so that a mapping can bend them.
tagMarkPolyline Subdivide(const tagMarkPolyline& path, double maxLen);

// The job's path list: each part's paths after an axis step for every
// non-zero move before it. Parts without paths pass their moves on to the
// next part; moves after the last part are dropped.
std::vector<tagMarkPolyline> PartsToJobPaths(const std::vector<tagMarkPart>& parts);
