// Boolean overlay of shapes: 1 weld (union), 2 trim (target minus sources),
// 3 intersect. Sources and target stay unchanged.
#pragma once

#include <vector>

#include "BaseShape.h"

class CGroupShape;

#define OVERLAY_WELD 1
#define OVERLAY_TRIM 2
#define OVERLAY_INTERSECT 3

// A new group (owned by the caller) of polylines holding the result; null
// when the overlay gives nothing or the mode is unknown.
CGroupShape* DoExecuteShapeOverlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode);
// Outward (delta > 0) or inward offset of a shape's outline, as a new group;
// null when nothing is left. Closed paths grow or shrink; an open path is
// outlined at |delta| around it. Corners (and open ends) are round with
// bArcTransition, else sharp (and open ends cut square at the path's end).
CGroupShape* OffsetShapePath(const CBaseShape* shape, double delta, bool bArcTransition);
