// Removing cross points: a gap of a given length cut into a path where it
// crosses another, so the laser does not burn the crossing twice. Pure
// geometry on flattened point lists (drawing units, y up).
#pragma once

#include <vector>

#include "ShapePoint.h"

namespace crosscut {

using Points = std::vector<tagPOINTF>;

// One path of the working list: its point lists (a text has one per
// glyph outline, other shapes one) and whether it may be cut (texts not).
struct Path {
    std::vector<Points> lists;
    bool bCuttable = true;
};

// Cuts a at its first crossing with a list of others (segments of a in
// order, then others in order, then their segments): the pieces before and
// after the gap (either may be missing) go to pieces. False when a crosses
// none of them. A crossing at an end point of the other's segment is none.
bool CutAtFirstCrossing(const Points& a, const std::vector<const Points*>& others, double cutLength,
                        std::vector<Points>& pieces);

// What became of one path: untouched, or replaced by its pieces.
struct CutResult {
    bool bCut = false;
    std::vector<Points> pieces;
};

// Cuts every cuttable path (one point list each: its first) at each place
// where it crosses another path as they stand when its turn comes (paths
// earlier in the list are already cut; a path's own crossings are kept).
// cutLength must be above 0; nothing is cut otherwise. One result per path.
std::vector<CutResult> RemoveCrossPoints(const std::vector<Path>& paths, double cutLength);

}  // namespace crosscut
