// The object list's reorders as plain list arithmetic: which shapes have
// rows, which shapes a move takes and where they land. Linked shapes have no
// row of their own; they travel right after their master.
#pragma once

#include <functional>
#include <vector>

#include "BaseShape.h"

namespace kvt::frame {

using ShapeResolver = std::function<CBaseShape*(const GUID&)>;

// The shapes that get a row: those without the link flag, in list order.
std::vector<CBaseShape*> ObjListRows(const std::vector<CBaseShape*>& list);

// The selected rows from top to bottom, each followed by its linked shapes
// (in the order of its linked GUIDs). A GUID that names no shape of the list,
// or a shape taken already, is passed over: a shape is never taken twice.
std::vector<CBaseShape*> CollectMovedShapes(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                                            const std::vector<bool>& selected, const ShapeResolver& resolve);

// The list after the selected rows moved to nDrop (the row index they go
// before, 0 to the row count). False when nothing moves: no shape to move,
// every shape selected, or no unselected row to anchor on.
bool MoveRowsTo(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                const std::vector<bool>& selected, int nDrop, const ShapeResolver& resolve,
                std::vector<CBaseShape*>& after);

// The list after the selected rows moved to its head (bTop) or tail; false
// when nothing moves (none selected, or every shape selected).
bool MoveRowsToEnd(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                   const std::vector<bool>& selected, bool bTop, const ShapeResolver& resolve,
                   std::vector<CBaseShape*>& after);

}  // namespace kvt::frame
