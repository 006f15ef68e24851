/*
 * Answers two questions about a shape's node model without changing it: whether a node command can
 * act on it, and which marks the view draws for it. NodeCommandApplies branches on the shape kind.
 * Polylines and curves are judged by small rules over selected node indices, marked positions and
 * segment records; a combined shape is first sorted into its basic parts, and most commands reuse
 * the same rules on them. The joint tests at the end combine stored joint types with handle
 * geometry. NodeMarks is separate and flattens a shape, or each part of a combined one, into a
 * list of points.
 */
#include "NodeEditRules.h"

#include <algorithm>
#include <cmath>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "PolyLine.h"

namespace {

// Used in two ways: as a limit on the sine of an angle (about 0.06 degrees) and as a plain length
// difference in JointIsSymmetric.
constexpr double kTol = 0.001;

// Twice the signed area of the triangle o, a, b, so 0 means the three lie on one line. The first
// operand is widened to double so that the float subtraction loses no digits.
double Cross(const tagPOINTF& o, const tagPOINTF& a, const tagPOINTF& b)
{
    return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

double Dist(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::hypot(double(a.x) - b.x, double(a.y) - b.y);
}

// Counts entries, not distinct nodes, so a repeated index would count twice. The last index
// differs by kind: point count minus 1 for polylines, the segment count for curves.
int EndCount(const std::vector<int>& sel, int last)
{
    return int(std::count_if(sel.begin(), sel.end(), [last](int k) { return k == 0 || k == last; }));
}

// ---- polylines ----

bool PolyMerge(const CPolyLine& p)
{
    const int n = int(p.GetPoints().size());
    // Two points are refused because their one segment already joins both ends. Other selected
    // nodes do no harm: with 5 points, the selection 0, 2, 4 still gives two ends.
    return !p.IsClosed() && n >= 3 && EndCount(p.m_vecSelected, n - 1) == 2;
}

bool PolySeparate(const CPolyLine& p)
{
    const int n = int(p.GetPoints().size());
    // A path can be split only where segments meet on both sides. With 4 points, an open path
    // allows nodes 1 and 2, a closed one also 0 and 3.
    return std::any_of(p.m_vecSelected.begin(), p.m_vecSelected.end(),
                       [&](int k) { return (k > 0 && k < n - 1) || (p.IsClosed() && (k == 0 || k == n - 1)); });
}

// ---- curves ----

// The segment under the first marked position (null when none).
const BEZIER_4POINTF* MarkedSegment(const CBezierCurve& c)
{
    tagPOINTF pt;
    // The result is a one-based segment number: 1 means m_vecNodes[0], and anything outside 1 to
    // NodeCount gives null. The returned pointer refers into the curve's own records and must not
    // outlive a change to them.
    const int s = c.GetEditCurve(c.m_vecClicked, pt);
    return s > 0 && s <= c.NodeCount() ? &c.m_vecNodes[size_t(s - 1)] : nullptr;
}

bool CurveMerge(const CBezierCurve& c)
{
    const int m = c.NodeCount();
    // One straight segment has both ends selected but nothing to enclose, so it cannot be merged;
    // a single arc or curve segment can.
    const bool singleLine = m == 1 && c.m_vecNodes[0].LineType == 1;
    return !c.m_bClosed && !singleLine && EndCount(c.m_vecSelected, m) == 2;
}

bool CurveSeparate(const CBezierCurve& c)
{
    const int m = c.NodeCount();
    return std::any_of(c.m_vecSelected.begin(), c.m_vecSelected.end(),
                       [&](int k) { return (k > 0 && k < m) || (c.m_bClosed && (k == 0 || k == m - 1)); });
}

// Some selected inner joint satisfies joint(in, out).
template <class F>
bool AnyInnerJoint(const CBezierCurve& c, F joint)
{
    // Records are segments, so m of them have nodes 0 to m, and only 1 to m-1 have a record on
    // both sides. The range test must come before the joint call, which indexes k-1 and k.
    const int m = c.NodeCount();
    for (int k : c.m_vecSelected)
        if (k > 0 && k < m && joint(c.m_vecNodes[size_t(k - 1)], c.m_vecNodes[size_t(k)]))
            return true;
    return false;
}

bool CurveCusp(const CBezierCurve& c)
{
    // Judged by the stored types alone, whatever the handles look like; both sides must carry the
    // same type.
    return AnyInnerJoint(c, [](const BEZIER_4POINTF& a, const BEZIER_4POINTF& b) {
        return a.SmoothType == b.SmoothType && (a.SmoothType == NODE_SYMMETRIC || a.SmoothType == NODE_SMOOTH);
    });
}

bool CurveSmooth(const CBezierCurve& c, bool symmetric)
{
    return AnyInnerJoint(c, [symmetric](const BEZIER_4POINTF& a, const BEZIER_4POINTF& b) {
        // Only a joint between two curve segments qualifies; a line or arc on either side rules it
        // out.
        if (a.LineType != 0 || b.LineType != 0)
            return false;
        // Type and geometry both count, so a joint already typed smooth is offered again once its
        // handles are out of line.
        return symmetric ? !JointIsSymmetric(a, b) : !JointIsSmooth(a, b);
    });
}

// notKind is the kind the command would produce (0 curve, 1 line, 2 arc), so a segment already of
// that kind is refused.
bool CurveSegmentKind(const CBezierCurve& c, int notKind)
{
    const BEZIER_4POINTF* s = MarkedSegment(c);
    return s && s->LineType != notKind;
}

// ---- combined shapes ----

struct tagBasic {
    std::vector<const CPolyLine*> polys;
    std::vector<const CBezierCurve*> curves;
    // A single part of another kind makes both AllPolys and AllCurves false.
    size_t others = 0;
    bool AllPolys() const { return !polys.empty() && curves.empty() && !others; }
    bool AllCurves() const { return polys.empty() && !others; }  // none at all counts
};

tagBasic Basic(const CCombineShape& k)
{
    std::vector<CBaseShape*> list;
    k.GetBasicShapeList(list);
    tagBasic b;
    for (CBaseShape* s : list) {
        if (auto* p = dynamic_cast<const CPolyLine*>(s))
            b.polys.push_back(p);
        else if (auto* c = dynamic_cast<const CBezierCurve*>(s))
            b.curves.push_back(c);
        else
            ++b.others;
    }
    return b;
}

// One qualifying part is enough, but the parts must all be polylines or all curves; a mixture
// gives false.
template <class P, class C>
bool AnyOfKind(const tagBasic& b, P polyRule, C curveRule)
{
    if (b.AllPolys())
        return std::any_of(b.polys.begin(), b.polys.end(), [&](const CPolyLine* p) { return polyRule(*p); });
    if (b.AllCurves() && !b.curves.empty())
        return std::any_of(b.curves.begin(), b.curves.end(), [&](const CBezierCurve* c) { return curveRule(*c); });
    return false;
}

// Unlike AnyOfKind, this accepts mixed parts. Exactly two selected curve ends decide the answer;
// otherwise two polyline ends are needed. One curve end plus one polyline end is not a pair.
bool CombineMerge(const tagBasic& b)
{
    int ends = 0;
    std::vector<const CBezierCurve*> holders;
    for (const CBezierCurve* c : b.curves) {
        const int e = EndCount(c->m_vecSelected, c->NodeCount());
        ends += e;
        // One entry per selected end, so two ends guarantee holders[0] and holders[1], which are
        // equal when both lie on one curve.
        for (int i = 0; i < e; ++i)
            holders.push_back(c);
    }
    if (ends == 2) {
        const CBezierCurve* c = holders[0];
        if (holders[1] == c && (c->m_bClosed || (c->NodeCount() == 1 && c->m_vecNodes[0].LineType == 1)))
            return false;
        return true;
    }
    int polyEnds = 0;
    for (const CPolyLine* p : b.polys)
        polyEnds += EndCount(p->m_vecSelected, int(p->GetPoints().size()) - 1);
    return polyEnds == 2;
}

bool CombineApplies(UINT id, const CCombineShape& k)
{
    const tagBasic b = Basic(k);
    auto clicked = [](const auto& s) { return !s.m_vecClicked.empty(); };
    auto selected = [](const auto& s) { return !s.m_vecSelected.empty(); };
    // May be null. The three segment conversions look at this curve alone, not at the other parts.
    const CBezierCurve* active = k.m_pActiveCurve;
    switch (id) {
        case NODE_CMD_ADD:
            return AnyOfKind(b, clicked, clicked);
        case NODE_CMD_DELETE:
            return AnyOfKind(b, selected, selected);
        case NODE_CMD_SEPARATE:
            return AnyOfKind(b, PolySeparate, CurveSeparate);
        case NODE_CMD_MERGE:
            return CombineMerge(b);
        case NODE_CMD_TO_LINE:
            return active && CurveSegmentKind(*active, 1);
        case NODE_CMD_TO_ARC:
            return active && (!active->m_vecClicked.empty() || CurveSegmentKind(*active, 2));
        case NODE_CMD_TO_CURVE:
            return active && (!active->m_vecClicked.empty() || CurveSegmentKind(*active, 0));
        case NODE_CMD_CUSP:
        case NODE_CMD_SMOOTH:
        case NODE_CMD_SYMMETRIC: {
            // A shape without parts passes this test, and any_of over no curves then gives false.
            if (!b.AllCurves())
                return false;
            return std::any_of(b.curves.begin(), b.curves.end(), [id](const CBezierCurve* c) {
                return id == NODE_CMD_CUSP ? CurveCusp(*c) : CurveSmooth(*c, id == NODE_CMD_SYMMETRIC);
            });
        }
        case NODE_CMD_ALIGN: {
            // Both nodes must be in the same part; one selected node in each of two parts does not
            // enable align.
            auto two = [](const auto& s) { return s.m_vecSelected.size() >= 2; };
            return AnyOfKind(b, two, two);
        }
        default:
            return false;  // reverse and close: not for combined shapes
    }
}

}  // namespace

bool JointHandlesInLine(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out)
{
    const tagPOINTF& a = in.p3;
    const tagPOINTF& node = in.p4;
    const tagPOINTF& b = out.p2;
    // Example: a (0,0), node (10,0) and b (20,0.01) give a scale near 200, so the limit is 0.2;
    // the cross product is -0.1 and the handles count as in line. With b at (20,0.03) it is -0.3,
    // and they do not.
    const double scale = Dist(a, b) * Dist(a, node);
    // |sin| of the angle between the two directions, within the tolerance;
    // handles of no length are in line with anything.
    return scale <= 1e-12 || std::fabs(Cross(a, b, node)) <= kTol * scale;
}

bool JointIsSmooth(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out)
{
    // A symmetric joint is not smooth here, since the types must match exactly; the smooth command
    // therefore stays available on it.
    return in.SmoothType == NODE_SMOOTH && out.SmoothType == NODE_SMOOTH && JointHandlesInLine(in, out);
}

bool JointIsSymmetric(const BEZIER_4POINTF& in, const BEZIER_4POINTF& out)
{
    // The handle lengths are compared by absolute difference: 5 and 5.0005 match, 5 and 5.002 do
    // not.
    return in.SmoothType == NODE_SYMMETRIC && out.SmoothType == NODE_SYMMETRIC && JointHandlesInLine(in, out) &&
           std::fabs(Dist(in.p4, in.p3) - Dist(in.p4, out.p2)) <= kTol;
}

bool NodeCommandApplies(UINT id, const CBaseShape* shape)
{
    if (!shape)
        return false;
    // The static casts below rely on the reported kind matching the real class.
    switch (shape->GetShapeKind()) {
        case CAD_SHAPE_POLYLINE: {
            const auto& p = static_cast<const CPolyLine&>(*shape);
            switch (id) {
                case NODE_CMD_ADD:
                case NODE_CMD_TO_ARC:
                case NODE_CMD_TO_CURVE:
                    return !p.m_vecClicked.empty();
                case NODE_CMD_DELETE:
                    return !p.m_vecSelected.empty();
                case NODE_CMD_MERGE:
                    return PolyMerge(p);
                case NODE_CMD_SEPARATE:
                    return PolySeparate(p);
                case NODE_CMD_REVERSE:
                case NODE_CMD_CLOSE:
                    return true;
                case NODE_CMD_ALIGN:
                    return p.m_vecSelected.size() >= 2;
                default:
                    return false;  // to line, cusp, smooth, symmetric
            }
        }
        case CAD_SHAPE_CURVE: {
            const auto& c = static_cast<const CBezierCurve&>(*shape);
            switch (id) {
                case NODE_CMD_ADD:
                    return !c.m_vecClicked.empty();
                case NODE_CMD_DELETE:
                    return !c.m_vecSelected.empty();
                case NODE_CMD_MERGE:
                    return CurveMerge(c);
                case NODE_CMD_SEPARATE:
                    return CurveSeparate(c);
                case NODE_CMD_TO_LINE:
                    return CurveSegmentKind(c, 1);
                case NODE_CMD_TO_ARC:
                    return CurveSegmentKind(c, 2);
                case NODE_CMD_TO_CURVE:
                    return CurveSegmentKind(c, 0);
                case NODE_CMD_CUSP:
                    return CurveCusp(c);
                case NODE_CMD_SMOOTH:
                    return CurveSmooth(c, false);
                case NODE_CMD_SYMMETRIC:
                    return CurveSmooth(c, true);
                case NODE_CMD_REVERSE:
                case NODE_CMD_CLOSE:
                    return true;
                case NODE_CMD_ALIGN:
                    return c.m_vecSelected.size() >= 2;
                default:
                    return false;
            }
        }
        case CAD_SHAPE_COMBINE:
            return CombineApplies(id, static_cast<const CCombineShape&>(*shape));
        default:
            return false;
    }
}

std::vector<tagNodeMark> NodeMarks(CBaseShape* shape)
{
    std::vector<tagNodeMark> out;
    // A plain shape is its own only path. It must not be null, as the loop below dereferences it.
    std::vector<CBaseShape*> paths{shape};
    if (auto* k = dynamic_cast<CCombineShape*>(shape)) {
        // Removes the combined shape itself, so only its parts are walked.
        paths.clear();
        k->GetBasicShapeList(paths);
    }
    for (CBaseShape* path : paths) {
        std::vector<tagPOINTF> nodes;
        path->GetEditPoint(nodes);
        // Both stay null for a path that is neither curve nor polyline; its nodes are then listed
        // as unselected, with no marked places.
        const std::vector<int>* sel = nullptr;
        const std::vector<tagPOINTF>* clicked = nullptr;
        if (auto* c = dynamic_cast<CBezierCurve*>(path)) {
            sel = &c->m_vecSelected.Items();
            clicked = &c->m_vecClicked.Items();
        } else if (auto* p = dynamic_cast<CPolyLine*>(path)) {
            sel = &p->m_vecSelected.Items();
            clicked = &p->m_vecClicked.Items();
        }
        for (size_t i = 0; i < nodes.size(); ++i) {
            // Selected indices refer to positions in the list GetEditPoint fills, so its order
            // must match the node numbering.
            const bool on = sel && std::find(sel->begin(), sel->end(), int(i)) != sel->end();
            out.push_back({nodes[i], on ? 1 : 0});
        }
        // Added after the path's nodes, so a view drawing in list order puts these marks on top of
        // them.
        if (clicked)
            for (const tagPOINTF& c : *clicked)
                out.push_back({c, 2});
    }
    return out;
}
