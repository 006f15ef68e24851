/*
 * Models a rectangle as a box from (0, 0) to (m_w, m_h) in its own frame, y up, with m_xf placing
 * it in the drawing and m_nRound holding a percentage for each corner. LocalPath builds the
 * outline in that frame; the eight handle points and the exported arcs are worked out there too
 * and then mapped through m_xf. Corners run counter-clockwise from the bottom left throughout, so
 * index 2 is the top right. Save and Read share one byte layout and must change together.
 */
#include "Rectangle.h"

#include <algorithm>
#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

// The given Y is the top edge with y up, while the frame starts at the bottom left: X 10, Y 50,
// width 30, height 20 puts the origin at (10, 30).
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

// A corner's percentage is taken of half the shorter side: on a 40 by 20 box, 50 gives a radius of
// 5 and 100 gives 10. As the percentages stay within 0 to 100, two arcs on one edge can meet but
// not overlap.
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
    // A square corner needs no arc, as the line before it already ends on the corner.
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

Gdiplus::RectF CRectangle::GetRectangle() const
{
    // Square corners: the outline is the corners' polygon and its box
    // theirs, found without a path (every save and open bounds each shape).
    const bool affine = m_xf.m13() == 0 && m_xf.m23() == 0 && m_xf.m33() == 1;
    // Rounding cuts the corners off, so once the shape is turned their polygon would give too
    // large a box. A perspective term needs a division that the mapping below leaves out.
    if (m_nRound[0] || m_nRound[1] || m_nRound[2] || m_nRound[3] || !affine)
        return CParamShape::GetRectangle();
    // As QTransform maps a path's points, term by term.
    const auto at = [this](double x, double y) {
        return QPointF(m_xf.m11() * x + m_xf.m21() * y + m_xf.dx(), m_xf.m12() * x + m_xf.m22() * y + m_xf.dy());
    };
    const QPointF c[4] = {at(0, 0), at(m_w, 0), at(m_w, m_h), at(0, m_h)};
    double l = c[0].x(), r = l, b = c[0].y(), t = b;
    for (const QPointF& p : c) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
            return CParamShape::GetRectangle();  // as the path takes such a point
        l = std::min(l, p.x());
        r = std::max(r, p.x());
        b = std::min(b, p.y());
        t = std::max(t, p.y());
    }
    // With y up the bottom is the smaller y, so it takes the place of Qt's top.
    return kvtgeo::TopBased(QRectF(QPointF(l, b), QPointF(r, t)));
}

bool CRectangle::Save(CShapeArchiveOut& ar) const
{
    // Width, height and the corner radii: one fixed block in the file.
    static_assert(sizeof m_w + sizeof m_h + sizeof m_nRound == 32);
    SavePlacement(ar);
    ar.Number(m_w);
    ar.Number(m_h);
    char* p = ar.Room(32);
    p = ar.Put(p, m_w);
    p = ar.Put(p, m_h);
    for (int r : m_nRound)
        p = ar.Put(p, int32_t(r));
    return true;
}

// Takes the fields in the order Save puts them: the placement, two doubles, then four 32-bit
// radii. A radius out of range is clamped, but a bad size fails the read.
bool CRectangle::Read(CShapeArchiveIn& ar)
{
    const char* p;
    if (!ReadPlacement(ar) || !(p = ar.Block(32)))
        return false;
    m_w = CShapeArchiveIn::Get<double>(p);
    m_h = CShapeArchiveIn::Get<double>(p);
    for (int& r : m_nRound)
        r = std::clamp(int(CShapeArchiveIn::Get<int32_t>(p)), 0, 100);
    // Tested before the sign, because a NaN is not less than zero and would pass that test.
    if (!std::isfinite(m_w) || !std::isfinite(m_h))
        ar.FailNumber("a rectangle's size in the file is not a number");
    else if (m_w < 0 || m_h < 0)
        ar.Fail("a rectangle in the file has a bad size");
    return ar.Ok();
}

// The four corners come first, then the middles of the bottom, right, top and left edges.
// SetFromPoint8 relies on this order.
void CRectangle::GetPoint8(tagPOINTF pts[8]) const
{
    const QPointF local[8] = {{0, 0},       {m_w, 0},       {m_w, m_h},     {0, m_h},
                              {m_w / 2, 0}, {m_w, m_h / 2}, {m_w / 2, m_h}, {0, m_h / 2}};
    for (int i = 0; i < 8; ++i) {
        const QPointF q = m_xf.map(local[i]);
        pts[i] = tagPOINTF{float(q.x()), float(q.y())};
    }
}

// Reads only points 0, 1 and 3: the origin and the ends of the bottom and left edges. Edge lengths
// become the size, so any scale in the old placement moves into m_w and m_h. A bottom edge of (3,
// 4) gives width 5 and axis (0.6, 0.8). An edge of no length has no direction and takes the plain
// axis, which avoids a division by zero.
void CRectangle::SetFromPoint8(const int perR[4], const tagPOINTF pts[8])
{
    SetRound(perR);
    const QPointF o(pts[0].x, pts[0].y), u = QPointF(pts[1].x, pts[1].y) - o, v = QPointF(pts[3].x, pts[3].y) - o;
    m_w = std::hypot(u.x(), u.y());
    m_h = std::hypot(v.x(), v.y());
    // The frame's unit axes along the bottom and left edges.
    const QPointF ux = m_w > 0 ? u / m_w : QPointF(1, 0), vy = m_h > 0 ? v / m_h : QPointF(0, 1);
    m_xf = QTransform(ux.x(), ux.y(), vy.x(), vy.y(), o.x(), o.y());
}

bool CRectangle::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    std::wstring s = L"<Rectangle" + Attr(L"perR1", m_nRound[0]) + Attr(L"perR2", m_nRound[1]) +
                     Attr(L"perR3", m_nRound[2]) + Attr(L"perR4", m_nRound[3]) + L">";
    // Each rounded corner's points, then the eight points, then the ends of the straight edges.
    const double half = std::min(m_w, m_h) / 2;
    const QPointF corner[4] = {{0, 0}, {m_w, 0}, {m_w, m_h}, {0, m_h}};
    const QPointF inward[4] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
    const double startDeg[4] = {180, 270, 0, 90};
    std::vector<tagPOINTF> line8;
    for (int c = 0; c < 4; ++c) {
        const double r = half * m_nRound[c] / 100.0;
        std::vector<tagPOINTF> arc;
        if (r > 0) {
            // The centre lies one radius in from both edges. Nine points, 11.25 degrees apart,
            // follow the quarter circle counter-clockwise; the bottom-left one runs from 180 to
            // 270 degrees, from the left edge to the bottom. A square corner leaves the list
            // empty.
            const QPointF centre = corner[c] + r * inward[c];
            for (int k = 0; k <= 8; ++k) {
                const double a = (startDeg[c] + 90.0 * k / 8) * M_PI / 180;
                const QPointF q = m_xf.map(centre + r * QPointF(std::cos(a), std::sin(a)));
                arc.push_back(tagPOINTF{float(q.x()), float(q.y())});
            }
        }
        s += Points((L"PointArc" + std::to_wstring(c + 1)).c_str(), arc);
    }
    tagPOINTF p8[8];
    GetPoint8(p8);
    s += Points(L"Point8", std::vector<tagPOINTF>(p8, p8 + 8));
    for (const QPolygonF& poly : GetPath().toSubpathPolygons())
        for (int i = 0; i < poly.size() && line8.size() < 8; ++i)
            line8.push_back(tagPOINTF{float(poly[i].x()), float(poly[i].y())});
    line8.resize(8);
    s += Points(L"PointLine8", line8);
    buff->WriteText(s + L"</Rectangle>");
    return true;
}
