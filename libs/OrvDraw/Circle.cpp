/*
 * Keeps a circle as a unit circle at the origin plus the map m_xf that places it. The centre is
 * where the map puts (0, 0), and the images of (1, 0) and (0, 1) give the two half-axes. The map
 * may also turn or stretch, so the drawn outline can be an ellipse.
 */
#include "Circle.h"

#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"

// A unit circle at the origin, placed by the map.
CCircle::CCircle(float cx, float cy, float r)
{
    m_xf = QTransform(r, 0, 0, r, cx, cy);
}

QPainterPath CCircle::LocalPath() const
{
    QPainterPath p;
    p.moveTo(1, 0);
    // The arc starts at angle 0, which is the point (1, 0) just moved to, so no joining line is
    // added.
    p.arcTo(QRectF(-1, -1, 2, 2), 0, -360);
    p.closeSubpath();
    return p;
}

bool CCircle::GetCircleProperty(tagPOINTF& centre, float& radius) const
{
    const QPointF c = m_xf.map(QPointF(0, 0));
    centre = tagPOINTF{float(c.x()), float(c.y())};
    const QPointF a = m_xf.map(QPointF(1, 0)) - c, b = m_xf.map(QPointF(0, 1)) - c;
    // A stretched circle has no single radius, so the mean is given: half-axes 3 and 5 report 4.
    radius = float((std::hypot(a.x(), a.y()) + std::hypot(b.x(), b.y())) / 2);
    return true;
}

bool CCircle::SetCircleProperty(const tagPOINTF& centre, float radius)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(radius > 0))
        return false;
    m_xf = QTransform(radius, 0, 0, radius, centre.x, centre.y);
    return true;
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

void CCircle::GetDefiningPoints(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    for (const QPointF& l : {QPointF(0, 0), QPointF(1, 0), QPointF(0, 1)}) {
        const QPointF q = m_xf.map(l);
        pts.push_back(tagPOINTF{float(q.x()), float(q.y())});
    }
}

// Takes the points in the order GetDefiningPoints gives them.
bool CCircle::SetFromPoints(const std::vector<tagPOINTF>& pts)
{
    if (pts.size() < 2)
        return false;
    const QPointF c(pts[0].x, pts[0].y), a = QPointF(pts[1].x, pts[1].y) - c;
    // With two points the second axis is the first turned by a quarter: (3, 0) gives (0, 3), a
    // true circle.
    QPointF b(-a.y(), a.x());
    if (pts.size() >= 3)
        b = QPointF(pts[2].x, pts[2].y) - c;
    m_xf = QTransform(a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
    return true;
}

bool CCircle::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    std::vector<tagPOINTF> pts;
    GetDefiningPoints(pts);
    buff->WriteText(L"<Circle" + kvtxml::Attr(L"startDeg", m_dStartDeg) + kvtxml::Attr(L"endDeg", m_dStartDeg + 360) +
                    L">" + kvtxml::Points(L"Point", pts) + L"</Circle>");
    return true;
}
