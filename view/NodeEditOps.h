// The node-edit operations on a copy of the path being edited. The view puts
// the outcome in the original's place (or takes the path out) as one undo
// step, so every node edit can be undone and redone exactly.
#pragma once

#include <memory>

#include "UiTypes.h"

class CBaseShape;

struct tagNodeEditResult {
    bool bChanged = false;
    bool bRemoveWhole = false;  // the path has too few nodes left: it goes
    // A shape of another kind that takes the path's place (null: the edited copy).
    std::unique_ptr<CBaseShape> pReplacement;
};

// Runs node command id (ID_NODE_ADD to ID_NODE_ALIGN) on copy, a clone of the path.
// nAlignSide: the side the align command moves the nodes to (0 left,
// 1 right, 2 top, 3 bottom); bAlignControl: curve control points go too.
tagNodeEditResult ApplyNodeEdit(UINT id, CBaseShape& copy, int nAlignSide, bool bAlignControl = true);
