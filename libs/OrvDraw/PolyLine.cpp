#include "PolyLine.h"

#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"

CPolyLine::CPolyLine(const std::vector<tagPOINTF>& pts, bool closed) : m_vecPoints(pts), m_bClosed(closed) {}

QPainterPath CPolyLine::GetPath() const
{
    QPainterPath p;
    if (m_vecPoints.empty())
        return p;
    p.moveTo(m_vecPoints[0].x, m_vecPoints[0].y);
    for (size_t i = 1; i < m_vecPoints.size(); ++i)
        p.lineTo(m_vecPoints[i].x, m_vecPoints[i].y);
    if (m_vecPoints.size() == 1)
        p.lineTo(m_vecPoints[0].x, m_vecPoints[0].y);
    if (m_bClosed && m_vecPoints.size() > 2)
        p.closeSubpath();
    return p;
}

void CPolyLine::TransformBy(const QTransform& t)
{
    for (tagPOINTF& p : m_vecPoints) {
        const QPointF q = t.map(QPointF(p.x, p.y));
        p.x = float(q.x());
        p.y = float(q.y());
    }
}

bool CPolyLine::ModifyEditPoint(int index, float dx, float dy)
{
    if (index < 0 || size_t(index) >= m_vecPoints.size())
        return false;
    m_vecPoints[index].x += dx;
    m_vecPoints[index].y += dy;
    return true;
}

CBaseShape* CPolyLine::ToPolyLine(double) const
{
    return m_vecPoints.empty() ? nullptr : Clone();
}

bool CPolyLine::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.U8(m_bClosed ? 1 : 0);
    ar.U32(uint32_t(m_vecPoints.size()));
    for (const tagPOINTF& p : m_vecPoints) {
        ar.F32(p.x);
        ar.F32(p.y);
    }
    return true;
}

bool CPolyLine::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_bClosed = ar.U8() != 0;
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
