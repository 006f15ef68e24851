#include "Points.h"

#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

QPainterPath CPoints::GetPath() const
{
    QPainterPath p;
    for (const tagPOINTF& q : m_vecPoints) {
        p.moveTo(q.x, q.y);
        p.lineTo(q.x, q.y);
    }
    return p;
}

void CPoints::TransformBy(const QTransform& t)
{
    kvtgeo::MapPoints(m_vecPoints, t);
}

Gdiplus::RectF CPoints::GetRectangle() const
{
    if (m_vecPoints.empty())
        return Gdiplus::RectF();
    float l = m_vecPoints[0].x, r = l, b = m_vecPoints[0].y, t = b;
    for (const tagPOINTF& p : m_vecPoints) {
        l = std::min(l, p.x);
        r = std::max(r, p.x);
        b = std::min(b, p.y);
        t = std::max(t, p.y);
    }
    return Gdiplus::RectF(l, t, r - l, t - b);
}

void CPoints::GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double) const
{
    out.clear();
    for (const tagPOINTF& p : m_vecPoints)
        out.push_back({p});
}

bool CPoints::IsMe(const tagPOINTF& pt, double tol) const
{
    for (const tagPOINTF& p : m_vecPoints)
        if (std::hypot(double(p.x) - pt.x, double(p.y) - pt.y) <= tol)
            return true;
    return false;
}

bool CPoints::ModifyEditPoint(int index, float dx, float dy)
{
    return kvtgeo::MovePoint(m_vecPoints, index, dx, dy);
}

bool CPoints::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.Points(m_vecPoints);
    return true;
}

bool CPoints::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    return ar.Points(m_vecPoints);
}

// One "Point" element at the first dot; several dots are listed inside it
// as a polyline lists its vertices, so the set comes back as one shape (a
// reader that knows only "x" and "y" still finds the first dot).
bool CPoints::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff || m_vecPoints.empty())
        return false;
    const tagPOINTF& first = m_vecPoints.front();
    std::wstring s = L"<Point" + kvtxml::Attr(L"x", first.x) + kvtxml::Attr(L"y", first.y);
    if (m_vecPoints.size() == 1)
        s += L"/>";
    else
        s += L">" + kvtxml::Points(L"Point", m_vecPoints) + L"</Point>";
    buff->WriteText(s);
    return true;
}
