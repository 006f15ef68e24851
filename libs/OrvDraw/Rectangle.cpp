#include "Rectangle.h"

#include <algorithm>
#include <cmath>

#include "ShapeArchive.h"

CRectangle::CRectangle(const Gdiplus::RectF& r) : m_w(std::fabs(r.Width)), m_h(std::fabs(r.Height))
{
    m_xf = QTransform::fromTranslate(r.X, r.Y - r.Height);
}

void CRectangle::GetRound(int r[4]) const
{
    std::copy(m_nRound, m_nRound + 4, r);
}

void CRectangle::SetRound(const int r[4])
{
    for (int i = 0; i < 4; ++i)
        m_nRound[i] = std::clamp(r[i], 0, 100);
}

QPainterPath CRectangle::LocalPath() const
{
    QPainterPath p;
    const double half = std::min(m_w, m_h) / 2;
    double rad[4];
    for (int i = 0; i < 4; ++i)
        rad[i] = half * m_nRound[i] / 100.0;
    // Counter-clockwise from the bottom-left corner, y up; Qt's arc angles
    // turn the other way when y points up, hence the negated angles.
    p.moveTo(rad[0], 0);
    p.lineTo(m_w - rad[1], 0);
    if (rad[1] > 0)
        p.arcTo(QRectF(m_w - 2 * rad[1], 0, 2 * rad[1], 2 * rad[1]), -270, -90);
    p.lineTo(m_w, m_h - rad[2]);
    if (rad[2] > 0)
        p.arcTo(QRectF(m_w - 2 * rad[2], m_h - 2 * rad[2], 2 * rad[2], 2 * rad[2]), 0, -90);
    p.lineTo(rad[3], m_h);
    if (rad[3] > 0)
        p.arcTo(QRectF(0, m_h - 2 * rad[3], 2 * rad[3], 2 * rad[3]), -90, -90);
    p.lineTo(0, rad[0]);
    if (rad[0] > 0)
        p.arcTo(QRectF(0, 0, 2 * rad[0], 2 * rad[0]), -180, -90);
    p.closeSubpath();
    return p;
}

bool CRectangle::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    ar.F64(m_w);
    ar.F64(m_h);
    for (int r : m_nRound)
        ar.I32(r);
    return true;
}

bool CRectangle::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    m_w = ar.F64();
    m_h = ar.F64();
    for (int& r : m_nRound)
        r = std::clamp(int(ar.I32()), 0, 100);
    if (!std::isfinite(m_w) || !std::isfinite(m_h) || m_w < 0 || m_h < 0)
        ar.Fail("a rectangle in the file has a bad size");
    return ar.Ok();
}
