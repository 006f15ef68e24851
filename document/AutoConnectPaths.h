// Automatic connection: paths whose end points lie within a gap of each
// other are joined into one, and a path whose own ends are that close is
// closed. Pure geometry on flattened point lists; distances are the larger
// of the x and y differences.
#pragma once

#include <cstddef>
#include <vector>

#include "ShapePoint.h"

namespace autoconn {

using Points = std::vector<tagPOINTF>;

// One outcome: the new path made of the listed inputs (indices into the
// input, the first being the one whose place it takes), closed or not.
struct Joined {
    Points points;
    std::vector<std::size_t> sources;  // first: the path whose place it takes
    bool bClosed = false;
};

// Joins and closes until nothing more changes. Paths are taken in order;
// a path is joined with the first later one one of whose ends is within
// gap of one of its own (its end to the other's start, its start to the
// other's end, start to start, end to end, in that order of preference).
// A path of more than two points whose ends are within gap (and apart) is
// closed. Closed paths (ends coinciding) have no free ends. Paths with
// fewer than two points are left alone. Only what changed is returned, in
// the order of the paths whose places they take.
std::vector<Joined> AutoConnect(const std::vector<Points>& paths, double gap);

}  // namespace autoconn
