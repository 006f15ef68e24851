// Which node-edit commands can act on a path: the enable rules of the
// node-edit toolbar (ID_NODE_ADD add to ID_NODE_ALIGN align), read from the shape's node
// model (selected nodes, marked positions, segment and joint kinds).
#pragma once

#include <vector>

#include "CommandIds.h"
#include "ShapePoint.h"
#include "UiTypes.h"

class CBaseShape;
class CBezierCurve;
struct BEZIER_4POINTF;

enum : UINT {
    NODE_CMD_ADD = ID_NODE_ADD,
    NODE_CMD_DELETE,
    NODE_CMD_SEPARATE,
    NODE_CMD_MERGE,
    NODE_CMD_TO_LINE,
    NODE_CMD_TO_ARC,
    NODE_CMD_TO_CURVE,
    NODE_CMD_CUSP,
    NODE_CMD_SMOOTH,
    NODE_CMD_SYMMETRIC,
    NODE_CMD_REVERSE,
    NODE_CMD_CLOSE,
    NODE_CMD_ALIGN,
};

// True when command id can act on shape (a polyline, curve or combined
// shape; anything else: false). Rights and the tool are the caller's.
bool NodeCommandApplies(UINT id, const CBaseShape* shape);

// The joint k of a curve between records in (k-1) and out (k): its incoming
// handle, the node and its outgoing handle lie on one line (a cross
// product, so a vertical handle is no special case).
bool JointHandlesInLine(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out);
// Both handles in line and (symmetric) as long as each other.
bool JointIsSmooth(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out);
bool JointIsSymmetric(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out);

// What the view marks on a path in node editing: nodes (0), selected nodes
// (1) and marked places (2); a combined shape shows those of its parts.
struct tagNodeMark {
    tagPOINTF pt;
    int nKind = 0;
};
std::vector<tagNodeMark> NodeMarks(CBaseShape* shape);
