/*
 * Builds regular polygons and stars from a set of parameters rather than stored vertices. An
 * outline passes through three stages: LocalPath computes it from m_par, ModifyTransform applies
 * the recorded steps of m_listModify, and m_xf adds the edits made since. The XML export writes
 * m_xf as a last pair of steps, while the archive keeps placement, parameters and steps apart.
 * Save and Read must handle the fields in the same order.
 */
#include "Polygon.h"

#include <algorithm>
#include <cmath>

#include "GCodeContext.h"
#include "ShapeArchive.h"
#include "ShapeXml.h"

namespace {
// Bounds the vertex loop in LocalPath; a star has two vertices per side.
constexpr int kMaxSides = 1000;
constexpr size_t kMaxModify = 100000;
}  // namespace

// r.Y is the top edge with y pointing up, so the centre lies below it. X 0, Y 20, Width 40, Height
// 20 gives centre (20, 10), radius 20 and rate 0.5, thus a vertical radius of 10. A star ratio
// outside 0 to 1, ends excluded, gives a plain polygon.
CPolygon::CPolygon(const Gdiplus::RectF& r, int sides, double starRatio)
{
    m_par.center0x = r.X + r.Width / 2;
    m_par.center0y = r.Y - r.Height / 2;
    m_par.radius = std::fabs(r.Width) / 2;
    // A zero width would divide by zero; any rate serves then, as the radius is 0 too.
    m_par.radius_rate = r.Width != 0 ? std::fabs(r.Height / r.Width) : 1;
    m_par.radius_rate2 = m_par.radius_rate;
    m_par.radius2 = (starRatio > 0 && starRatio < 1) ? m_par.radius * starRatio : 0;
    m_par.initX = r.X;
    m_par.initY = r.Y;
    m_par.initW = r.Width;
    m_par.initH = r.Height;
    SetSides(sides);
}

void CPolygon::SetSides(int n)
{
    m_par.border = std::clamp(n, 3, kMaxSides);
    m_par.angle_diff = m_par.angle2_diff = 360.0 / m_par.border;
    // Puts each inner star vertex halfway between two outer ones: with 5 sides the step is 72
    // degrees and the offset 36. It is derived from m_par.angle, so a later change of that angle
    // needs this line again.
    m_par.angle2 = m_par.angle + m_par.angle_diff / 2;
}

void CPolygon::SetPolygonPar(const tagPolygonPar& par)
{
    m_par = par;
    // Only the side count is corrected. The angle steps stay as given and must suit it, because
    // LocalPath goes by them and not by 360 / border.
    m_par.border = std::clamp(m_par.border, 3, kMaxSides);
}

QPainterPath CPolygon::LocalPath() const
{
    QPainterPath p;
    const tagPolygonPar& a = m_par;
    const bool star = a.radius2 > 0;
    for (int i = 0; i < a.border; ++i) {
        const double t = (a.angle + i * a.angle_diff) * M_PI / 180;
        const QPointF q(a.center0x + a.radius * std::cos(t), a.center0y + a.radius * a.radius_rate * std::sin(t));
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
        // Inner vertices alternate with the outer ones, so a star with 5 sides has 10 vertices.
        if (star) {
            const double u = (a.angle2 + i * a.angle2_diff) * M_PI / 180;
            p.lineTo(a.center0x + a.radius2 * std::cos(u), a.center0y + a.radius2 * a.radius_rate2 * std::sin(u));
        }
    }
    p.closeSubpath();
    return p;
}

// The steps in order, each about its reference point.
QTransform CPolygon::ModifyTransform() const
{
    QTransform total;
    for (size_t i = 0; i < m_listModify.size(); ++i) {
        const SHAPE_MODIFY& m = m_listModify[i];
        const double rx = m.refPoint.x, ry = m.refPoint.y;
        QTransform t;
        switch (m.cmd) {
            case SHAPE_MODIFY_MOVE:
                t.translate(m.par1, m.par2);
                break;
            // Each call on t acts on a point before the calls above it, so this reads from the
            // bottom: reference to origin, rotate, move back. Rotating (12,0) by 90 degrees about
            // (10,0) goes through (2,0) and (0,2) to (10,2). The other cases with a reference
            // point work alike.
            case SHAPE_MODIFY_ROTATE:
                t.translate(rx, ry);
                t.rotate(m.par1);
                t.translate(-rx, -ry);
                break;
            case SHAPE_MODIFY_ZOOM:
                t.translate(rx, ry);
                t.scale(m.par1, m.par2);
                t.translate(-rx, -ry);
                break;
            case SHAPE_MODIFY_SLOPE:
                t.translate(rx, ry);
                // The parameters are angles in degrees: with par1 at 45, a point 3 above the
                // reference shifts 3 along x.
                t.shear(std::tan(m.par1 * M_PI / 180), std::tan(m.par2 * M_PI / 180));
                t.translate(-rx, -ry);
                break;
            case SHAPE_MODIFY_MIRROR:
                t.translate(rx, ry);
                // par1 is a bit set: 1 negates x, 2 negates y, 3 both.
                t.scale((int(m.par1) & 1) ? -1 : 1, (int(m.par1) & 2) ? -1 : 1);
                t.translate(-rx, -ry);
                break;
            case SHAPE_MODIFY_MATRIX1:
                // A whole map in two steps: m11 m12 (dx dy), then m21 m22.
                if (i + 1 < m_listModify.size() && m_listModify[i + 1].cmd == SHAPE_MODIFY_MATRIX2) {
                    const SHAPE_MODIFY& n = m_listModify[i + 1];
                    t = QTransform(m.par1, m.par2, n.par1, n.par2, rx, ry);
                    // The second half is used up here. A half without its partner, like an unknown
                    // command, leaves t as identity and changes nothing.
                    ++i;
                }
                break;
            default:
                break;
        }
        // In Qt the left factor acts first, so steps take effect in list order; swapping the
        // factors would reverse them.
        total = total * t;
    }
    return total;
}

QPainterPath CPolygon::GetPath() const
{
    return (ModifyTransform() * m_xf).map(LocalPath());
}

bool CPolygon::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    const tagPolygonPar& a = m_par;
    std::wstring s =
        L"<Polygon" + Attr(L"angle", a.angle) + Attr(L"angle2", a.angle2) + Attr(L"angle_diff", a.angle_diff) +
        Attr(L"angle2_diff", a.angle2_diff) + Attr(L"center0x", a.center0x) + Attr(L"center0y", a.center0y) +
        Attr(L"radius", a.radius) + Attr(L"radius2", a.radius2) + Attr(L"radius_rate", a.radius_rate) +
        Attr(L"radius_rate2", a.radius_rate2) + AttrText(L"caption", GetCaption()) + Attr(L"initX", a.initX) +
        Attr(L"initY", a.initY) + Attr(L"initW", a.initW) + Attr(L"initH", a.initH) + Attr(L"border", a.border) + L">";
    // The steps, then the edits since as one map.
    std::vector<SHAPE_MODIFY> steps = m_listModify;
    // Appended last because GetPath applies m_xf after the steps, and as neighbours because
    // ModifyTransform joins only adjacent halves. A move by (5,2) becomes 1 0 with reference
    // (5,2), then 0 1.
    if (!m_xf.isIdentity()) {
        SHAPE_MODIFY m1, m2;
        m1.cmd = SHAPE_MODIFY_MATRIX1;
        m1.par1 = m_xf.m11();
        m1.par2 = m_xf.m12();
        m1.refPoint = tagPOINTF{float(m_xf.dx()), float(m_xf.dy())};
        m2.cmd = SHAPE_MODIFY_MATRIX2;
        m2.par1 = m_xf.m21();
        m2.par2 = m_xf.m22();
        steps.push_back(m1);
        steps.push_back(m2);
    }
    if (!steps.empty()) {
        // nSize counts entries, so a matrix pair counts as two.
        s += L"<Modify" + Attr(L"nSize", double(steps.size())) + L">";
        for (const SHAPE_MODIFY& m : steps)
            s += L"<M" + Attr(L"cmd", m.cmd) + Attr(L"par1", m.par1) + Attr(L"par2", m.par2) +
                 Attr(L"ref_x", m.refPoint.x) + Attr(L"ref_y", m.refPoint.y) + L"/>";
        s += L"</Modify>";
    }
    buff->WriteText(s + L"</Polygon>");
    return true;
}

bool CPolygon::Save(CShapeArchiveOut& ar) const
{
    SavePlacement(ar);
    const tagPolygonPar& a = m_par;
    for (double v :
         {a.angle, a.angle2, a.angle_diff, a.angle2_diff, a.radius, a.radius2, a.radius_rate, a.radius_rate2})
        ar.NumberF64(v);
    for (float v : {a.center0x, a.center0y, a.initX, a.initY, a.initW, a.initH})
        ar.NumberF32(v);
    ar.I32(a.border);
    ar.Count(m_listModify.size(), uint32_t(kMaxModify));
    for (const SHAPE_MODIFY& m : m_listModify) {
        ar.I32(m.cmd);
        for (double v : {m.par1, m.par2, m.par3, m.par4})
            ar.NumberF64(v);
        ar.NumberF32(m.refPoint.x);
        ar.NumberF32(m.refPoint.y);
    }
    return true;
}

// Fields are filled as they are read, so a false return can leave the polygon partly overwritten.
bool CPolygon::Read(CShapeArchiveIn& ar)
{
    if (!ReadPlacement(ar))
        return false;
    tagPolygonPar& a = m_par;
    for (double* v :
         {&a.angle, &a.angle2, &a.angle_diff, &a.angle2_diff, &a.radius, &a.radius2, &a.radius_rate, &a.radius_rate2}) {
        *v = ar.F64();
        if (!std::isfinite(*v))
            ar.FailNumber("a polygon in the file is not a number");
    }
    for (float* v : {&a.center0x, &a.center0y, &a.initX, &a.initY, &a.initW, &a.initH}) {
        *v = ar.F32();
        if (!std::isfinite(*v))
            ar.FailNumber("a polygon in the file is not a number");
    }
    a.border = ar.I32();
    // Refused rather than clamped as in SetSides, since the stored angle steps belong to the
    // stored count.
    if (a.border < 3 || a.border > kMaxSides)
        ar.Fail("a polygon in the file has a bad number of sides");
    const uint32_t n = ar.Count(uint32_t(kMaxModify));
    m_listModify.assign(n, SHAPE_MODIFY());
    for (SHAPE_MODIFY& m : m_listModify) {
        // The command is not checked against the known ones: ModifyTransform passes over a value
        // it does not know.
        m.cmd = ar.I32();
        for (double* v : {&m.par1, &m.par2, &m.par3, &m.par4})
            *v = ar.F64();
        m.refPoint.x = ar.F32();
        m.refPoint.y = ar.F32();
        // One NaN or infinity here would spread through the combined transform to the whole
        // outline.
        for (double v : {m.par1, m.par2, m.par3, m.par4, double(m.refPoint.x), double(m.refPoint.y)})
            if (!std::isfinite(v))
                ar.FailNumber("a polygon's change in the file is not a number");
    }
    return ar.Ok();
}
