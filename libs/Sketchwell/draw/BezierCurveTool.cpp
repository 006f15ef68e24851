/*
 * Lays a smooth curve through all the given points, one cubic span between each pair of
 * neighbours, and wraps it in a curve shape.
 */
#include "BezierCurveTool.h"

#include "BezierCurve.h"

QPainterPath CBezierCurveTool::SmoothPath(const std::vector<tagPOINTF>& pts, bool closed)
{
    QPainterPath path;
    const int n = int(pts.size());
    if (n < 2)
        return path;
    // Neighbours beyond the ends wrap round on a closed curve and repeat the end point on an open
    // one: with 4 points, index -1 means 3 or 0.
    auto at = [&](int i) {
        if (closed)
            i = (i % n + n) % n;
        else
            i = std::clamp(i, 0, n - 1);
        return QPointF(pts[size_t(i)].x, pts[size_t(i)].y);
    };
    path.moveTo(at(0));
    const int spans = closed ? n : n - 1;
    for (int i = 0; i < spans; ++i) {
        const QPointF p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        // The handles on both sides of a point follow the line between its neighbours, so the
        // spans join without a corner.
        path.cubicTo(p1 + (p2 - p0) / 6.0, p2 - (p3 - p1) / 6.0, p2);
    }
    if (closed)
        path.closeSubpath();
    return path;
}

std::unique_ptr<CBaseShape> CBezierCurveTool::MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const
{
    if (pts.size() < 2)
        return nullptr;
    return std::make_unique<CBezierCurve>(SmoothPath(pts, closed));
}
