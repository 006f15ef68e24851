#include "Circle.h"

#include <cmath>

#include "ShapeArchive.h"

// A unit circle at the origin, placed by the map.
CCircle::CCircle(float cx, float cy, float r)
{
    m_xf = QTransform(r, 0, 0, r, cx, cy);
}

QPainterPath CCircle::LocalPath() const
{
    QPainterPath p;
    p.moveTo(1, 0);
    p.arcTo(QRectF(-1, -1, 2, 2), 0, -360);
    p.closeSubpath();
    return p;
}

void CCircle::GetCircleProperty(tagPOINTF& centre, float& radius) const
{
    const QPointF c = m_xf.map(QPointF(0, 0));
    centre = tagPOINTF{float(c.x()), float(c.y())};
    const QPointF a = m_xf.map(QPointF(1, 0)) - c, b = m_xf.map(QPointF(0, 1)) - c;
    radius = float((std::hypot(a.x(), a.y()) + std::hypot(b.x(), b.y())) / 2);
}

void CCircle::SetCircleProperty(const tagPOINTF& centre, float radius)
{
    m_xf = QTransform(radius, 0, 0, radius, centre.x, centre.y);
}

void CCircle::GetSnapPoint(std::vector<tagPOINTF>& pts) const
{
    CParamShape::GetSnapPoint(pts);
    tagPOINTF c;
    float r;
    GetCircleProperty(c, r);
    pts.push_back(c);
}

bool CCircle::Save(CShapeArchiveOut& ar) const
{
    return SavePlacement(ar);
}

bool CCircle::Read(CShapeArchiveIn& ar)
{
    return ReadPlacement(ar);
}
