#include "EllipseArc.h"

#include <cmath>

#include "ShapeArchive.h"

CEllipseArc::CEllipseArc(const Gdiplus::RectF& r, double startDeg, double endDeg)
    : m_rx(std::fabs(r.Width) / 2), m_ry(std::fabs(r.Height) / 2), m_dStart(startDeg), m_dEnd(endDeg)
{
    m_xf = QTransform::fromTranslate(r.X + r.Width / 2, r.Y - r.Height / 2);
}

// Angles counter-clockwise with y up; Qt's arcTo measures the same way when
// the y axis points up, as it does in drawing coordinates.
QPainterPath CEllipseArc::LocalPath() const
{
    QPainterPath p;
    const QRectF box(-m_rx, -m_ry, 2 * m_rx, 2 * m_ry);
    double sweep = m_dEnd - m_dStart;
    const bool whole = std::fabs(sweep) < 1e-9 || std::fabs(std::fmod(sweep, 360.0)) < 1e-9;
    if (whole)
        sweep = 360;
    else if (sweep < 0)
        sweep += 360;
    const double a = m_dStart * M_PI / 180;
    p.moveTo(m_rx * std::cos(a), m_ry * std::sin(a));
    p.arcTo(box, -m_dStart, -sweep);
    if (whole)
        p.closeSubpath();
    return p;
}

bool CEllipseArc::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    ar.F64(m_rx);
    ar.F64(m_ry);
    ar.F64(m_dStart);
    ar.F64(m_dEnd);
    return true;
}

bool CEllipseArc::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    m_rx = ar.F64();
    m_ry = ar.F64();
    m_dStart = ar.F64();
    m_dEnd = ar.F64();
    for (double v : {m_rx, m_ry, m_dStart, m_dEnd})
        if (!std::isfinite(v))
            ar.Fail("an ellipse in the file is not a number");
    return ar.Ok();
}
