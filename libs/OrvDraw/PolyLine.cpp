/*
 * Keeps a polyline as a list of points and a closed flag, where the closing edge is implied and
 * not stored as a repeated point. Edits and transforms change the points directly, and the path,
 * bounds, archive and XML are derived from them on demand. Point indices link the editing calls:
 * GetEditLine finds the index at which InsertPoint can add a vertex, and m_vecSelected names the
 * vertices to align or highlight.
 */
#include "PolyLine.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "BezierCurve.h"
#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

CPolyLine::CPolyLine(std::vector<tagPOINTF> pts, bool closed) : m_vecPoints(std::move(pts)), m_bClosed(closed) {}

QPainterPath CPolyLine::GetPath() const
{
    QPainterPath p;
    AddPathSegments(p, 0, GetPathSegments());
    return p;
}

// Counts path steps, not edges: the move to the first point is one, and a closing edge adds one. A
// closed square has 5 steps, an open one 4. Two points get no closing step, as it would only
// retrace their line.
size_t CPolyLine::GetPathSegments() const
{
    const size_t n = m_vecPoints.size();
    return n + (m_bClosed && n > 2 ? 1 : 0);
}

// Adds steps from up to, but not including, to, so a long outline can be built in pieces. A piece
// with from above 0 continues at p's current position, so p must already stand at point from - 1.
void CPolyLine::AddPathSegments(QPainterPath& p, size_t from, size_t to) const
{
    const size_t n = m_vecPoints.size();
    to = std::min(to, GetPathSegments());
    for (size_t i = from; i < to; ++i) {
        const tagPOINTF& pt = m_vecPoints[i < n ? i : 0];
        if (i == 0) {
            p.moveTo(pt.x, pt.y);
            // A lone point gets a line of zero length, since a move by itself draws nothing.
            if (n == 1)
                p.lineTo(pt.x, pt.y);
        } else if (i < n) {
            p.lineTo(pt.x, pt.y);
        } else if (from == 0) {
            p.closeSubpath();
        } else {
            p.lineTo(pt.x, pt.y);  // the figure began in an earlier piece: a line to its start closes it alike
        }
    }
}

Gdiplus::RectF CPolyLine::GetRectangle() const
{
    // The points' box is the outline's, found without a path (every save
    // and open bounds each shape).
    if (m_vecPoints.empty())
        return Gdiplus::RectF();
    float l = m_vecPoints[0].x, r = l, b = m_vecPoints[0].y, t = b;
    for (const tagPOINTF& p : m_vecPoints) {
        // Checked first because std::min and std::max would silently pass over a NaN in a later
        // point.
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return CBaseShape::GetRectangle();  // as the path takes such a point
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        b = std::min(b, p.y);
        t = std::max(t, p.y);
    }
    return kvtgeo::TopBased(QRectF(QPointF(l, b), QPointF(r, t)));
}

void CPolyLine::TransformBy(const QTransform& t)
{
    kvtgeo::MapPoints(m_vecPoints, t);
}

bool CPolyLine::ModifyEditPoint(int index, float dx, float dy)
{
    return kvtgeo::MovePoint(m_vecPoints, index, dx, dy);
}

// The points are already straight pieces, so the tolerance is unused and a clone will do.
CBaseShape* CPolyLine::ToPolyLine(double) const
{
    return m_vecPoints.empty() ? nullptr : Clone();
}

bool CPolyLine::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.U8(m_bClosed ? 1 : 0);
    ar.Points(m_vecPoints);
    return true;
}

bool CPolyLine::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_bClosed = ar.U8() != 0;
    return ar.Points(m_vecPoints);
}

// A closed polyline repeats its first point at the end.
bool CPolyLine::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    std::vector<tagPOINTF> pts = m_vecPoints;
    if (m_bClosed && !pts.empty())
        pts.push_back(pts.front());
    buff->WriteText(L"<PolyLine>" + kvtxml::Points(L"Point", pts) + L"</PolyLine>");
    return true;
}

// Returns the 1-based number of the edge nearest the first clicked point, with the nearest spot on
// it in pt, or 0 with pt untouched. For (0,0), (10,0), (10,10) and a click at (10,4), edge 2 wins
// with t = 0.4; InsertPoint(2, pt) then puts the vertex between the edge's ends.
int CPolyLine::GetEditLine(const std::vector<tagPOINTF>& clicked, tagPOINTF& pt) const
{
    if (clicked.empty() || m_vecPoints.size() < 2)
        return 0;
    const QPointF c(clicked.front().x, clicked.front().y);
    const size_t n = m_vecPoints.size();
    const size_t segs = m_bClosed ? n : n - 1;
    int best = 0;
    double bestD = SHAPE_HIT_TOLERANCE;
    for (size_t s = 1; s <= segs; ++s) {
        const QPointF a(m_vecPoints[s - 1].x, m_vecPoints[s - 1].y), b(m_vecPoints[s % n].x, m_vecPoints[s % n].y);
        const double d = kvtgeo::SegmentDistance(c, a, b);
        // Starting from the tolerance, this also rejects edges too far away. On a tie the later
        // edge wins.
        if (d <= bestD) {
            bestD = d;
            best = int(s);
            const QPointF ab = b - a;
            const double len2 = ab.x() * ab.x() + ab.y() * ab.y();
            // Clamping keeps the spot between the edge's ends, and an edge of zero length uses its
            // start instead of dividing by zero.
            const double t =
                len2 > 0 ? std::clamp(((c.x() - a.x()) * ab.x() + (c.y() - a.y()) * ab.y()) / len2, 0.0, 1.0) : 0;
            pt = tagPOINTF{float(a.x() + t * ab.x()), float(a.y() + t * ab.y())};
        }
    }
    return best;
}

bool CPolyLine::InsertPoint(int s, const tagPOINTF& pt)
{
    // An index equal to the size is allowed and appends, which is what a hit on the closing edge
    // needs.
    if (s < 0 || size_t(s) > m_vecPoints.size())
        return false;
    m_vecPoints.insert(m_vecPoints.begin() + s, pt);
    return true;
}

bool CPolyLine::RemovePoint_Mutli(const int* indices, int count)
{
    if (!indices || count <= 0)
        return false;
    std::vector<int> idx(indices, indices + count);
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    bool changed = false;
    // Erased from the highest index down, so the lower ones still name the same points. Duplicates
    // are gone by now, or a second erase would take a neighbour: {3, 1, 3} removes 3, then 1.
    for (auto it = idx.rbegin(); it != idx.rend(); ++it)
        if (*it >= 0 && size_t(*it) < m_vecPoints.size()) {
            m_vecPoints.erase(m_vecPoints.begin() + *it);
            changed = true;
        }
    return changed;
}

bool CPolyLine::ClosePloyLine()
{
    if (m_vecPoints.size() < 3)
        return false;
    const tagPOINTF &a = m_vecPoints.front(), &b = m_vecPoints.back();
    if (std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f)
        m_vecPoints.pop_back();  // the closing point is implied
    m_bClosed = 1;
    return true;
}

// Joins the two ends at their midpoint: (0,0) and (4,2) meet at (2,1). With bClose the line
// becomes closed with one point fewer; without it the line stays open, and the joined point is
// stored at both ends.
bool CPolyLine::MergerEditPoint(bool bClose, CBaseDoc*)
{
    if (m_vecPoints.size() < 3 || m_bClosed)
        return false;
    tagPOINTF& a = m_vecPoints.front();
    const tagPOINTF b = m_vecPoints.back();
    a = tagPOINTF{(a.x + b.x) / 2, (a.y + b.y) / 2};
    m_vecPoints.pop_back();
    m_bClosed = bClose ? 1 : 0;
    if (!bClose)
        m_vecPoints.push_back(a);
    return true;
}

// Sides 0 and 1 align x to the smallest and largest value, 2 and 3 align y to the largest and
// smallest. Selected y values 5, 9 and 7 all become 9 for side 2. Indices out of range are
// ignored, and at least two must remain.
bool CPolyLine::EditPointAligh(int side)
{
    std::vector<int> sel;
    for (int k : m_vecSelected)
        if (k >= 0 && size_t(k) < m_vecPoints.size())
            sel.push_back(k);
    if (sel.size() < 2 || side < 0 || side > 3)
        return false;
    auto val = [&](int k) { return side <= 1 ? m_vecPoints[k].x : m_vecPoints[k].y; };
    float target = val(sel[0]);
    for (int k : sel)
        target = (side == 0 || side == 3) ? std::min(target, val(k)) : std::max(target, val(k));
    for (int k : sel)
        (side <= 1 ? m_vecPoints[k].x : m_vecPoints[k].y) = target;
    return true;
}

bool CPolyLine::SortPath()
{
    std::reverse(m_vecPoints.begin(), m_vecPoints.end());
    const int n = int(m_vecPoints.size());
    // Keeps the same vertices selected after the reversal: of 5 points, index 1 becomes 3.
    for (int& k : m_vecSelected)
        k = n - 1 - k;
    return n > 1;
}

// Turns each edge, the closing one included, into a cubic with its control points at the thirds,
// so it stays straight and evenly paced: (0,0) to (9,3) gets (3,1) and (6,2). The caller owns the
// result, which is null for fewer than two points.
CBaseShape* CPolyLine::ToBezierEx(int) const
{
    if (m_vecPoints.size() < 2)
        return nullptr;
    auto* c = new CBezierCurve();
    c->SetPen(m_nPen);
    const size_t n = m_vecPoints.size();
    for (size_t i = 1; i <= (m_bClosed ? n : n - 1); ++i) {
        const tagPOINTF a = m_vecPoints[i - 1], b = m_vecPoints[i % n];
        BEZIER_4POINTF s;
        s.p1 = a;
        s.p2 = tagPOINTF{a.x + (b.x - a.x) / 3, a.y + (b.y - a.y) / 3};
        s.p3 = tagPOINTF{a.x + 2 * (b.x - a.x) / 3, a.y + 2 * (b.y - a.y) / 3};
        s.p4 = b;
        s.LineType = 1;
        c->AddSegment(s);
    }
    c->m_bClosed = m_bClosed;
    return c;
}

void CPolyLine::MinusCountNum()
{
    CBaseShape::MinusCountNum(CAD_SHAPE_POLYLINE);
}

void CPolyLine::DrawSelectPoints(Gdiplus::Graphics* g, float size) const
{
    if (!g)
        return;
    Gdiplus::SolidBrush b(Gdiplus::Color(255, 0, 0));
    for (int k : m_vecSelected)
        if (k >= 0 && size_t(k) < m_vecPoints.size())
            g->FillRectangle(&b, m_vecPoints[k].x - size / 2, m_vecPoints[k].y - size / 2, size, size);
}

void CPolyLine::DrawClickPoints(Gdiplus::Graphics* g, float size) const
{
    if (!g)
        return;
    Gdiplus::SolidBrush b(Gdiplus::Color(0, 160, 0));
    // These are positions, not indices into m_vecPoints, so no range check is needed.
    for (const tagPOINTF& p : m_vecClicked)
        g->FillEllipse(&b, p.x - size / 2, p.y - size / 2, size, size);
}
