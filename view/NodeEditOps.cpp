/*
 * Applies one node command to a shape, either in place or by building a replacement. ApplyNodeEdit
 * picks the handler by the shape's dynamic type, and the handlers for single curves and for
 * combined shapes share the same curve helpers. The selected and clicked nodes are read from lists
 * inside the shape itself; edits that make those indices stale clear them. The result says whether
 * something changed, whether the whole shape is to be removed, and holds the new shape when one
 * was built.
 */
#include "NodeEditOps.h"

#include <algorithm>
#include <cmath>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "NodeEditRules.h"
#include "PolyLine.h"

namespace {

QPointF Q(const tagPOINTF& p)
{
    return QPointF(p.x, p.y);
}

// The geometry is worked out in double and rounded to the stored float only here.
tagPOINTF T(const QPointF& p)
{
    return tagPOINTF{float(p.x()), float(p.y())};
}

double Len(const QPointF& p)
{
    return std::hypot(p.x(), p.y());
}

// Puts the two handles of the joint between in and out on one line through
// the node, each keeping its length (symmetric: both the mean length).
void SmoothJoint(BEZIER_4POINTF& in, BEZIER_4POINTF& out, bool symmetric)
{
    // The node is read from in.p4 and stays where it is; only the handles in.p3 and out.p2 move.
    const QPointF node = Q(in.p4);
    QPointF dir = Q(out.p2) - Q(in.p3);
    // Handles that lie on the same spot give no direction, so the line from the start of in to the
    // end of out is used. If that has no length either, the joint stays as it is, because the
    // division below needs a length.
    if (Len(dir) < 1e-9)
        dir = Q(out.p4) - Q(in.p1);
    if (Len(dir) < 1e-9)
        return;
    dir /= Len(dir);
    double la = Len(node - Q(in.p3)), lb = Len(Q(out.p2) - node);
    // Handles of length 2 and 4 both become 3.
    if (symmetric)
        la = lb = (la + lb) / 2;
    in.p3 = T(node - dir * la);
    out.p2 = T(node + dir * lb);
    in.SmoothType = out.SmoothType = symmetric ? NODE_SYMMETRIC : NODE_SMOOTH;
}

// Node k joins segments k - 1 and k, so the first and last node have no joint and are skipped:
// with 3 segments only nodes 1 and 2 can be edited. Returns true when at least one joint was
// handled.
bool JointEdit(CBezierCurve& c, UINT id)
{
    bool changed = false;
    const int m = c.NodeCount();
    for (int k : c.m_vecSelected) {
        if (k <= 0 || k >= m)
            continue;
        BEZIER_4POINTF& in = c.m_vecNodes[size_t(k - 1)];
        BEZIER_4POINTF& out = c.m_vecNodes[size_t(k)];
        if (id == NODE_CMD_CUSP) {
            // Making a cusp changes only the marks and leaves the handles in place. Joints whose
            // two marks differ, or are neither smooth nor symmetric, are passed over.
            if (in.SmoothType == out.SmoothType && (in.SmoothType == NODE_SYMMETRIC || in.SmoothType == NODE_SMOOTH)) {
                in.SmoothType = out.SmoothType = NODE_CUSP;
                changed = true;
            }
        } else if (in.LineType == 0 && out.LineType == 0) {
            const bool symmetric = id == NODE_CMD_SYMMETRIC;
            // A joint that already has the wanted form is skipped, so repeating the command
            // reports no change.
            if (symmetric ? JointIsSymmetric(in, out) : JointIsSmooth(in, out))
                continue;
            SmoothJoint(in, out, symmetric);
            changed = true;
        }
    }
    return changed;
}

// Deletes the selected nodes; false in whole when too few would be left.
bool CurveDelete(CBezierCurve& c, bool& whole)
{
    const int m = c.NodeCount();
    // A copy, because the end node may be dropped from it. Testing only front() for node 0 relies
    // on the list being in ascending order.
    std::vector<int> sel = c.m_vecSelected;
    // Start and end of a closed curve are one node.
    if (c.m_bClosed && !sel.empty() && sel.front() == 0)
        sel.erase(std::remove(sel.begin(), sel.end(), m), sel.end());
    const int f = int(sel.size());
    // At least two nodes must remain. An open curve of 3 segments has 4 nodes and may lose 2; a
    // closed one has 3 nodes and may lose 1.
    if (m != 1 && (c.m_bClosed ? m > f + 1 : m > f)) {
        const bool changed = c.DeletePoint(sel);
        // The indices no longer match the nodes after the deletion.
        c.m_vecSelected.clear();
        c.m_vecClicked.clear();
        return changed;
    }
    // The curve itself is left untouched; removing it is up to the caller.
    whole = true;
    return true;
}

bool CurveAdd(CBezierCurve& c)
{
    tagPOINTF pt;
    // The segment number counts from 1, with zero or less for none, while InsertPoint below takes
    // an index from 0. When no segment is found, the clicks are kept.
    const int s = c.GetEditCurve(c.m_vecClicked, pt);
    if (s <= 0)
        return false;
    c.m_vecClicked.clear();
    return c.InsertPoint(s - 1, pt, 1, 1);
}

bool CurveToKind(CBezierCurve& c, UINT id)
{
    if (c.m_vecClicked.empty())
        return false;
    const bool changed = id == NODE_CMD_TO_LINE  ? c.ModifyToLine(true)
                         : id == NODE_CMD_TO_ARC ? c.ModifyToArc(true)
                                                 : c.ModifyToBezier(true);
    // Cleared even when the conversion changed nothing, so the next conversion needs a new click.
    c.m_vecClicked.clear();
    return changed;
}

tagNodeEditResult Result(bool changed)
{
    tagNodeEditResult r;
    r.bChanged = changed;
    return r;
}

tagNodeEditResult PolyEdit(UINT id, CPolyLine& p, int side)
{
    const int n = int(p.GetPoints().size());
    switch (id) {
        case NODE_CMD_ADD: {
            tagPOINTF pt;
            const int s = p.GetEditLine(p.m_vecClicked, pt);
            if (s <= 0)
                return Result(false);
            p.m_vecClicked.clear();
            return Result(p.InsertPoint(s, pt));
        }
        case NODE_CMD_DELETE: {
            const int c = int(p.m_vecSelected.size());
            // At least two points must remain: of 5 points, 3 can be deleted, while selecting 4
            // asks for the whole polyline to go.
            if (n - c > 1) {
                const bool changed = c > 0 && p.RemovePoint_Mutli(p.m_vecSelected.data(), c);
                p.m_vecSelected.clear();
                p.m_vecClicked.clear();
                return Result(changed);
            }
            tagNodeEditResult r = Result(true);
            r.bRemoveWhole = true;
            return r;
        }
        case NODE_CMD_SEPARATE: {
            // The split is done on a curve made from the polyline. The selection is copied over
            // unchanged, which relies on both forms numbering their nodes alike.
            std::unique_ptr<CBaseShape> curve(p.ToBezierEx(1));
            auto* c = dynamic_cast<CBezierCurve*>(curve.get());
            if (!c)
                return Result(false);
            c->m_vecSelected = p.m_vecSelected;
            std::unique_ptr<CCombineShape> parts(c->SeparateEditPoint());
            if (!parts || !parts->GetChildCount())
                return Result(false);
            p.MinusCountNum();
            tagNodeEditResult r = Result(true);
            r.pReplacement = std::move(parts);
            return r;
        }
        case NODE_CMD_MERGE:
            return Result(!p.IsClosed() && p.MergerEditPoint(true, nullptr));
        case NODE_CMD_TO_ARC:
        case NODE_CMD_TO_CURVE: {
            // A polyline cannot hold arcs or curves, so the edit runs on a curve made from it,
            // which becomes the replacement. If nothing changes, that curve is freed and the
            // polyline stays.
            std::unique_ptr<CBaseShape> made(p.ToBezierEx(1));
            auto* c = dynamic_cast<CBezierCurve*>(made.get());
            // The arc command needs a click; the curve command also runs without one and then
            // passes false to ModifyToBezier.
            if (!c || (id == NODE_CMD_TO_ARC && p.m_vecClicked.empty()))
                return Result(false);
            c->m_vecClicked = p.m_vecClicked;
            const bool changed =
                id == NODE_CMD_TO_ARC ? c->ModifyToArc(true) : c->ModifyToBezier(!c->m_vecClicked.empty());
            c->m_vecClicked.clear();
            if (!changed)
                return Result(false);
            tagNodeEditResult r = Result(true);
            r.pReplacement = std::move(made);
            return r;
        }
        case NODE_CMD_REVERSE:
            return Result(p.SortPath());
        case NODE_CMD_CLOSE:
            return Result(p.ClosePloyLine());
        case NODE_CMD_ALIGN:
            return Result(p.m_vecSelected.size() >= 2 && p.EditPointAligh(side));
        // Commands without a case here, such as NODE_CMD_TO_LINE or the joint types, report no
        // change.
        default:
            return Result(false);
    }
}

tagNodeEditResult CurveEdit(UINT id, CBezierCurve& c, int side, bool control)
{
    switch (id) {
        case NODE_CMD_ADD:
            return Result(CurveAdd(c));
        case NODE_CMD_DELETE: {
            tagNodeEditResult r;
            r.bChanged = CurveDelete(c, r.bRemoveWhole);
            return r;
        }
        // The pieces come back as a new combined shape; the other commands here work on the curve
        // itself.
        case NODE_CMD_SEPARATE: {
            std::unique_ptr<CCombineShape> parts(c.SeparateEditPoint());
            if (!parts || !parts->GetChildCount())
                return Result(false);
            tagNodeEditResult r = Result(true);
            r.pReplacement = std::move(parts);
            return r;
        }
        case NODE_CMD_MERGE:
            return Result(!c.m_bClosed && c.MergerEditPoint());
        case NODE_CMD_TO_LINE:
        case NODE_CMD_TO_ARC:
        case NODE_CMD_TO_CURVE:
            return Result(CurveToKind(c, id));
        case NODE_CMD_CUSP:
        case NODE_CMD_SMOOTH:
        case NODE_CMD_SYMMETRIC:
            return Result(JointEdit(c, id));
        case NODE_CMD_REVERSE:
            return Result(c.SortPath());
        case NODE_CMD_CLOSE:
            return Result(c.ClosePloyLine());
        case NODE_CMD_ALIGN:
            // A single node has nothing to be aligned with.
            return Result(c.m_vecSelected.size() >= 2 && c.EditPointAligh(side, control));
        default:
            return Result(false);
    }
}

// The pointers still belong to the combined shape and are valid only until the child is released
// and deleted. Members of other kinds are left out.
std::vector<CBezierCurve*> CurveChildren(const CCombineShape& k)
{
    std::vector<CBezierCurve*> out;
    for (CBaseShape* s : k.GetMembers())
        if (auto* c = dynamic_cast<CBezierCurve*>(s))
            out.push_back(c);
    return out;
}

// Joins the two selected end points of two sub-curves at their middle.
bool CombineMerge(CCombineShape& k)
{
    struct End {
        CBezierCurve* c;
        bool atStart;
    };
    std::vector<End> ends;
    // Node 0 is the start of a curve and node NodeCount() its end; selected nodes in between are
    // ignored.
    for (CBezierCurve* c : CurveChildren(k))
        for (int idx : c->m_vecSelected)
            if (idx == 0 || idx == c->NodeCount())
                ends.push_back({c, idx == 0});
    if (ends.size() != 2)
        return false;
    // Two ends of the same curve are merged within it, and no new curve is needed.
    if (ends[0].c == ends[1].c)
        return !ends[0].c->m_bClosed && ends[0].c->MergerEditPoint();
    CBezierCurve* a = ends[0].c;
    CBezierCurve* b = ends[1].c;
    if (a->m_vecNodes.empty() || b->m_vecNodes.empty())
        return false;
    // A must end and B start at the joint.
    if (ends[0].atStart)
        a->SortPath();
    // SortPath reverses a curve. If a was picked at its start and b at its end, both are turned,
    // so that a's last point meets b's first. This must come before the references to the end
    // segments are taken.
    if (!ends[1].atStart)
        b->SortPath();
    // Ends at (10, 0) and (14, 2) meet at (12, 1).
    const QPointF m = (Q(a->m_vecNodes.back().p4) + Q(b->m_vecNodes.front().p1)) / 2;
    BEZIER_4POINTF& ae = a->m_vecNodes.back();
    BEZIER_4POINTF& bs = b->m_vecNodes.front();
    // The handle moves by the same shift as its end point, which keeps its length and direction.
    // It has to come first, as the shift is computed from the old end point.
    ae.p3 = T(Q(ae.p3) + (m - Q(ae.p4)));
    ae.p4 = T(m);
    bs.p2 = T(Q(bs.p2) + (m - Q(bs.p1)));
    bs.p1 = T(m);
    auto* joined = new CBezierCurve();
    joined->SetPen((unsigned char)a->GetPenIndex());
    for (const BEZIER_4POINTF& s : a->m_vecNodes)
        joined->AddSegment(s);
    for (const BEZIER_4POINTF& s : b->m_vecNodes)
        joined->AddSegment(s);
    // The place of a is looked up while a is still a member. The ends were gathered in member
    // order, so a stands before b, and taking b out does not shift this place.
    const size_t at = [&] {
        const std::vector<CBaseShape*> members = k.GetMembers();
        return size_t(std::find(members.begin(), members.end(), a) - members.begin());
    }();
    // ReleaseChild hands the curve back to the caller, which must delete it. The segments were
    // copied into joined before.
    delete k.ReleaseChild(a);
    delete k.ReleaseChild(b);
    k.InsertChild(at, joined);
    return true;
}

tagNodeEditResult CombineEdit(UINT id, CCombineShape& k, const CBezierCurve* activeOf, int side, bool control)
{
    const std::vector<CBezierCurve*> curves = CurveChildren(k);
    bool changed = false;
    switch (id) {
        case NODE_CMD_ADD:
            for (CBezierCurve* c : curves)
                if (!c->m_vecClicked.empty()) {
                    // Only the first click of each sub-curve counts, so each gets one new node at
                    // most.
                    c->m_vecClicked.resize(1);
                    changed |= CurveAdd(*c);
                }
            return Result(changed);
        case NODE_CMD_DELETE: {
            // Compares selected nodes with segments over all sub-curves: with 2 and 3 segments, 5
            // selected nodes remove the whole shape.
            size_t records = 0, selected = 0;
            for (CBezierCurve* c : curves) {
                records += size_t(c->NodeCount());
                selected += c->m_vecSelected.size();
            }
            // A lone sub-curve of one segment cannot lose a node and remain a curve.
            const bool oneTiny = k.GetChildCount() == 1 && curves.size() == 1 && curves[0]->NodeCount() == 1;
            tagNodeEditResult r = Result(true);
            if (oneTiny || (records && selected >= records)) {
                r.bRemoveWhole = true;
                return r;
            }
            // Starts again from false, so that only real deletions below count as a change.
            r.bChanged = false;
            for (CBezierCurve* c : curves) {
                if (c->m_vecSelected.empty())
                    continue;
                bool whole = false;
                r.bChanged |= CurveDelete(*c, whole);
                if (!whole)
                    continue;
                // Asked anew each time, since earlier rounds may have released members. The last
                // one is not released; the whole shape is reported for removal instead of being
                // left empty.
                if (k.GetChildCount() == 1) {
                    r.bRemoveWhole = true;
                    return r;
                }
                delete k.ReleaseChild(c);
            }
            return r;
        }
        case NODE_CMD_SEPARATE: {
            // Built aside, with split sub-curves as pieces and the other members as clones, so k
            // keeps its unsplit members. If nothing was split, the new shape is simply freed.
            auto made = std::make_unique<CCombineShape>();
            made->SetPen((unsigned char)k.GetPenIndex());
            for (CBaseShape* s : k.GetMembers()) {
                auto* c = dynamic_cast<CBezierCurve*>(s);
                std::unique_ptr<CCombineShape> parts(c && !c->m_vecSelected.empty() ? c->SeparateEditPoint() : nullptr);
                if (parts && parts->GetChildCount()) {
                    for (CBaseShape* piece : parts->GetMembers())
                        made->AddChild(parts->ReleaseChild(piece));
                    changed = true;
                } else {
                    made->AddChild(s->Clone());
                }
            }
            tagNodeEditResult r = Result(changed);
            if (changed)
                r.pReplacement = std::move(made);
            return r;
        }
        case NODE_CMD_MERGE:
            return Result(CombineMerge(k));
        case NODE_CMD_TO_LINE:
        case NODE_CMD_TO_ARC:
        case NODE_CMD_TO_CURVE:
            // Converts only the active sub-curve, even if others have clicked nodes; a null
            // activeOf matches none.
            for (CBezierCurve* c : curves)
                if (c == activeOf)
                    return Result(CurveToKind(*c, id));
            return Result(false);
        case NODE_CMD_CUSP:
        case NODE_CMD_SMOOTH:
        case NODE_CMD_SYMMETRIC:
            // The |= form still calls JointEdit for each curve after one has changed, where ||
            // would stop.
            for (CBezierCurve* c : curves)
                changed |= JointEdit(*c, id);
            return Result(changed);
        case NODE_CMD_ALIGN:
            // Each sub-curve is aligned by itself and needs two selected nodes of its own; one
            // node in each of two sub-curves does nothing.
            for (CBezierCurve* c : curves)
                if (c->m_vecSelected.size() >= 2)
                    changed |= c->EditPointAligh(side, control);
            return Result(changed);
        // Reversing and closing have no case for combined shapes and end here.
        default:
            return Result(false);
    }
}

}  // namespace

// Edits the object it is given. A delete in a combined shape may already have altered some
// sub-curves when the result asks for the whole shape to be removed. The two align arguments
// matter only to NODE_CMD_ALIGN, and polylines do not receive the control flag.
tagNodeEditResult ApplyNodeEdit(UINT id, CBaseShape& copy, int nAlignSide, bool bAlignControl)
{
    if (auto* p = dynamic_cast<CPolyLine*>(&copy))
        return PolyEdit(id, *p, nAlignSide);
    if (auto* k = dynamic_cast<CCombineShape*>(&copy)) {
        // The copy's own sub-curve in the place of the active one.
        return CombineEdit(id, *k, k->m_pActiveCurve, nAlignSide, bAlignControl);
    }
    if (auto* c = dynamic_cast<CBezierCurve*>(&copy))
        return CurveEdit(id, *c, nAlignSide, bAlignControl);
    return Result(false);
}
