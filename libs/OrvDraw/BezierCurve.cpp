/*
 * Keeps a curve as a list of cubic records, each with ends p1 and p4, controls p2 and p3 and some
 * further points; LineType 1 marks a straight one. Painter paths are turned into records by
 * SetElements and back by AddPathSegments, and the editing methods change the records in between.
 * With n records the edit points run from 0 to n: point k is p4 of record k - 1 and also p1 of
 * record k, so an edit has to keep both copies in step. Clicks are matched to records by distance,
 * through GetEditCurve.
 */
#include "BezierCurve.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "CombineShape.h"
#include "GCodeContext.h"
#include "PointMap.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

namespace {
// Shared by all curves, copies included, so each constructor draws a fresh number; atomic, so that
// two threads cannot draw the same one.
std::atomic<uint32_t> s_nextID{1};

QPointF Q(const tagPOINTF& p)
{
    return QPointF(p.x, p.y);
}

tagPOINTF T(const QPointF& q)
{
    return tagPOINTF{float(q.x()), float(q.y())};
}

// The tolerance is absolute. From 16 upwards neighbouring floats lie further apart than 1e-6, so
// there only equal coordinates pass.
bool Same(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f;
}

// With the controls at the thirds the cubic runs evenly along the line, so Eval at t gives a + (b
// - a) * t. From 0 to 9 the controls are 3 and 6, and t = 0.5 gives 4.5.
void SetLine(BEZIER_4POINTF& s, const QPointF& a, const QPointF& b)
{
    s.p1 = T(a);
    s.p2 = T(a + (b - a) / 3);
    s.p3 = T(a + (b - a) * 2 / 3);
    s.p4 = T(b);
    s.LineType = 1;
}

BEZIER_4POINTF Line(const QPointF& a, const QPointF& b)
{
    BEZIER_4POINTF s;
    SetLine(s, a, b);
    return s;
}

QPointF Eval(const BEZIER_4POINTF& s, double t)
{
    const double u = 1 - t;
    return u * u * u * Q(s.p1) + 3 * u * u * t * Q(s.p2) + 3 * u * t * t * Q(s.p3) + t * t * t * Q(s.p4);
}

// Parameter of the place on s nearest p (sampled, then refined).
double Nearest(const BEZIER_4POINTF& s, const QPointF& p, double* dist)
{
    double best = 0, bestD = 1e300;
    // The 65 samples choose which dip of the distance to refine, since a cubic can come near p
    // more than once. On a tie the lower t stays.
    const int n = 64;
    for (int i = 0; i <= n; ++i) {
        const QPointF q = Eval(s, double(i) / n) - p;
        const double d = q.x() * q.x() + q.y() * q.y();
        if (d < bestD) {
            bestD = d;
            best = double(i) / n;
        }
    }
    // Each round halves the step and tries both sides of the best t so far, from 1/128 down to
    // about 1.5e-8. Tries outside 0 to 1 are skipped, so the result stays on the record.
    double step = 1.0 / n;
    for (int k = 0; k < 20; ++k) {
        step /= 2;
        for (double t : {best - step, best + step}) {
            if (t < 0 || t > 1)
                continue;
            const QPointF q = Eval(s, t) - p;
            const double d = q.x() * q.x() + q.y() * q.y();
            if (d < bestD) {
                bestD = d;
                best = t;
            }
        }
    }
    if (dist)
        *dist = std::sqrt(bestD);
    return best;
}

// Every point of every record: the ends and controls, then the further
// points (one when all seven are alike). Kept out of line: inlined into the
// visit of all four map kinds it is not vectorised.
template <class Map>
[[gnu::noinline]] void MapNodes(std::vector<BEZIER_4POINTF>& nodes, const Map map)
{
    for (BEZIER_4POINTF& s : nodes) {
        map(s.p1);
        map(s.p2);
        map(s.p3);
        map(s.p4);
        s.ForEachExtra(map);
    }
}

// de Casteljau split at t.
void Split(const BEZIER_4POINTF& s, double t, BEZIER_4POINTF& a, BEZIER_4POINTF& b)
{
    const QPointF p1 = Q(s.p1), p2 = Q(s.p2), p3 = Q(s.p3), p4 = Q(s.p4);
    const QPointF p12 = p1 + (p2 - p1) * t, p23 = p2 + (p3 - p2) * t, p34 = p3 + (p4 - p3) * t;
    const QPointF p123 = p12 + (p23 - p12) * t, p234 = p23 + (p34 - p23) * t;
    const QPointF m = p123 + (p234 - p123) * t;
    // Both halves begin as full copies, so LineType and SmoothType carry over; only the four curve
    // points are replaced.
    a = s;
    b = s;
    a.p1 = T(p1);
    a.p2 = T(p12);
    a.p3 = T(p123);
    a.p4 = T(m);
    b.p1 = T(m);
    b.p2 = T(p234);
    b.p3 = T(p34);
    b.p4 = T(p4);
}
}  // namespace

CBezierCurve::CBezierCurve() : m_nID(s_nextID++) {}

CBezierCurve::CBezierCurve(const QPainterPath& path) : m_nID(s_nextID++)
{
    SetPath(path);
}

// Written out by hand because m_nID must not be copied. A member added to the class has to be
// added here too, or copies lose it.
CBezierCurve::CBezierCurve(const CBezierCurve& o)
    : CBaseShape(o),
      m_vecNodes(o.m_vecNodes),
      m_vecClicked(o.m_vecClicked),
      m_vecSelected(o.m_vecSelected),
      m_nSegFlag(o.m_nSegFlag),
      m_bClosed(o.m_bClosed),
      m_nID(s_nextID++),
      m_nEditType(o.m_nEditType),
      m_nControlPoint(o.m_nControlPoint)
{
}

void CBezierCurve::SetPath(const QPainterPath& path)
{
    SetElements(path.elementCount(), [&path](int i) { return path.elementAt(i); });
}

void CBezierCurve::SetPath(const QPainterPath::Element* e, int n)
{
    SetElements(n, [e](int i) -> const QPainterPath::Element& { return e[i]; });
}

template <class At>
void CBezierCurve::SetElements(int n, const At& e)
{
    m_vecNodes.clear();
    // One node per line and per cubic (three elements): sized once.
    size_t nodes = 0;
    // The two data elements that follow a CurveToElement are not counted. Lines of no length are
    // counted but make no record, so this is an upper bound.
    for (int i = 0; i < n; ++i)
        nodes += e(i).type == QPainterPath::LineToElement || e(i).type == QPainterPath::CurveToElement;
    m_vecNodes.reserve(nodes);
    QPointF cur, start;
    int figures = 0;
    bool closed = false;
    for (int i = 0; i < n; ++i) {
        switch (e(i).type) {
            case QPainterPath::MoveToElement:
                cur = start = e(i);
                ++figures;
                break;
            case QPainterPath::LineToElement:
                // Records are made in place: a copy is an out-of-line call per segment.
                if (QPointF(e(i)) != cur)
                    SetLine(m_vecNodes.emplace_back(), cur, e(i));
                cur = e(i);
                break;
            default:
                // A cubic takes three elements: two controls and the end. One cut short at the end
                // of the list is dropped rather than read past n.
                if (i + 2 < n) {
                    BEZIER_4POINTF& s = m_vecNodes.emplace_back();
                    s.p1 = T(cur);
                    s.p2 = T(e(i));
                    s.p3 = T(e(i + 1));
                    cur = e(i + 2);
                    s.p4 = T(cur);
                    i += 2;
                }
                break;
        }
    }
    // Only a single figure of at least two records whose ends meet counts as closed. A square
    // drawn with four lines gives four records and is closed; a path with two figures stays open
    // even if each one returns to its start.
    closed = figures == 1 && !m_vecNodes.empty() && Same(m_vecNodes.front().p1, m_vecNodes.back().p4) &&
             m_vecNodes.size() > 1;
    m_bClosed = closed ? 1 : 0;
}

QPainterPath CBezierCurve::GetPath() const
{
    QPainterPath p;
    AddPathSegments(p, 0, GetPathSegments());
    return p;
}

// Closing counts as one segment of its own: four records give 4 when open and 5 when closed.
size_t CBezierCurve::GetPathSegments() const
{
    return m_vecNodes.size() + (m_bClosed && !m_vecNodes.empty() ? 1 : 0);
}

// Appends the segments from up to, but not including, to, so a long curve can be added in pieces.
void CBezierCurve::AddPathSegments(QPainterPath& p, size_t from, size_t to) const
{
    const size_t n = m_vecNodes.size();
    to = std::min(to, GetPathSegments());
    for (size_t i = from; i < std::min(to, n); ++i) {
        const BEZIER_4POINTF& s = m_vecNodes[i];
        // A new figure starts only at the first record or where there is a gap to the record
        // before. A piece that begins inside a figure adds no moveTo, so p must already stand at
        // the end of the previous record.
        if (i == 0 || !Same(m_vecNodes[i - 1].p4, s.p1))
            p.moveTo(Q(s.p1));
        if (s.LineType == 1)
            p.lineTo(Q(s.p4));
        else
            p.cubicTo(Q(s.p2), Q(s.p3), Q(s.p4));
    }
    // Segment n is the closing one. With four records the range 0 to 5 closes the figure, while 0
    // to 4 stops here.
    if (to <= n || from > n)
        return;
    if (from == 0) {
        p.closeSubpath();
        return;
    }
    // The figure may have begun in an earlier piece: a line to its start
    // closes it alike.
    size_t start = n - 1;
    while (start > 0 && Same(m_vecNodes[start - 1].p4, m_vecNodes[start].p1))
        --start;
    p.lineTo(Q(m_vecNodes[start].p1));
}

void CBezierCurve::TransformBy(const QTransform& t)
{
    // Visit calls the lambda with one of several map kinds, hence the auto parameter. The clicks
    // move along with the curve so that they still hit the same records; the selection holds point
    // numbers and needs no change.
    CPointMap(t).Visit([this](const auto& map) {
        MapNodes(m_vecNodes, map);
        for (tagPOINTF& c : m_vecClicked)
            map(c);
    });
}

// Gives n + 1 points for n records, at the index that ModifyEditPoint and DeletePoint expect. A
// closed curve lists its start twice, as points 0 and n.
void CBezierCurve::GetEditPoint(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    if (m_vecNodes.empty())
        return;
    pts.push_back(m_vecNodes.front().p1);
    for (const BEZIER_4POINTF& s : m_vecNodes)
        pts.push_back(s.p4);
}

bool CBezierCurve::ModifyEditPoint(int index, float dx, float dy)
{
    const int n = NodeCount();
    if (index < 0 || index > n || n == 0)
        return false;
    auto shift = [&](tagPOINTF& p) {
        p.x += dx;
        p.y += dy;
    };
    std::vector<int> nodes = {index};
    // On a closed curve points 0 and n are one place, and moving just one of them would tear it
    // open. With four records, index 0 moves p1 and p2 of record 0 and p4 and p3 of record 3.
    if (m_bClosed && (index == 0 || index == n))
        nodes = {0, n};
    for (int k : nodes) {
        // The neighbouring control moves with its node, which keeps the direction in which the
        // curve arrives there and leaves it.
        if (k > 0) {
            shift(m_vecNodes[k - 1].p4);
            shift(m_vecNodes[k - 1].p3);
        }
        if (k < n) {
            shift(m_vecNodes[k].p1);
            shift(m_vecNodes[k].p2);
        }
    }
    return true;
}

void CBezierCurve::AddSegment(const BEZIER_4POINTF& seg)
{
    m_vecNodes.push_back(seg);
}

// Returns the record number plus one, or 0 for no hit, and writes pt only on a hit. Only the first
// click is looked at.
int CBezierCurve::GetEditCurve(const std::vector<tagPOINTF>& clicked, tagPOINTF& pt) const
{
    if (clicked.empty())
        return 0;
    const QPointF c = Q(clicked.front());
    int best = 0;
    // Starting from the tolerance rules out records further away than that. On equal distances the
    // later record wins, as the test below is <=.
    double bestD = SHAPE_HIT_TOLERANCE;
    for (size_t i = 0; i < m_vecNodes.size(); ++i) {
        double d;
        const double t = Nearest(m_vecNodes[i], c, &d);
        if (d <= bestD) {
            bestD = d;
            best = int(i) + 1;
            pt = T(Eval(m_vecNodes[i], t));
        }
    }
    return best;
}

// Here seg counts from 0, unlike the result of GetEditCurve.
bool CBezierCurve::InsertPoint(int seg, const tagPOINTF& pt, int, int)
{
    if (seg < 0 || seg >= NodeCount())
        return false;
    const double t = Nearest(m_vecNodes[seg], Q(pt), nullptr);
    // A split at either end would leave a record of almost no length, so the call is refused and
    // nothing changes.
    if (t <= 1e-6 || t >= 1 - 1e-6)
        return false;
    BEZIER_4POINTF a, b;
    Split(m_vecNodes[seg], t, a, b);
    m_vecNodes[seg] = a;
    m_vecNodes.insert(m_vecNodes.begin() + seg + 1, b);
    return true;
}

bool CBezierCurve::DeletePoint(std::vector<int> nodes)
{
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    bool changed = false;
    // Goes from the highest number down, so that erasing a record does not shift the points still
    // to be deleted. The count is read again each time, and the last remaining record is never
    // removed.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const int k = *it, n = NodeCount();
        if (n <= 1 || k < 0 || k > n)
            continue;
        if (k == 0 || k == n) {
            // With four records, deleting point 0 makes the last record run from point 3 to point
            // 1. Its new end is the p1 of the new first record, so the curve stays closed.
            if (m_bClosed) {
                // The start of a closed curve: the last and first records merge.
                BEZIER_4POINTF& last = m_vecNodes.back();
                const BEZIER_4POINTF first = m_vecNodes.front();
                last.p3 = first.p3;
                last.p4 = first.p4;
                last.LineType = (last.LineType == 1 && first.LineType == 1) ? 1 : 0;
                m_vecNodes.erase(m_vecNodes.begin());
            } else if (k == 0) {
                m_vecNodes.erase(m_vecNodes.begin());
            } else {
                m_vecNodes.pop_back();
            }
        } else {
            BEZIER_4POINTF& a = m_vecNodes[k - 1];
            const BEZIER_4POINTF& b = m_vecNodes[k];
            // The merged record keeps the control at its start from a and the control at its end
            // from b, so the outer directions survive. It stays straight only if both were.
            a.p3 = b.p3;
            a.p4 = b.p4;
            a.LineType = (a.LineType == 1 && b.LineType == 1) ? 1 : 0;
            // The controls left over from two lines are not at the thirds of the joined one, so
            // they are placed anew as in SetLine.
            if (a.LineType == 1) {
                a.p2 = T(Q(a.p1) + (Q(a.p4) - Q(a.p1)) / 3);
                a.p3 = T(Q(a.p1) + (Q(a.p4) - Q(a.p1)) * 2 / 3);
            }
            m_vecNodes.erase(m_vecNodes.begin() + k);
        }
        changed = true;
    }
    return changed;
}

// Leaves this curve unchanged and returns a new shape that the caller must take over; it is empty
// when no inner point is selected.
CCombineShape* CBezierCurve::SeparateEditPoint() const
{
    auto* out = new CCombineShape();
    out->SetPen(m_nPen);
    const int n = NodeCount();
    std::vector<int> cuts;
    for (int k : m_vecSelected)
        if (k > 0 && k < n)
            cuts.push_back(k);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    if (cuts.empty())
        return out;
    // A closed curve opens at its first cut and runs round to it.
    std::vector<BEZIER_4POINTF> order = m_vecNodes;
    if (m_bClosed) {
        // Closed, four records, cuts at 1 and 3: the order becomes 1, 2, 3, 0 and the cuts become
        // 0 and 2. The pieces are then records 1 and 2, and records 3 and 0.
        std::rotate(order.begin(), order.begin() + cuts.front(), order.end());
        const int first = cuts.front();
        for (int& c : cuts)
            c = (c - first + n) % n;
    }
    cuts.push_back(n);
    int from = 0;
    for (int c : cuts) {
        // After the rotation the first cut is 0, which would give an empty piece.
        if (c <= from)
            continue;
        auto* piece = new CBezierCurve();
        piece->SetPen(m_nPen);
        piece->m_vecNodes.assign(order.begin() + from, order.begin() + c);
        out->AddChild(piece);
        from = c;
    }
    return out;
}

// Closes the curve by moving both ends to their midpoint, where ClosePloyLine would leave them and
// bridge the gap with a line. Ends at 0 and 10 meet at 5.
bool CBezierCurve::MergerEditPoint()
{
    if (m_vecNodes.empty() || m_bClosed)
        return false;
    BEZIER_4POINTF& first = m_vecNodes.front();
    BEZIER_4POINTF& last = m_vecNodes.back();
    const QPointF m = (Q(first.p1) + Q(last.p4)) / 2;
    // Both shifts are worked out before either end is overwritten; first and last may be the same
    // record. Each control then moves by the shift of its own end.
    const QPointF d1 = m - Q(first.p1), d2 = m - Q(last.p4);
    first.p1 = T(m);
    first.p2 = T(Q(first.p2) + d1);
    last.p4 = T(m);
    last.p3 = T(Q(last.p3) + d2);
    m_bClosed = 1;
    return true;
}

// Gives record numbers from 0, without repeats, in the order of the clicks that first hit them.
std::vector<int> CBezierCurve::SegmentsUnderClicks() const
{
    std::vector<int> segs;
    for (const tagPOINTF& c : m_vecClicked) {
        tagPOINTF pt;
        const int s = GetEditCurve({c}, pt);
        if (s > 0 && std::find(segs.begin(), segs.end(), s - 1) == segs.end())
            segs.push_back(s - 1);
    }
    return segs;
}

bool CBezierCurve::ModifyToLine(bool bClicked)
{
    bool changed = false;
    // Without bClicked the list is empty and nothing changes. The whole record is replaced, so
    // SmoothType and the further points of the old one are not kept.
    for (int s : bClicked ? SegmentsUnderClicks() : std::vector<int>{}) {
        m_vecNodes[s] = Line(Q(m_vecNodes[s].p1), Q(m_vecNodes[s].p4));
        changed = true;
    }
    return changed;
}

// A circular arc from p1 through the clicked place to p4, as one cubic.
bool CBezierCurve::ModifyToArc(bool bClicked)
{
    bool changed = false;
    for (const tagPOINTF& c : bClicked ? m_vecClicked.Items() : std::vector<tagPOINTF>{}) {
        tagPOINTF on;
        const int s1 = GetEditCurve({c}, on);
        if (s1 <= 0)
            continue;
        BEZIER_4POINTF& s = m_vecNodes[s1 - 1];
        // The arc goes through the click itself, not through the nearest place on the old record
        // that was written to on.
        const QPointF a = Q(s.p1), b = Q(s.p4), m = Q(c);
        // Circumcentre of a, m, b.
        const double d = 2 * (a.x() * (m.y() - b.y()) + m.x() * (b.y() - a.y()) + b.x() * (a.y() - m.y()));
        // Here d is close to zero when a, m and b lie on one line or two of them coincide; no
        // circle fits then, and the centre below would divide by it.
        if (std::fabs(d) < 1e-12)
            continue;
        const double a2 = a.x() * a.x() + a.y() * a.y(), m2 = m.x() * m.x() + m.y() * m.y(),
                     b2 = b.x() * b.x() + b.y() * b.y();
        const QPointF o((a2 * (m.y() - b.y()) + m2 * (b.y() - a.y()) + b2 * (a.y() - m.y())) / d,
                        (a2 * (b.x() - m.x()) + m2 * (a.x() - b.x()) + b2 * (m.x() - a.x())) / d);
        const double r = std::hypot(a.x() - o.x(), a.y() - o.y());
        double t0 = std::atan2(a.y() - o.y(), a.x() - o.x()), t1 = std::atan2(b.y() - o.y(), b.x() - o.x()),
               tm = std::atan2(m.y() - o.y(), m.x() - o.x());
        // Sweep the way that passes the clicked place.
        auto norm = [](double v) {
            while (v < 0)
                v += 2 * M_PI;
            while (v >= 2 * M_PI)
                v -= 2 * M_PI;
            return v;
        };
        // First the sweep with rising angle from a to b. If the click lies beyond it, the arc must
        // go the other way: with t0 = 0, t1 = 90 and tm = 180 degrees the sweep becomes -270.
        double sweep = norm(t1 - t0);
        if (norm(tm - t0) > sweep)
            sweep -= 2 * M_PI;
        // The usual control length for an arc, as a share of the radius: about 0.552 for a quarter
        // circle. A negative sweep makes k negative, which turns both tangents round. The sweep
        // stays within one full turn, so tan is finite.
        const double k = 4.0 / 3.0 * std::tan(sweep / 4);
        s.p2 = T(a + k * QPointF(-(a.y() - o.y()), a.x() - o.x()));
        s.p3 = T(b - k * QPointF(-(b.y() - o.y()), b.x() - o.x()));
        // Needed because AddPathSegments draws a record with LineType 1 straight and ignores its
        // controls.
        s.LineType = 0;
        s.SetExtra(BEZIER_4POINTF::EXTRA_ARC_START, s.p1);
        s.SetExtra(BEZIER_4POINTF::EXTRA_ARC_END, s.p4);
        s.SetExtra(BEZIER_4POINTF::EXTRA_ARC_CENTER, T(o));
        (void)r;
        changed = true;
    }
    return changed;
}

bool CBezierCurve::ModifyToBezier(bool bClicked)
{
    bool changed = false;
    std::vector<int> segs = SegmentsUnderClicks();
    if (!bClicked) {
        segs.clear();
        for (int i = 0; i < NodeCount(); ++i)
            segs.push_back(i);
    }
    for (int s : segs) {
        // Only the mark changes. A line with its controls at the thirds keeps its shape as a
        // cubic, and the controls can then bend it.
        if (m_vecNodes[s].LineType == 1) {
            m_vecNodes[s].LineType = 0;
            changed = true;
        }
    }
    return changed;
}

// Moves the selected points to the outermost of them: side 0 takes the smallest x, 1 the greatest
// x, 2 the greatest y and 3 the smallest y. Needs two valid points, or there is nothing to align
// to.
bool CBezierCurve::EditPointAligh(int side, bool bControl)
{
    std::vector<tagPOINTF> pts;
    GetEditPoint(pts);
    std::vector<int> sel;
    for (int k : m_vecSelected)
        if (k >= 0 && size_t(k) < pts.size())
            sel.push_back(k);
    if (sel.size() < 2)
        return false;
    float target = side <= 1 ? pts[sel[0]].x : pts[sel[0]].y;
    for (int k : sel) {
        const float v = side <= 1 ? pts[k].x : pts[k].y;
        target = (side == 0 || side == 3) ? std::min(target, v) : std::max(target, v);
    }
    for (int k : sel) {
        const float dx = side <= 1 ? target - pts[k].x : 0, dy = side <= 1 ? 0 : target - pts[k].y;
        if (bControl) {
            ModifyEditPoint(k, dx, dy);
        } else {
            // The node alone; its controls stay.
            if (k > 0) {
                m_vecNodes[k - 1].p4.x += dx;
                m_vecNodes[k - 1].p4.y += dy;
            }
            if (k < NodeCount()) {
                m_vecNodes[k].p1.x += dx;
                m_vecNodes[k].p1.y += dy;
            }
        }
    }
    return true;
}

bool CBezierCurve::ClosePloyLine()
{
    if (m_vecNodes.empty() || m_bClosed)
        return false;
    // Ends that already meet need no closing record; adding one would give a line of no length.
    if (!Same(m_vecNodes.back().p4, m_vecNodes.front().p1))
        m_vecNodes.push_back(Line(Q(m_vecNodes.back().p4), Q(m_vecNodes.front().p1)));
    m_bClosed = 1;
    return true;
}

// Reverses the direction of travel. The order of the records and the points within each must both
// turn, or the ends of neighbours would no longer meet.
bool CBezierCurve::SortPath()
{
    std::reverse(m_vecNodes.begin(), m_vecNodes.end());
    for (BEZIER_4POINTF& s : m_vecNodes) {
        std::swap(s.p1, s.p4);
        std::swap(s.p2, s.p3);
        s.SwapArcEnds();
    }
    const int n = NodeCount();
    // Point k becomes n - k: with four records, point 1 is now point 3, the same place as before.
    for (int& k : m_vecSelected)
        k = n - k;
    return n > 0;
}

// The order and width of the fields must match Read, which has no tags to find its way by.
bool CBezierCurve::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.I32(m_bClosed);
    ar.I32(m_nEditType);
    ar.I32(m_nControlPoint);
    ar.U32(uint32_t(m_vecNodes.size()));
    for (const BEZIER_4POINTF& s : m_vecNodes) {
        for (const tagPOINTF* p : {&s.p1, &s.p2, &s.p3, &s.p4}) {
            ar.NumberF32(p->x);
            ar.NumberF32(p->y);
        }
        for (int i = 0; i < BEZIER_4POINTF::EXTRA_COUNT; ++i) {
            ar.NumberF32(s.Extra(i).x);
            ar.NumberF32(s.Extra(i).y);
        }
        ar.I32(s.LineType);
        ar.I32(s.SmoothType);
    }
    return true;
}

bool CBezierCurve::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_bClosed = ar.I32() ? 1 : 0;
    m_nEditType = ar.I32();
    m_nControlPoint = ar.I32();
    // A record takes 96 bytes: eleven points of two floats and two integers, 88 + 8. The limit is
    // the number of whole records that the remaining bytes can hold, so a damaged count should not
    // ask for a huge list.
    const uint32_t n = ar.Count(uint32_t(ar.Remaining() / 96));
    m_vecNodes.assign(n, BEZIER_4POINTF());
    for (BEZIER_4POINTF& s : m_vecNodes) {
        // Collected here first because SetExtras takes all seven together.
        tagPOINTF extras[BEZIER_4POINTF::EXTRA_COUNT];
        for (tagPOINTF* p : {&s.p1, &s.p2, &s.p3, &s.p4, &extras[0], &extras[1], &extras[2], &extras[3], &extras[4],
                             &extras[5], &extras[6]}) {
            p->x = ar.F32();
            p->y = ar.F32();
            if (!std::isfinite(p->x) || !std::isfinite(p->y))
                ar.FailNumber("a curve point in the file is not a number");
        }
        s.SetExtras(extras);
        s.LineType = ar.I32();
        s.SmoothType = ar.I32();
    }
    return ar.Ok();
}

// Writes just the four curve points of each record, as P1 to P4; LineType, the closed mark and the
// further points are not exported.
bool CBezierCurve::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    std::wstring s = L"<BezierCurve>";
    for (size_t i = 0; i < m_vecNodes.size(); ++i) {
        const BEZIER_4POINTF& b = m_vecNodes[i];
        s += L"<Bezier" + Attr(L"id", double(i)) + L">";
        const tagPOINTF* pts[4] = {&b.p1, &b.p2, &b.p3, &b.p4};
        for (int k = 0; k < 4; ++k)
            s += L"<P" + std::to_wstring(k + 1) + Attr(L"x", pts[k]->x) + Attr(L"y", pts[k]->y) + L"/>";
        s += L"</Bezier>";
    }
    buff->WriteText(s + L"</BezierCurve>");
    return true;
}
