// Nearest-neighbour marking order: each run of real shapes is reordered so
// that the head jumps to the nearest free end next (a shape reached at its
// last point is marked reversed); control elements between runs keep their
// places.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "ShapePoint.h"

class CBaseShape;
struct tagDocShape;

struct MarkStep {
    int nIndex = 0;
    bool bReversed = false;
};

// The order of a run given each shape's first and last path point: step 0
// is shape 0; false with fewer than two shapes.
bool ComputeMarkOrder(const std::vector<std::pair<tagPOINTF, tagPOINTF>>& ends, std::map<int, MarkStep>& steps);
// The source in marking order, each shape's reverse flag set from its step.
// False for an empty source.
bool SortShapesByMarkOrder(std::vector<CBaseShape*> source, std::vector<CBaseShape*>& destination);
// A card's document entry put in marking order; the mark then takes each
// reversed shape from its last point to its first.
void PutInMarkOrder(tagDocShape& doc);
