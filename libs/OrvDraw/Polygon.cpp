#include "Polygon.h"

#include <cmath>

#include "ShapeArchive.h"

CPolygon::CPolygon(const Gdiplus::RectF& r, int sides, double starRatio)
    : m_rx(std::fabs(r.Width) / 2), m_ry(std::fabs(r.Height) / 2), m_dStar(starRatio)
{
    SetSides(sides);
    m_xf = QTransform::fromTranslate(r.X + r.Width / 2, r.Y - r.Height / 2);
}

// First vertex straight up; a star alternates outer and inner vertices.
QPainterPath CPolygon::LocalPath() const
{
    QPainterPath p;
    const bool star = m_dStar > 0 && m_dStar < 1;
    const int n = star ? 2 * m_nSides : m_nSides;
    for (int i = 0; i < n; ++i) {
        const double a = M_PI / 2 + 2 * M_PI * i / n;
        const double k = (star && (i % 2)) ? m_dStar : 1.0;
        const QPointF q(k * m_rx * std::cos(a), k * m_ry * std::sin(a));
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

bool CPolygon::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    ar.F64(m_rx);
    ar.F64(m_ry);
    ar.I32(m_nSides);
    ar.F64(m_dStar);
    return true;
}

bool CPolygon::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    m_rx = ar.F64();
    m_ry = ar.F64();
    SetSides(ar.I32());
    m_dStar = ar.F64();
    if (!std::isfinite(m_rx) || !std::isfinite(m_ry) || !std::isfinite(m_dStar))
        ar.Fail("a polygon in the file is not a number");
    return ar.Ok();
}
