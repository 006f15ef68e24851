// Moves, rotations, resizes, slopes, mirrors, alignment and distribution of
// the selection, with records that name exactly the shapes they changed.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "BaseFrame.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "UndoRecords.h"

namespace {

// Applies geometry changes directly to the shapes, refreshes m_rcSelect and, where a step is to be
// undone, files a record through AddUndoItem. The records made here name shapes by GUID, and
// per-shape values in vecOffX and vecOffY stand at the same index as the GUID, so both must be
// filled in the same order. Shapes tied by links or a master are looked up by GUID and changed
// along with the selection; sets or lists of shapes already handled keep one from being
// transformed twice in a pass. Locks are checked on the selected shapes, not on the ones reached
// through links.
tagUndoShapeParams* Params(const std::vector<CBaseShape*>& shapes)
{
    auto* p = new tagUndoShapeParams;
    p->vecGUID.reserve(shapes.size());
    for (CBaseShape* s : shapes)
        p->vecGUID.push_back(s->GetBaseID());
    return p;
}

tagPOINTF Centre(const Gdiplus::RectF& r)
{
    return {r.X + r.Width / 2, r.Y - r.Height / 2};
}

}  // namespace

// Returns a new vector in selection order, so callers may change the selection while walking it.
std::vector<CBaseShape*> COrvCADDoc::UnlockedSelection() const
{
    std::vector<CBaseShape*> out;
    for (CBaseShape* s : GetSelShapeArray())
        if (!s->IsLocked())
            out.push_back(s);
    return out;
}

// Moves s and its directly linked shapes of the same kind; links of those links are not followed.
// The caller shares seen across calls, so a shape that is both selected and linked moves once.
// moved collects what really moved, for the undo record.
void COrvCADDoc::MoveWithLinks(CBaseShape* s, float dx, float dy, std::vector<CBaseShape*>& moved,
                               std::unordered_set<CBaseShape*>& seen)
{
    auto moveOnce = [&](CBaseShape* m) {
        // An unknown GUID gives null and is passed over; insert reports false for a shape that has
        // already moved.
        if (m && seen.insert(m).second) {
            m->Move(dx, dy);
            moved.push_back(m);
        }
    };
    moveOnce(s);
    for (const GUID& id : s->m_vecLinkGUID)
        if (CBaseShape* l = GetShapeByUUID(id); l && l->GetShapeKind() == s->GetShapeKind())
            moveOnce(l);
}

// Moves the unlocked selection by an offset. The result is 0 in every case, also when the right is
// missing.
int COrvCADDoc::MoveSelection(float dx, float dy, bool bRecord)
{
    if (!HasRight(8))
        return 0;
    if (std::fabs(dx) <= 1e-6f)
        dx = 0;
    if (std::fabs(dy) <= 1e-6f)
        dy = 0;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    std::vector<CBaseShape*> moved;
    std::unordered_set<CBaseShape*> seen;
    // A single linked shape drags its master along, locked or not; the
    // master is recorded with the rest so that undo puts it back too.
    if (sel.size() == 1 && sel.front()->m_nLinkFlag)
        if (CBaseShape* m = GetShapeByUUID(sel.front()->m_guidMaster)) {
            m->Move(dx, dy);
            moved.push_back(m);
            // Marks the master as done, so a link list that names it cannot move it a second time.
            seen.insert(m);
        }
    const size_t masters = moved.size();
    // The selection holds each shape once: only links can repeat a shape, so
    // the common unlinked selection needs no set.
    const bool links = masters || std::any_of(sel.begin(), sel.end(), [](CBaseShape* s) {
                           return !s->IsLocked() && !s->m_vecLinkGUID.empty();
                       });
    moved.reserve(sel.size());
    for (CBaseShape* s : sel)
        if (s->IsLocked())
            continue;
        else if (links)
            MoveWithLinks(s, dx, dy, moved, seen);
        else
            s->Move(dx, dy), moved.push_back(s);
    // No selected shape has moved, as when the single selected shape is locked. The selection
    // rectangle then stays put, but a master that did move still gets its record.
    if (moved.size() == masters) {
        if (bRecord && masters) {
            tagUndoShapeParams* p = Params(moved);
            p->fX = dx, p->fY = dy;
            AddUndoItem(new CUND_Move(p));
        }
        return 0;
    }
    // A move keeps the size, so the rectangle is shifted without measuring again, and the status
    // text, which shows only the size, needs no update.
    m_rcSelect.X += dx;
    m_rcSelect.Y += dy;
    if (bRecord) {
        tagUndoShapeParams* p = Params(moved);
        p->fX = dx, p->fY = dy;
        AddUndoItem(new CUND_Move(p));
    }
    Redraw();
    return 0;
}

int COrvCADDoc::OriginToReferenceIndex(int nOrigin)
{
    // Origin counts from the centre, then anticlockwise from the bottom-left
    // corner; the reference points run clockwise from it with the centre last.
    static const int kIndex[9] = {8, 0, 7, 6, 5, 4, 3, 2, 1};
    // Origin 1 gives index 0, the bottom-left corner, and origin 2 gives 7, the bottom middle.
    // Anything outside 0 to 8 gives -1, which the caller must check before using it as an index.
    return nOrigin >= 0 && nOrigin <= 8 ? kIndex[nOrigin] : -1;
}

void COrvCADDoc::MoveSelectionToPosition()
{
    const tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    const int k = OriginToReferenceIndex(dp.nOrigin);
    if (k < 0)
        return;
    tagPOINTF pts[9];
    GetReferencePoints(pts);
    // The offset is the target minus the chosen reference point: a target x of 100 with the point
    // at 40 moves by 60. The points come from m_rcSelect, which must therefore be current.
    MoveSelection(dp.fMoveRotateX - pts[k].x, dp.fMoveRotateY - pts[k].y, true);
    RefreshTransformPages(1, 1);
}

// Turns the unlocked selection about c and the linked shapes along with it. Returns -1 without
// touching anything when the angle is too small, otherwise 0.
int COrvCADDoc::RotateSelection(double angle, tagPOINTF c, bool bRecord)
{
    if (std::fabs(angle) <= 9.9e-5)
        return -1;
    const std::vector<CBaseShape*> shapes = UnlockedSelection();
    // Linked shapes turn about their own centres; the record keeps every
    // centre so that undo turns each back where it was.
    std::vector<CBaseShape*> turned;
    std::vector<tagPOINTF> centres;
    // Starts with the selected shapes, so one that is also linked to another turns about c only
    // and not a second time.
    std::unordered_set<CBaseShape*> seen(shapes.begin(), shapes.end());
    for (CBaseShape* s : shapes) {
        s->Rotate(c.x, c.y, angle);
        turned.push_back(s);
        centres.push_back(c);
    }
    for (CBaseShape* s : shapes)
        for (const GUID& id : s->m_vecLinkGUID)
            if (CBaseShape* l = GetShapeByUUID(id); l && seen.insert(l).second) {
                // The centre is taken before the turn, because undo has to use the same point.
                const tagPOINTF lc = Centre(l->GetRectangle());
                l->Rotate(lc.x, lc.y, angle);
                turned.push_back(l);
                centres.push_back(lc);
            }
    Gdiplus::RectF u{};
    // Only the selected shapes count for the rectangle, not the linked ones turned with them.
    GetListBounds(u, shapes);
    if (!shapes.empty())
        SetSelectionRect(u);
    if (bRecord && !shapes.empty()) {
        tagUndoShapeParams* p = Params(turned);
        p->fX = c.x, p->fY = c.y, p->dA = angle;
        // Without linked shapes the common centre in fX and fY is enough. With two selected and
        // one linked shape, three pairs are stored, the first two equal to c.
        if (turned.size() > shapes.size())
            for (const tagPOINTF& pt : centres) {
                p->vecOffX.push_back(pt.x);
                p->vecOffY.push_back(pt.y);
            }
        AddUndoItem(new CUND_Rotate(p));
    }
    Redraw();
    return 0;
}

// The lead is a single selected, unlocked shape with m_bFollow set; its linked shapes are resized
// with it. Null means there are no followers to handle.
CBaseShape* COrvCADDoc::LeadShape() const
{
    const std::vector<CBaseShape*>& sel = GetSelShapeArray();
    return sel.size() == 1 && sel.front()->m_bFollow && !sel.front()->IsLocked() ? sel.front() : nullptr;
}

// r0 must be the lead's rectangle from before its own zoom, or the offsets would be measured from
// the changed shape.
void COrvCADDoc::ZoomFollowers(CBaseShape* lead, const Gdiplus::RectF& r0, tagPOINTF ref, double fx, double fy,
                               ZoomedList& zoomed)
{
    // Each follower of the lead's kind keeps its offset from the lead.
    for (const GUID& id : lead->m_vecLinkGUID) {
        CBaseShape* l = GetShapeByUUID(id);
        if (!l || l->GetShapeKind() != lead->GetShapeKind())
            continue;
        const Gdiplus::RectF r = l->GetRectangle();
        // Shifts the zoom point by the follower's distance from the lead. With the lead at x 10, a
        // follower at 50 and ref.x 10, the follower is zoomed about 50, its own left edge, just as
        // the lead is about its own.
        ZoomOnce(l, {r.X - r0.X + ref.x, r.Y - r0.Y + ref.y}, fx, fy, zoomed);
    }
}

// Skips a shape already in the list, so the first zoom point wins. The point is stored with the
// shape because the undo record needs it.
void COrvCADDoc::ZoomOnce(CBaseShape* s, tagPOINTF ref, double fx, double fy, ZoomedList& zoomed)
{
    if (std::any_of(zoomed.begin(), zoomed.end(), [s](const auto& z) { return z.first == s; }))
        return;
    s->Zoom(ref.x, ref.y, fx, fy);
    s->SetZoomAntiState(float(fx), float(fy));
    zoomed.emplace_back(s, ref);
}

// Zooms the unlocked selection about ref, together with the masters and the followers of a lead
// shape. The result is 0 in every case.
int COrvCADDoc::ResizeSelection(tagPOINTF ref, double fx, double fy, bool bRecord)
{
    // A factor near zero would flatten the shape beyond recovery, as no inverse factor could bring
    // it back. Both 0 and -1e-7 become 1e-6; larger negative factors pass unchanged.
    auto raise = [](double f) { return (f > -1e-6 && f < 1e-6) ? 1e-6 : f; };
    fx = raise(fx), fy = raise(fy);
    CBaseShape* lead = LeadShape();
    // Measured before the loop below zooms the lead.
    const Gdiplus::RectF r0 = lead ? lead->GetRectangle() : Gdiplus::RectF{};
    const std::vector<CBaseShape*> shapes = UnlockedSelection();
    ZoomedList zoomed;
    for (CBaseShape* s : shapes) {
        ZoomOnce(s, ref, fx, fy, zoomed);
        if (s->m_nLinkFlag)
            if (CBaseShape* m = GetShapeByUUID(s->m_guidMaster))
                ZoomOnce(m, ref, fx, fy, zoomed);
    }
    if (lead)
        ZoomFollowers(lead, r0, ref, fx, fy, zoomed);
    UpdateSelectionRect();
    if (bRecord && !zoomed.empty()) {
        // Every shape the resize changed, with the point it was zoomed about.
        std::vector<CBaseShape*> changed;
        for (const auto& z : zoomed)
            changed.push_back(z.first);
        tagUndoShapeParams* p = Params(changed);
        p->fX = ref.x, p->fY = ref.y, p->dA = fx, p->dB = fy;
        // More entries than selected shapes means that masters or followers took part, possibly
        // about other points, so each point is stored in GUID order.
        if (zoomed.size() > shapes.size())
            for (const auto& z : zoomed) {
                p->vecOffX.push_back(z.second.x);
                p->vecOffY.push_back(z.second.y);
            }
        AddUndoItem(new CUND_Zoom(p));
    }
    Redraw();
    return 0;
}

// Brings each unlocked selected shape to the given width and height with its own factors, and
// files no undo record. Masters are not included here, unlike in ResizeSelection.
int COrvCADDoc::ResizeSelectionLive(tagPOINTF ref, double width, double height)
{
    CBaseShape* lead = LeadShape();
    const Gdiplus::RectF r0 = lead ? lead->GetRectangle() : Gdiplus::RectF{};
    auto factor = [](double target, float now) {
        // A side of 50 with a target of 75 gives 1.5. A zero side cannot be scaled, and a
        // difference of up to 0.001 is ignored; both give 1.
        return now != 0 && std::fabs(target - now) > 0.001 ? target / now : 1.0;
    };
    double leadX = 1, leadY = 1;
    ZoomedList zoomed;
    Gdiplus::RectF u{};
    for (CBaseShape* s : UnlockedSelection()) {
        const Gdiplus::RectF r = s->GetRectangle();
        const double fx = factor(width, r.Width), fy = factor(height, r.Height);
        if (s == lead)
            leadX = fx, leadY = fy;
        ZoomOnce(s, ref, fx, fy, zoomed);
    }
    if (lead)
        ZoomFollowers(lead, r0, ref, leadX, leadY, zoomed);
    std::vector<CBaseShape*> sel = UnlockedSelection();
    // When the result has no area, the former selection rectangle is kept.
    if (GetListBounds(u, sel))
        SetSelectionRect(u);
    Redraw();
    return 0;
}

// Pictures are left out of a slope, from the record as well as from the new rectangle. Returns -1
// when both slopes are practically zero.
int COrvCADDoc::SlopeSelection(tagPOINTF ref, double sx, double sy, bool bRecord)
{
    if (std::fabs(sx) < 1e-6 && std::fabs(sy) < 1e-6)
        return -1;
    std::vector<CBaseShape*> sloped;
    Gdiplus::RectF u{};
    for (CBaseShape* s : UnlockedSelection())
        if (s->GetShapeKind() != CAD_SHAPE_PICTURE) {
            s->Slope(ref.x, ref.y, sx, sy);
            sloped.push_back(s);
        }
    // With nothing but pictures or locked shapes there is no change, hence no record.
    if (sloped.empty()) {
        Redraw();
        return 0;
    }
    GetListBounds(u, sloped);
    SetSelectionRect(u);
    if (bRecord) {
        tagUndoShapeParams* p = Params(sloped);
        p->fX = ref.x, p->fY = ref.y, p->dA = sx, p->dB = sy;
        AddUndoItem(new CUND_Slope(p));
    }
    Redraw();
    return 0;
}

int COrvCADDoc::MirrorSelection(tagPOINTF axis, unsigned int flags, bool bKeepCopy, bool bRecord)
{
    const std::vector<CBaseShape*> shapes = UnlockedSelection();
    if (shapes.empty())
        return 0;
    if (bKeepCopy) {
        // The copies are the whole change: one list record, the originals untouched.
        (void)bRecord;  // the copies are always recorded: nothing else could take them back
        // With 0 the originals stay selected. The copies are already recorded at this point, so
        // mirroring them needs no record of its own.
        for (CBaseShape* c : DuplicateSelection(0)) {
            c->SetMirrorFlag(c->GetMirrorFlag() ^ flags);
            c->Mirror(axis.x, axis.y, flags);
        }
    } else {
        for (CBaseShape* s : shapes) {
            // The exclusive or makes a second mirroring with the same flags cancel the first: 1 ^
            // 1 is 0.
            s->SetMirrorFlag(s->GetMirrorFlag() ^ flags);
            s->Mirror(axis.x, axis.y, flags);
            s->SetSelectFlag(1, true);
        }
        // Runs after all the shapes are mirrored, so the rectangle is measured from their new
        // positions.
        OnSelectionChanged();
        if (bRecord) {
            tagUndoShapeParams* p = Params(shapes);
            p->fX = axis.x, p->fY = axis.y, p->nFlags = flags;
            AddUndoItem(new CUND_Mirror(p));
        }
    }
    Redraw();
    return 0;
}

// The caller's array must have room for nine points.
bool COrvCADDoc::GetReferencePoints(tagPOINTF* pts) const
{
    std::vector<tagPOINTF> v;
    GetReferencePointList(v);
    std::copy(v.begin(), v.end(), pts);
    return true;
}

// Order: bottom-left, left middle, top-left, top middle, top-right, right
// middle, bottom-right, bottom middle, centre.
void COrvCADDoc::GetReferencePointList(std::vector<tagPOINTF>& pts) const
{
    const Gdiplus::RectF& r = m_rcSelect;
    tagPOINTF c;
    GetSelectionCenter(c);
    const float l = r.X, t = r.Y, rt = r.X + r.Width, b = r.Y - r.Height;
    pts = {{l, b}, {l, c.y}, {l, t}, {c.x, t}, {rt, t}, {rt, c.y}, {rt, b}, {c.x, b}, c};
}

// Gives the offsets of the points from the centre, half a side each way: a 20 by 10 box starts
// with (-10, -5). They are appended, so a list that is not empty keeps its old entries in front.
void COrvCADDoc::GetReferenceOffsetList(std::vector<tagPOINTF>& pts) const
{
    const float w = m_rcSelect.Width / 2, h = m_rcSelect.Height / 2;
    for (tagPOINTF p : {tagPOINTF{-w, -h}, {-w, 0}, {-w, h}, {0, h}, {w, h}, {w, 0}, {w, -h}, {0, -h}, {0, 0}})
        pts.push_back(p);
}

// The same box of 20 by 10 starts with (-20, -10) here. The array must hold nine points.
bool COrvCADDoc::GetReferenceOffsets(tagPOINTF* pts) const
{
    // Full sizes, where the list above holds half sizes.
    const float w = m_rcSelect.Width, h = m_rcSelect.Height;
    const tagPOINTF full[9] = {{-w, -h}, {-w, 0}, {-w, h}, {0, h}, {w, h}, {w, 0}, {w, -h}, {0, -h}, {0, 0}};
    std::copy(std::begin(full), std::end(full), pts);
    return true;
}

// Copies the unlocked selection without shifting the copies. Returns an empty vector, and files no
// record, when there is nothing to copy.
std::vector<CBaseShape*> COrvCADDoc::DuplicateSelection(int bSelect)
{
    const std::vector<CBaseShape*> shapes = UnlockedSelection();
    if (shapes.empty())
        return {};
    std::vector<CBaseShape*> copies;
    for (CBaseShape* s : shapes) {
        CBaseShape* c = s->Clone();
        c->SetSelectFlag(0, false);
        copies.push_back(c);
    }
    // The record holds the copies themselves: what is done to them next
    // comes back with a redo, and one undo takes them all out.
    AddUndoItem(new CUND_Group(AppendShapes(copies)));
    // Moves the selection from the originals to the copies: flags and list change together, then
    // the rectangle is measured again.
    if (bSelect) {
        for (CBaseShape* s : shapes)
            s->SetSelectFlag(0, true);
        std::vector<CBaseShape*>& sel = SelectionList();
        sel.clear();
        for (CBaseShape* c : copies) {
            c->SetSelectFlag(1, true);
            sel.push_back(c);
        }
        UpdateSelectionRect();
    }
    RefreshObjectList();
    return copies;
}

void COrvCADDoc::AlignSelection(int mode)
{
    if (!HasRight(8))
        return;
    const std::vector<CBaseShape*> sel = GetSelShapeArray();
    // One shape has nothing to align with.
    if (std::count_if(sel.begin(), sel.end(), [](CBaseShape* s) { return !s->IsLocked(); }) < 2)
        return;
    // The previous shape is the reference, otherwise the last one selected. If the reference is
    // itself selected, its offset comes out as 0 and it stays in place.
    CBaseShape* ref = m_pPrevShape ? m_pPrevShape : (sel.empty() ? nullptr : sel.back());
    auto* p = new tagUndoShapeParams;
    std::vector<CBaseShape*> moved;
    Gdiplus::RectF u{};
    for (CBaseShape* s : sel) {
        if (s->IsLocked())
            continue;
        Gdiplus::RectF rr{};
        tagPOINTF rc;
        if (ref) {
            // Read anew for each shape, since a move through links may have shifted the reference.
            rr = ref->GetRectangle();
            rc = Centre(rr);
        } else {
            GetSelectionBounds(rr);
            GetSelectionCenter(rc);
        }
        const Gdiplus::RectF sr = s->GetRectangle();
        const tagPOINTF sc = Centre(sr);
        float dx = 0, dy = 0;
        // Modes 0 to 3 match the left, right, top and bottom edges, 4 the centres in y, 5 the
        // centres in x and 6 both. In mode 1, a reference ending at 30 and a shape ending at 15
        // give dx = 15. Another mode moves nothing.
        switch (mode) {
            case 0:
                dx = rr.X - sr.X;
                break;
            case 1:
                dx = (rr.X + rr.Width) - (sr.X + sr.Width);
                break;
            case 2:
                dy = rr.Y - sr.Y;
                break;
            case 3:
                dy = (rr.Y - rr.Height) - (sr.Y - sr.Height);
                break;
            case 4:
                dy = rc.y - sc.y;
                break;
            case 5:
                dx = rc.x - sc.x;
                break;
            case 6:
                dx = rc.x - sc.x, dy = rc.y - sc.y;
                break;
            default:
                break;
        }
        // A shape already in place is no part of the step.
        if (dx == 0 && dy == 0) {
            // A shape that stays put still belongs in the total rectangle.
            GetListBounds(u, {s});
            continue;
        }
        // One GUID per offset pair: every shape that moved, linked ones too.
        std::vector<CBaseShape*> now;
        // A new set for each shape: one dragged along earlier is measured again where it now
        // stands and gets its own offset. Its GUID may then appear twice, and the two offsets add
        // up.
        std::unordered_set<CBaseShape*> seen;
        MoveWithLinks(s, dx, dy, now, seen);
        if (s->m_nLinkFlag)
            if (CBaseShape* m = GetShapeByUUID(s->m_guidMaster);
                m && std::find(now.begin(), now.end(), m) == now.end()) {
                m->Move(dx, dy);
                now.push_back(m);
            }
        for (CBaseShape* m : now) {
            p->vecGUID.push_back(m->GetBaseID());
            p->vecOffX.push_back(dx);
            p->vecOffY.push_back(dy);
        }
        moved.insert(moved.end(), now.begin(), now.end());
        GetListBounds(u, {s});
    }
    // Nothing moved, so the empty record is deleted and no undo step appears.
    if (p->vecGUID.empty()) {
        delete p;
        return;
    }
    SetSelectionRect(u);
    AddUndoItem(new CUND_Align(p));
    UpdateSelectionRect();
    Redraw();
}

// Spreads at least three unlocked shapes, in x for direction 7 and in y for any other value.
// Either the centres get equal distances or, with the matching setting on, the gaps between edges
// get a fixed size. Linked shapes are not moved along.
bool COrvCADDoc::DistributeSelection(int direction)
{
    if (!HasRight(8))
        return false;
    std::vector<CBaseShape*> shapes = UnlockedSelection();
    if (shapes.size() < 3)
        return false;
    const bool horz = direction == 7;
    const tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    const bool fixed = horz ? dp.nEnableAlignHSpace != 0 : dp.nEnableAlignVSpace != 0;
    auto key = [horz](CBaseShape* s) {
        const tagPOINTF c = Centre(s->GetRectangle());
        return horz ? c.x : c.y;
    };
    // Sorts from left to right or from bottom to top; shapes with equal centres keep their
    // selection order.
    std::stable_sort(shapes.begin(), shapes.end(), [&](CBaseShape* a, CBaseShape* b) { return key(a) < key(b); });
    auto* p = new tagUndoShapeParams;
    const size_t n = shapes.size();
    // Both ends are read before the loop starts moving shapes, as key measures a shape where it is
    // now.
    const float lo = key(shapes.front()), hi = key(shapes.back());
    float carried = 0;
    for (size_t i = 0; i < n; ++i) {
        CBaseShape* s = shapes[i];
        const Gdiplus::RectF r = s->GetShapeRect();
        float d = 0;
        if (!fixed) {
            // The outer shapes stay and the rest go to even steps between them: centres at 0, 10
            // and 100 put the middle one at 50, so d is 40. The ends are still recorded, with
            // offset 0.
            d = (i == 0 || i == n - 1) ? 0 : lo + (hi - lo) / float(n - 1) * float(i) - key(s);
        } else if (i == 0) {
            // With fixed gaps the first shape is the anchor: it stays, is not recorded and hands
            // on its right or upper edge.
            carried = horz ? r.X + r.Width : r.Y;
            continue;
        } else if (horz) {
            // With an edge at 30, a space of 5 and the next shape at x 50, d is -15 and the shape
            // lands at 35. A width of 10 then carries 45 on to the next.
            d = carried + dp.fAlignHSpace - r.X;
            carried = r.X + d + r.Width;
        } else {
            // The shape's lower edge is set above the carried upper edge; its own new upper edge
            // is carried on.
            d = carried + dp.fAlignVSpace - (r.Y - r.Height);
            carried = r.Y + d;
        }
        s->Move(horz ? d : 0, horz ? 0 : d);
        p->vecGUID.push_back(s->GetBaseID());
        p->vecOffX.push_back(horz ? d : 0);
        p->vecOffY.push_back(horz ? 0 : d);
    }
    AddUndoItem(new CUND_Align(p));
    OnSelectionChanged();
    Redraw();
    return true;
}
