// The shape-list change of a structural undo record (tagShapeListDiff):
// made from two snapshots or by the edit itself, applied either way.
#pragma once

#include <vector>

#include "UndoPayloads.h"

// Turns the two snapshots into d when d is not known yet and the lists hold
// anything, then frees them: a record keeps only what changed.
void CompactShapeLists(std::vector<CBaseShape*>& before, std::vector<CBaseShape*>& after, tagShapeListDiff& d);
// The change from the two lists (they stay as they are).
tagShapeListDiff MakeShapeListDiff(const std::vector<CBaseShape*>& before, const std::vector<CBaseShape*>& after);
// The list after the change (forward) or before it, from the current list.
std::vector<CBaseShape*> ApplyShapeListDiff(const std::vector<CBaseShape*>& cur, const tagShapeListDiff& d,
                                            bool forward);
// Every shape the change names.
void GetShapeListDiffShapes(const tagShapeListDiff& d, std::vector<CBaseShape*>& out);
