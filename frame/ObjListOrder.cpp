/*
 * Computes new orders for a shape list without changing the list itself. Both moves first gather
 * the travelling shapes with CollectMovedShapes, take them out with Without, and insert them as
 * one block into what remains. MoveRowsTo also picks an unselected row as anchor, because row
 * numbers do not match list positions once linked shapes lie between the rows. The result in after
 * counts only when the function returns true.
 */
#include "ObjListOrder.h"

#include <algorithm>
#include <unordered_set>

namespace kvt::frame {

std::vector<CBaseShape*> ObjListRows(const std::vector<CBaseShape*>& list)
{
    std::vector<CBaseShape*> rows;
    for (CBaseShape* s : list)
        if (s && !s->m_nLinkFlag)
            rows.push_back(s);
    return rows;
}

std::vector<CBaseShape*> CollectMovedShapes(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                                            const std::vector<bool>& selected, const ShapeResolver& resolve)
{
    const std::unordered_set<CBaseShape*> inList(list.begin(), list.end());
    std::unordered_set<CBaseShape*> taken;
    std::vector<CBaseShape*> moved;
    // A stale or repeated link must not put a shape into the list twice.
    auto take = [&](CBaseShape* s) {
        if (s && inList.count(s) && taken.insert(s).second)
            moved.push_back(s);
    };
    // Rows beyond the end of selected count as not selected, so a short vector is accepted.
    for (size_t i = 0; i < rows.size() && i < selected.size(); ++i) {
        if (!selected[i])
            continue;
        take(rows[i]);
        for (const GUID& g : rows[i]->m_vecLinkGUID)
            take(resolve ? resolve(g) : nullptr);
    }
    return moved;
}

namespace {

// The place in rest after anchor, past its last linked shape when that is there.
size_t PlaceAfter(const std::vector<CBaseShape*>& rest, CBaseShape* anchor, const ShapeResolver& resolve)
{
    // The anchor must be in rest; MoveRowsTo checks this before the call.
    size_t at = size_t(std::find(rest.begin(), rest.end(), anchor) - rest.begin());
    if (!anchor->m_vecLinkGUID.empty() && resolve)
        if (CBaseShape* last = resolve(anchor->m_vecLinkGUID.back())) {
            // Only a linked shape lying further down moves the place. With rest A, a, B and a
            // linked to A, the place after A is 2, so the block does not split A from a.
            const auto it = std::find(rest.begin(), rest.end(), last);
            if (it != rest.end() && size_t(it - rest.begin()) > at)
                at = size_t(it - rest.begin());
        }
    return at + 1;
}

std::vector<CBaseShape*> Without(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& moved)
{
    const std::unordered_set<CBaseShape*> out(moved.begin(), moved.end());
    std::vector<CBaseShape*> rest;
    for (CBaseShape* s : list)
        if (!out.count(s))
            rest.push_back(s);
    return rest;
}

}  // namespace

bool MoveRowsTo(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                const std::vector<bool>& selected, int nDrop, const ShapeResolver& resolve,
                std::vector<CBaseShape*>& after)
{
    const int nRows = int(rows.size());
    // A row can serve as anchor only if it stays where it is, so selected rows are ruled out.
    auto isFree = [&](int i) { return i >= 0 && i < nRows && !(size_t(i) < selected.size() && selected[size_t(i)]); };
    int anchor = -1;
    bool bBefore = false;
    if (nDrop <= 0) {
        for (int i = 0; i < nRows && anchor < 0; ++i)
            if (isFree(i))
                anchor = i, bBefore = true;
    } else if (nDrop >= nRows) {
        for (int i = nRows - 1; i >= 0 && anchor < 0; --i)
            if (isFree(i))
                anchor = i;
    } else {
        // The nearest unselected row above the drop is preferred. If there is none, the first one
        // below it is used and the block goes before that row. With rows 0 to 2 of 4 selected and
        // nDrop 2, the anchor is row 3.
        for (int i = nDrop - 1; i >= 0 && anchor < 0; --i)
            if (isFree(i))
                anchor = i;
        for (int i = nDrop; i < nRows && anchor < 0; ++i)
            if (isFree(i))
                anchor = i, bBefore = true;
    }
    const std::vector<CBaseShape*> moved = CollectMovedShapes(list, rows, selected, resolve);
    if (moved.empty() || moved.size() >= list.size() || anchor < 0)
        return false;
    CBaseShape* a = rows[size_t(anchor)];
    after = Without(list, moved);
    // At this point after already holds the shortened list, so a caller must not use it on false.
    if (std::find(after.begin(), after.end(), a) == after.end())
        return false;  // the anchor is some moved shape's linked shape
    // For the list A, a, B, C with a linked to A, moving C to row 1 anchors on A and gives A, a,
    // C, B.
    const size_t at =
        bBefore ? size_t(std::find(after.begin(), after.end(), a) - after.begin()) : PlaceAfter(after, a, resolve);
    after.insert(after.begin() + long(at), moved.begin(), moved.end());
    return true;
}

bool MoveRowsToEnd(const std::vector<CBaseShape*>& list, const std::vector<CBaseShape*>& rows,
                   const std::vector<bool>& selected, bool bTop, const ShapeResolver& resolve,
                   std::vector<CBaseShape*>& after)
{
    const std::vector<CBaseShape*> moved = CollectMovedShapes(list, rows, selected, resolve);
    if (moved.empty() || moved.size() >= list.size())
        return false;
    after = Without(list, moved);
    after.insert(bTop ? after.begin() : after.end(), moved.begin(), moved.end());
    return true;
}

}  // namespace kvt::frame
