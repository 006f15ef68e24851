// Locking, selection predicates, reordering by direction, nudges and
// rotation steps.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_set>

#include "CadToolKinds.h"
#include "DocFrameLink.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "ShapeListDiff.h"
#include "UndoRecords.h"

// Turns user commands into changes of the shapes' locks, list order, place and angle. The
// selection predicates leave locked shapes out, and the sort, nudge and rotation commands consult
// HasSelection. Reordering edits a copy of the shape vector, stores it with SetShapeVector and
// gives the undo core a diff against the earlier list. OrderSelection can replace its own last
// step, found by serial, while SetShapeOrder takes a complete order from its caller.
void COrvCADDoc::SetSelectionLock(bool bLock)
{
    for (CBaseShape* s : GetSelShapeArray())
        if (s->IsLocked() != bLock) {
            s->SetLock(bLock);
            SetModifiedFlag(TRUE);  // locks are saved with the drawing
        }
    RefreshObjectList();
    Redraw();
}

void COrvCADDoc::UnlockAll()
{
    for (CBaseShape* s : GetShapeList())
        if (s->IsLocked()) {
            s->SetLock(false);
            SetModifiedFlag(TRUE);
        }
    RefreshObjectList();
    Redraw();
}

bool COrvCADDoc::HasLockedShape() const
{
    const std::vector<CBaseShape*>& list = GetShapeList();
    return std::any_of(list.begin(), list.end(), [](const CBaseShape* s) { return s->IsLocked(); });
}

// Counts unlocked selected shapes and stops once nAtLeast is reached: with two locked and one
// unlocked shape selected, a call for 2 fails.
bool COrvCADDoc::HasSelection(int nAtLeast, bool bRealOnly) const
{
    int n = 0;
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsLocked() && (!bRealOnly || s->IsRealShape()) && ++n >= nAtLeast)
            break;
    if (n < nAtLeast)
        return false;
    // A selection the view does not show (its box hidden) is none.
    return IsTrackerShown();
}

bool COrvCADDoc::IsSingleSelection() const
{
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    return std::count_if(sel.begin(), sel.end(), [](const CBaseShape* s) { return !s->IsLocked(); }) == 1;
}

// Projects the first path point on the direction, and the smaller key comes first: direction (10,
// 1) and point (5, 10) give 60. DBL_MAX marks a shape without such a point.
double COrvCADDoc::GetDirectionKey(CBaseShape* shape, double dx, double dy) const
{
    tagPOINTF p{FLT_MAX, FLT_MAX};
    if (!shape->GetFlattenPathFirstPoint(p))
        return DBL_MAX;
    return double(p.x) * dx + double(p.y) * dy;
}

bool COrvCADDoc::SortSelectionByDirection(double dx, double dy)
{
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsRealShape()) {
            // Shapes that are not real are deselected before the count, so they stay deselected
            // even when the sort returns false.
            s->SetSelectFlag(0, true);
            std::erase(SelectionList(), s);
        }
    if (!HasSelection(2, true))
        return false;
    const std::vector<CBaseShape*> before = GetShapeVector();
    std::vector<CBaseShape*> pool;
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsLocked())
            pool.push_back(s);
    const std::unordered_set<CBaseShape*> inPool(pool.begin(), pool.end());
    // The larger component picks the main axis; the smaller one orders the shapes within a column
    // or row, and its sign flips from one to the next.
    const bool horz = std::fabs(dx) > std::fabs(dy);
    double sgn = horz ? (dy > 0 ? 1 : -1) : (dx > 0 ? 1 : -1);
    int run = 0;
    tagPOINTF last{};
    std::vector<CBaseShape*> result;
    auto firstPoint = [](CBaseShape* s) {
        tagPOINTF p{FLT_MAX, FLT_MAX};
        s->GetFlattenPathFirstPoint(p);
        return p;
    };
    auto best = [&](double kx, double ky) {
        size_t at = pool.size();
        // Keys of 1e10 or more never win, so pool.size() comes back when no remaining shape has a
        // usable first point.
        double key = 1e10;
        for (size_t i = 0; i < pool.size(); ++i)
            if (const double k = GetDirectionKey(pool[i], kx, ky); k < key)
                key = k, at = i;
        return at;
    };
    // A turn spends a pass without placing a shape, so the counter bounds the loop as well as the
    // pool.
    int guard = 0;
    while (!pool.empty() && guard++ < 1000000) {
        const size_t c = best(dx, dy);
        if (c == pool.size())
            break;
        const tagPOINTF p = firstPoint(pool[c]);
        if (!result.empty()) {
            if (horz) {
                // Tries the column from its other end and turns if that start is nearer. With
                // direction (10, 1) and points (0,0), (0,10), (5,0), (5,10), the first two are
                // placed; then (5,0) lies 11.2 away but (5,10) only 5, so dy flips and the second
                // column runs back.
                const size_t o = best(dx, -dy);
                if (o != pool.size()) {
                    const tagPOINTF q = firstPoint(pool[o]);
                    if (std::hypot(p.x - last.x, p.y - last.y) > std::hypot(q.x - last.x, q.y - last.y)) {
                        dy = -dy, sgn = -sgn, run = 0;
                        continue;
                    }
                }
            } else if (run >= 2 && (p.x - last.x) * sgn < 0) {
                // A step back against the row's direction means a new row. After (0,0), (5,0),
                // (10,0) the next candidate (0,5) flips dx, so (10,5) is placed first. Resetting
                // run lets two shapes be placed before another turn.
                dx = -dx, sgn = -sgn, run = 0;
                continue;
            }
        }
        result.push_back(pool[c]);
        pool.erase(pool.begin() + long(c));
        last = p;
        ++run;
    }
    // Shapes without a usable first point keep their old order after the
    // placed ones instead of leaving the document.
    result.insert(result.end(), pool.begin(), pool.end());
    std::vector<CBaseShape*> after = result;
    for (CBaseShape* s : before)
        if (!inPool.count(s))
            after.push_back(s);
    if (after == before)
        return false;
    tagShapeListDiff diff;
    diff.bValid = true;
    // Removed entries carry their index in the old list, added ones their index in the new list,
    // where the sorted shapes fill the front.
    for (size_t i = 0; i < before.size(); ++i)
        if (inPool.count(before[i]))
            diff.vecRemoved.emplace_back(i, before[i]);
    for (size_t i = 0; i < result.size(); ++i)
        diff.vecAdded.emplace_back(i, result[i]);
    SetShapeVector(after);
    AddUndoItem(new CUND_Group(ListPayload(std::move(diff))));
    RefreshObjectList();
    SelectionList() = result;
    for (CBaseShape* s : result)
        s->SetSelectFlag(1, true);
    OnSelectionChanged();
    Redraw();
    return true;
}

void COrvCADDoc::NudgeSelection(int nDirection, bool bBig)
{
    if (nDirection < 0 || nDirection > 3)
        return;
    const tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    // Both steps share one base distance: 0.5 with a big scale of 4 moves by 2.
    const float d = dp.fNudgeDistance * (bBig ? dp.fBigNudgeScale : 1.0f);
    static const int dirs[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const float dx = d * float(dirs[nDirection][0]), dy = d * float(dirs[nDirection][1]);
    // The big step always moves the selection; the small one moves nodes
    // while they are being edited.
    const bool nodes = CurrentToolKind() == CAD_TOOL_EDITNODE;
    if (HasSelection(1, false) && (bBig || !nodes)) {
        MoveSelection(dx, dy, true);
        AfterKeyStep();
    } else if (!bBig && nodes && NudgeEditPoints(dx, dy)) {
        AfterKeyStep();
    }
}

void COrvCADDoc::AfterKeyStep()
{
    // The property pane and the transform pages show the new place, the
    // status bar the new size.
    RefreshTransformPages(1, GetSelShapeArray().size() == 1);
    ShowSelectionStatus();
}

void COrvCADDoc::RotateStep(bool bClockwise)
{
    if (!HasSelection(1, false))
        return;
    tagPOINTF c;
    GetSelectionCenter(c);
    const double a = CParaMgr::Instance()->m_DrawPar.fRotate;
    // Positive angles turn counterclockwise, so a clockwise step is negated.
    RotateSelection(bClockwise ? -a : a, c, true);
    AfterKeyStep();
}

namespace {
// A sort session's order step; its serial tells it apart from any other
// record (an address may be reused once a record is gone).
class CUND_MarkOrder final : public CUND_Group {
public:
    CUND_MarkOrder(tagUndoShapeLists* payload, unsigned serial) : CUND_Group(payload), m_nSerial(serial) {}
    const unsigned m_nSerial;
};
unsigned g_nOrderSerial = 0;
}  // namespace

// Puts the lead shapes first, then the rest of the selection in list order, using only the places
// the selection already holds. In A X B C with A, B, C selected and lead C, A, the result is C X A
// B. Returns the new step's serial, or 0 if none was recorded.
unsigned COrvCADDoc::OrderSelection(const std::vector<CBaseShape*>& lead, unsigned nJoinStep)
{
    std::vector<CBaseShape*> list = GetShapeVector();
    std::unordered_set<CBaseShape*> set;
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsLocked() && s->IsRealShape())
            set.insert(s);
    // The set's places in the list and the order they are to hold.
    std::vector<size_t> places;
    std::vector<CBaseShape*> order;
    std::unordered_set<CBaseShape*> placed;
    for (CBaseShape* s : lead)
        if (set.count(s) && placed.insert(s).second)
            order.push_back(s);
    for (size_t i = 0; i < list.size(); ++i)
        if (set.count(list[i])) {
            places.push_back(i);
            if (placed.insert(list[i]).second)
                order.push_back(list[i]);
        }
    if (places.size() != order.size())
        return 0;  // a lead shape outside the list
    // Joining: the session's step is taken back first (the set's places are
    // the same before and after it), then made anew with the whole change.
    CCore* core = GetCore();
    const auto* last = core ? dynamic_cast<const CUND_MarkOrder*>(core->PeekUndo()) : nullptr;
    // Any later record or a pending redo prevents joining, since the undo must take back exactly
    // the session's own step.
    if (nJoinStep && last && last->m_nSerial == nJoinStep && core->GetRedoCount() == 0) {
        core->OnEditUndo();
        list = GetShapeVector();
    }
    tagShapeListDiff diff;
    diff.bValid = true;
    std::vector<CBaseShape*> after = list;
    for (size_t k = 0; k < places.size(); ++k)
        after[places[k]] = order[k];
    for (size_t k = 0; k < places.size(); ++k)
        if (after[places[k]] != list[places[k]]) {
            diff.vecRemoved.emplace_back(places[k], list[places[k]]);
            diff.vecAdded.emplace_back(places[k], after[places[k]]);
        }
    // A join can also end here, when the requested order equals the one before the session's step.
    if (diff.vecAdded.empty()) {
        Redraw();
        return 0;
    }
    SetShapeVector(after);
    // Zero means no step to join, so the counter skips it when it wraps.
    const unsigned serial = ++g_nOrderSerial ? g_nOrderSerial : ++g_nOrderSerial;
    AddUndoItem(new CUND_MarkOrder(ListPayload(std::move(diff)), serial));
    RefreshObjectList();
    Redraw();
    return serial;
}

bool COrvCADDoc::SetShapeOrder(const std::vector<CBaseShape*>& order, bool bRecord)
{
    const std::vector<CBaseShape*> before = GetShapeVector();
    if (order == before || order.size() != before.size())
        return false;
    // Sorted copies match only if both lists hold the same shapes equally often: A A C is refused
    // for A B C.
    std::vector<CBaseShape*> a = before, b = order;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (a != b)
        return false;  // would lose or double a shape
    SetShapeVector(order);
    // Without a record the change cannot be undone from here; only the modified flag tells of it.
    if (bRecord)
        AddUndoItem(new CUND_DragDrop(ListPayload(MakeShapeListDiff(before, order))));
    else
        SetModifiedFlag(TRUE);
    Redraw();
    return true;
}
