/*
 * Converts Qt's double geometry to the float point and rectangle types and back, and answers
 * distance, hit and closure questions. The functions share no state. ToPoints turns a polyline,
 * such as one from Flatten, into a point list that MapPoints and MovePoint then change in place.
 */
#include "ShapeGeometry.h"

#include "PointMap.h"
#include "SegmentClip.h"

#include <cmath>

namespace kvtgeo {

QList<QPolygonF> Flatten(const QPainterPath& path, double tol)
{
    // Written as a negation so that NaN also takes the default, which gives s = 0.5 / 0.01 = 50.
    if (!(tol > 0))
        tol = 0.01;
    // Qt flattens curves to half a unit: scale so that half a unit is tol.
    const double s = 0.5 / tol;
    QList<QPolygonF> polys = path.toSubpathPolygons(QTransform::fromScale(s, s));
    for (QPolygonF& poly : polys)
        for (QPointF& p : poly)
            p /= s;
    return polys;
}

Gdiplus::RectF TopBased(const QRectF& r)
{
    // In a y-up box bottom() is the largest y, hence the top edge: y from 10 with height 5 gives Y
    // = 15, and FromTopBased gets 15 - 5 = 10 back.
    return Gdiplus::RectF(float(r.left()), float(r.bottom()), float(r.width()), float(r.height()));
}

QRectF FromTopBased(const Gdiplus::RectF& r)
{
    return QRectF(r.X, r.Y - r.Height, r.Width, r.Height);
}

double SegmentDistance(const QPointF& p, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double len2 = d.x() * d.x() + d.y() * d.y();
    // A segment of no length takes t = 0, which makes the result the distance to a.
    double t = len2 > 0 ? ((p.x() - a.x()) * d.x() + (p.y() - a.y()) * d.y()) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF q = a + t * d;
    return std::hypot(p.x() - q.x(), p.y() - q.y());
}

bool SegmentHitsRect(const QPointF& a, const QPointF& b, const QRectF& r)
{
    double t0, t1;
    return ClipSegmentToBox(a.x(), a.y(), b.x(), b.y(), r.left(), r.top(), r.right(), r.bottom(), t0, t1);
}

bool IsClosed(const QPolygonF& poly)
{
    return poly.size() > 2 && poly.first() == poly.last();
}

std::vector<tagPOINTF> ToPoints(const QPolygonF& poly)
{
    std::vector<tagPOINTF> pts;
    pts.reserve(poly.size());
    for (const QPointF& p : poly)
        pts.push_back(tagPOINTF{float(p.x()), float(p.y())});
    return pts;
}

void MapPoints(std::vector<tagPOINTF>& pts, const QTransform& t)
{
    CPointMap(t).Visit([&pts](const auto& map) {
        for (tagPOINTF& p : pts)
            map(p);
    });
}

bool MovePoint(std::vector<tagPOINTF>& pts, int index, float dx, float dy)
{
    if (index < 0 || size_t(index) >= pts.size())
        return false;
    pts[index].x += dx;
    pts[index].y += dy;
    return true;
}

}  // namespace kvtgeo
