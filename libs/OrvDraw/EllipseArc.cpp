/*
 * Represents an ellipse or an arc of one as two radii, two angles in degrees and a transform that
 * places it. The outline is built around the origin in LocalPath, while GetPoint13 maps the full
 * ellipse through the transform as four cubic curves. SetFromPoint13 goes the other way, moving
 * the radii into the transform, so the radius fields alone do not tell the placed size.
 */
#include "EllipseArc.h"

#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"

CEllipseArc::CEllipseArc(const Gdiplus::RectF& r, double startDeg, double endDeg)
    : m_rx(std::fabs(r.Width) / 2), m_ry(std::fabs(r.Height) / 2), m_dStart(startDeg), m_dEnd(endDeg)
{
    // Y is the top edge with y pointing up, so the centre lies half a height below it: X 10, Y 20,
    // width 8 and height 6 give centre (14, 17) and radii 4 and 3.
    m_xf = QTransform::fromTranslate(r.X + r.Width / 2, r.Y - r.Height / 2);
}

// Angles counter-clockwise with y up; Qt's arcTo measures the same way when
// the y axis points up, as it does in drawing coordinates.
QPainterPath CEllipseArc::LocalPath() const
{
    QPainterPath p;
    const QRectF box(-m_rx, -m_ry, 2 * m_rx, 2 * m_ry);
    double sweep = m_dEnd - m_dStart;
    // Equal angles, or angles whole turns apart, mean the full ellipse. Otherwise a negative sweep
    // is carried past 360: from 350 to 10 gives -340, then 20.
    const bool whole = std::fabs(sweep) < 1e-9 || std::fabs(std::fmod(sweep, 360.0)) < 1e-9;
    if (whole)
        sweep = 360;
    else if (sweep < 0)
        sweep += 360;
    const double a = m_dStart * M_PI / 180;
    p.moveTo(m_rx * std::cos(a), m_ry * std::sin(a));
    // In the box's own coordinates arcTo places an angle at minus its sine, so both angles are
    // negated. A start of 90 then meets the moveTo point (0, ry); otherwise arcTo would first draw
    // a line to the arc's start.
    p.arcTo(box, -m_dStart, -sweep);
    if (whole)
        p.closeSubpath();
    return p;
}

bool CEllipseArc::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    for (double v : {m_rx, m_ry, m_dStart, m_dEnd})
        ar.NumberF64(v);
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
    // FailNumber marks a fault that ReadRecords can pass over, leaving out this one shape when its
    // caller accepts a left-out count.
    for (double v : {m_rx, m_ry, m_dStart, m_dEnd})
        if (!std::isfinite(v))
            ar.FailNumber("an ellipse in the file is not a number");
    return ar.Ok();
}

void CEllipseArc::GetPoint13(tagPOINTF pts[13]) const
{
    // Quarter arcs as cubics: control points at k = 0.5523 of the radius.
    const double k = 0.5522847498;
    // Points 0, 3, 6, 9 and 12 lie on the ellipse, the last repeating the first, and the others
    // are control points. The start and end angles play no part.
    const QPointF local[13] = {{m_rx, 0},          {m_rx, k * m_ry},  {k * m_rx, m_ry},  {0, m_ry},
                               {-k * m_rx, m_ry},  {-m_rx, k * m_ry}, {-m_rx, 0},        {-m_rx, -k * m_ry},
                               {-k * m_rx, -m_ry}, {0, -m_ry},        {k * m_rx, -m_ry}, {m_rx, -k * m_ry},
                               {m_rx, 0}};
    for (int i = 0; i < 13; ++i) {
        const QPointF q = m_xf.map(local[i]);
        pts[i] = tagPOINTF{float(q.x()), float(q.y())};
    }
}

void CEllipseArc::SetFromPoint13(const tagPOINTF pts[13], double start, double end)
{
    // Three points suffice: 0 and 6 are opposite ends of one axis, with the centre midway, and 3
    // ends the other. For (14, 17), (10, 20) and (6, 17), the centre is (10, 17) and the half axes
    // are (4, 0) and (0, 3).
    const QPointF p0(pts[0].x, pts[0].y), p3(pts[3].x, pts[3].y), p6(pts[6].x, pts[6].y);
    const QPointF c = (p0 + p6) / 2, a = p0 - c, b = p3 - c;
    // A unit frame: the axes carry the radii.
    m_rx = m_ry = 1;
    m_xf = QTransform(a.x(), a.y(), b.x(), b.y(), c.x(), c.y());
    m_dStart = start;
    m_dEnd = end;
}

bool CEllipseArc::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    tagPOINTF p13[13];
    GetPoint13(p13);
    std::vector<tagPOINTF> flat;
    // Points of all subpaths run together into one list, with nothing marking where one ends.
    for (const QPolygonF& poly : GetPath().toSubpathPolygons())
        for (const QPointF& q : poly)
            flat.push_back(tagPOINTF{float(q.x()), float(q.y())});
    buff->WriteText(L"<EllipseArc" + Attr(L"startDeg", m_dStart) + Attr(L"endDeg", m_dEnd) + L">" +
                    Points(L"Point", flat) + Points(L"Point13", std::vector<tagPOINTF>(p13, p13 + 13)) +
                    L"</EllipseArc>");
    return true;
}
