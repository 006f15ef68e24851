/*
 * Cuts away the part of a line shape that lies between the crossings on either side of the click.
 * The press picks the shape, flattens it and the other visible shapes to points, and lets TrimAt
 * work out what is left; the host then swaps the shape for those pieces, which are open polylines.
 * Click, crossings and cuts are all held as lengths along the path, so they compare as plain
 * numbers. A press that finds nothing to cut returns FALSE and leaves the drawing as it was.
 */
#include "CutTool.h"

#include <algorithm>
#include <cmath>

#include "PolyLine.h"

namespace {

double Len(const tagPOINTF& a, const tagPOINTF& b)
{
    return std::hypot(double(b.x) - a.x, double(b.y) - a.y);
}

tagPOINTF Lerp(const tagPOINTF& a, const tagPOINTF& b, double t)
{
    return {float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)};
}

// Where segment a0-a1 meets b0-b1, as the part t of the way along a.
bool Meet(const tagPOINTF& a0, const tagPOINTF& a1, const tagPOINTF& b0, const tagPOINTF& b1, double& t)
{
    const double rx = double(a1.x) - a0.x, ry = double(a1.y) - a0.y;
    const double sx = double(b1.x) - b0.x, sy = double(b1.y) - b0.y;
    // The cross product of the directions is near zero for parallel or empty segments, so lines
    // lying on one another do not count as meeting. For (0,0)-(10,0) and (4,-1)-(4,1) it is 20,
    // giving t = 0.4 and u = 0.5.
    const double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-12)
        return false;
    const double qx = double(b0.x) - a0.x, qy = double(b0.y) - a0.y;
    t = (qx * sy - qy * sx) / den;
    const double u = (qx * ry - qy * rx) / den;
    return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

// The points of path between the arc lengths from and to (from < to).
CCutTool::Points Sub(const CCutTool::Points& p, const std::vector<double>& at, double from, double to)
{
    CCutTool::Points out;
    auto point = [&](double s) {
        // Finds the segment holding length s; the clamp keeps the path's two ends inside a real
        // segment. With corners at 0, 4 and 10, s = 6 falls in the second segment, a third of the
        // way along.
        size_t k = size_t(std::upper_bound(at.begin(), at.end(), s) - at.begin());
        k = std::clamp<size_t>(k, 1, p.size() - 1) - 1;
        const double len = at[k + 1] - at[k];
        return Lerp(p[k], p[k + 1], len > 0 ? (s - at[k]) / len : 0);
    };
    out.push_back(point(from));
    // Corners that coincide with a cut are left out, as the cut point itself is added.
    for (size_t i = 0; i < p.size(); ++i)
        if (at[i] > from + 1e-9 && at[i] < to - 1e-9)
            out.push_back(p[i]);
    out.push_back(point(to));
    return out;
}

}  // namespace

bool CCutTool::TrimAt(const Points& path, bool bClosed, const std::vector<Points>& others, const tagPOINTF& click,
                      std::vector<Points>& pieces)
{
    pieces.clear();
    Points p = path;
    // Repeating the first point gives the ring its last side, so that side can be clicked and
    // crossed too.
    if (bClosed && p.size() > 1 && (p.front().x != p.back().x || p.front().y != p.back().y))
        p.push_back(p.front());
    if (p.size() < 2)
        return false;
    std::vector<double> at(p.size(), 0);
    // at[i] is the length from the start to corner i, so it never decreases and can be searched by
    // halves.
    for (size_t i = 1; i < p.size(); ++i)
        at[i] = at[i - 1] + Len(p[i - 1], p[i]);
    const double total = at.back();
    // The click as a length along the path: its nearest point.
    double sc = 0, best = 1e300;
    std::vector<double> cross;
    for (size_t k = 0; k + 1 < p.size(); ++k) {
        const double len = at[k + 1] - at[k];
        double t = 0;
        if (len > 0) {
            // Projects the click on the segment; the clamp takes the nearer end when the foot
            // falls outside. A segment without length keeps t = 0.
            t = ((double(click.x) - p[k].x) * (double(p[k + 1].x) - p[k].x) +
                 (double(click.y) - p[k].y) * (double(p[k + 1].y) - p[k].y)) /
                (len * len);
            t = std::clamp(t, 0.0, 1.0);
        }
        const double d = Len(Lerp(p[k], p[k + 1], t), click);
        if (d < best) {
            best = d;
            sc = at[k] + t * len;
        }
        for (const Points& o : others)
            for (size_t j = 0; j + 1 < o.size(); ++j)
                if (double u; Meet(p[k], p[k + 1], o[j], o[j + 1], u))
                    cross.push_back(at[k] + u * len);
    }
    std::sort(cross.begin(), cross.end());
    // A crossing at a corner is found on both segments that share it, so near equal lengths are
    // merged; this needs them sorted.
    cross.erase(std::unique(cross.begin(), cross.end(), [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
                cross.end());
    if (bClosed) {
        // The ring's crossing at its start counts once.
        if (cross.size() > 1 && cross.back() > total - 1e-6 && cross.front() < 1e-6)
            cross.pop_back();
        // One crossing does not bound a part of a ring, so two are needed.
        if (cross.size() < 2)
            return false;
        // The cut part runs from a to b around the click, past the ring's start if need be. With
        // length 40 and crossings at 5 and 25, a click at 10 leaves 25 to 40 joined to 0 to 5, and
        // a click at 30 leaves 5 to 25.
        auto after = std::upper_bound(cross.begin(), cross.end(), sc);
        const double b = after == cross.end() ? cross.front() : *after;
        const double a = after == cross.begin() ? cross.back() : *(after - 1);
        // What is left runs from b round to a.
        if (b < a) {
            pieces.push_back(Sub(p, at, b, a));
        } else {
            Points left = Sub(p, at, b, total);
            const Points head = Sub(p, at, 0, a);
            // The head's first point is skipped because the piece so far already ends there.
            left.insert(left.end(), head.begin() + 1, head.end());
            pieces.push_back(std::move(left));
        }
        return true;
    }
    // An open path's own ends are no crossings.
    std::erase_if(cross, [&](double s) { return s < 1e-6 || s > total - 1e-6; });
    if (cross.empty())
        return false;
    // With no crossing on one side of the click, that end goes altogether: on a length of 20
    // crossed at 8, a click at 3 leaves only 8 to 20.
    auto after = std::upper_bound(cross.begin(), cross.end(), sc);
    if (after != cross.begin())
        pieces.push_back(Sub(p, at, 0, *(after - 1)));
    if (after != cross.end())
        pieces.push_back(Sub(p, at, *after, total));
    return true;
}

BOOL CCutTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_pHost)
        return FALSE;
    // Four pixels in drawing units, so the reach looks the same at any zoom.
    const double tol = 4 * m_pHost->GetPixelSize();
    const std::vector<CBaseShape*> shapes = m_pHost->GetDocumentShapes();
    // Of shapes lying on one another the one marked last wins.
    CBaseShape* hit = nullptr;
    for (CBaseShape* s : shapes)
        if (s->IsVisible() && !s->IsLocked() && s->IsMe(d, tol)) {
            const int kind = s->GetShapeKind();
            // This relies on the values of the line kinds lying together between these two.
            if (kind >= CAD_SHAPE_POLYLINE && kind <= CAD_SHAPE_POLYGON)
                hit = s;
        }
    if (!hit)
        return FALSE;
    std::vector<std::vector<tagPOINTF>> own;
    hit->GetFlattenPathPoints(own, std::max(hit->GetSmoothRatio(), 1e-3));
    // TrimAt works on a single path, so a shape that flattens to several or none is left alone.
    if (own.size() != 1)
        return FALSE;
    std::vector<Points> others;
    for (CBaseShape* s : shapes)
        if (s != hit && s->IsVisible()) {
            std::vector<std::vector<tagPOINTF>> lists;
            s->GetFlattenPathPoints(lists, std::max(s->GetSmoothRatio(), 1e-3));
            others.insert(others.end(), lists.begin(), lists.end());
        }
    const Points& path = own.front();
    // The ends are compared with a tolerance because of rounding; TrimAt bridges a gap that small.
    const bool closed = path.size() > 2 && std::fabs(path.front().x - path.back().x) < 1e-5f &&
                        std::fabs(path.front().y - path.back().y) < 1e-5f;
    std::vector<Points> pieces;
    if (!TrimAt(path, closed, others, d, pieces))
        return FALSE;
    std::vector<std::unique_ptr<CBaseShape>> made;
    for (const Points& piece : pieces) {
        auto line = std::make_unique<CPolyLine>(piece, false);
        // The pieces keep the pen of the shape they came from.
        line->SetPen((unsigned char)hit->GetPenIndex());
        made.push_back(std::move(line));
    }
    m_pHost->ReplaceShapeByPieces(hit, std::move(made));
    return TRUE;
}

void CCutTool::OnRButtonDown(UINT, const tagPOINTF&, const POINT&)
{
    if (m_pHost)
        m_pHost->ToolFinished();  // destroys this tool
}

BOOL CCutTool::OnKeyDown(UINT nChar)
{
    if (nChar != VK_ESCAPE || !m_pHost)
        return FALSE;
    m_pHost->ToolFinished();
    return TRUE;
}
