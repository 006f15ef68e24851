#include "Points.h"

#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"
#include "ShapeGeometry.h"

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
    for (tagPOINTF& p : m_vecPoints) {
        const QPointF q = t.map(QPointF(p.x, p.y));
        p.x = float(q.x());
        p.y = float(q.y());
    }
}

Gdiplus::RectF CPoints::GetRectangle() const
{
    if (m_vecPoints.empty())
        return Gdiplus::RectF();
    float l = m_vecPoints[0].x, r = l, b = m_vecPoints[0].y, t = b;
    for (const tagPOINTF& p : m_vecPoints) {
        l = std::min(l, p.x); r = std::max(r, p.x);
        b = std::min(b, p.y); t = std::max(t, p.y);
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
    if (index < 0 || size_t(index) >= m_vecPoints.size())
        return false;
    m_vecPoints[index].x += dx;
    m_vecPoints[index].y += dy;
    return true;
}

bool CPoints::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.U32(uint32_t(m_vecPoints.size()));
    for (const tagPOINTF& p : m_vecPoints) {
        ar.F32(p.x);
        ar.F32(p.y);
    }
    return true;
}

bool CPoints::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    const uint32_t n = ar.Count(uint32_t(ar.Remaining() / 8));
    m_vecPoints.resize(n);
    for (tagPOINTF& p : m_vecPoints) {
        p.x = ar.F32();
        p.y = ar.F32();
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            ar.Fail("a point in the file is not a number");
    }
    return ar.Ok();
}

// One "Point" element per dot; several dots make a group.
bool CPoints::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff || m_vecPoints.empty())
        return false;
    std::wstring s;
    for (const tagPOINTF& p : m_vecPoints)
        s += L"<Point" + kvtxml::Attr(L"x", p.x) + kvtxml::Attr(L"y", p.y) + L"/>";
    buff->WriteText(m_vecPoints.size() > 1 ? L"<Group>" + s + L"</Group>" : s);
    return true;
}
