/*
 * Fills the area enclosed by a group's members with hatch lines and hands outline and hatch on for
 * drawing, marking, export and storage. The path is flattened to polygons, and for each enabled
 * set these are turned until the hatch runs along x, clipped against scan lines in integer
 * coordinates, sorted and turned back. The resulting lines are kept in m_vecHatch, which the
 * output methods read without recomputing. Changed settings or members therefore show only after
 * DoFill has run again. Archives hold the settings and members but not the lines, which are
 * rebuilt on reading within the archive's line budget.
 */
#include "FilledShape.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

#include "GCodeContext.h"
#include "OrvDrawParam.h"
#include "PolyLine.h"
#include "ShapeArchive.h"
#include "ShapeGeometry.h"
#include "ShapeXml.h"

using namespace ClipperLib;

namespace {
constexpr double kScale = 1e5;             // Clipper works in 10 nm integers
constexpr size_t kMaxHatchLines = 200000;  // beyond this the spacing is nonsense
// With the scale above this allows integers up to 1e14, which a 64-bit coordinate holds with room
// to spare.
constexpr double kMaxCoord = 1e9;          // millimetres; Clipper refuses far larger integers

Paths ToClipper(const QList<QPolygonF>& polys, const QTransform& t)
{
    Paths out;
    for (const QPolygonF& poly : polys) {
        if (poly.size() < 3)
            continue;
        Path p;
        p.reserve(poly.size());
        bool inRange = true;
        for (const QPointF& q : poly) {
            const QPointF m = t.map(q);
            // Written as a negated "less than" so that NaN fails it as well. One bad point drops
            // the whole polygon, since leaving out the point alone would change the figure.
            if (!(std::fabs(m.x()) < kMaxCoord && std::fabs(m.y()) < kMaxCoord)) {
                inRange = false;  // a figure out of any sensible range is left out
                break;
            }
            p.emplace_back(cInt(std::llround(m.x() * kScale)), cInt(std::llround(m.y() * kScale)));
        }
        if (inRange)
            out.push_back(std::move(p));
    }
    return out;
}

// A hatch piece by where it starts, for putting tens of thousands of them
// in scan order without moving the paths.
struct ScanKey {
    cInt y, x;
    // Points into the PolyTree, so the tree has to outlive the keys.
    const Path* path;
    bool flip;  // runs right to left as Clipper gives it
};

bool ScanLess(const ScanKey& a, const ScanKey& b)
{
    return a.y != b.y ? a.y < b.y : a.x < b.x;
}

// Line by line, left to right. Clipper hands the pieces over a whole line at
// a time, each line in order: the lines are put in order as runs, and only
// when that does not give the whole order is everything sorted.
void SortInScanOrder(std::vector<ScanKey>& keys)
{
    if (std::is_sorted(keys.begin(), keys.end(), ScanLess))
        return;
    // A new run starts wherever a key is less than the one before it. Keys with y 5, 5, 3, 3 give
    // the runs [0,2) and [2,4), which are then swapped to 3, 3, 5, 5.
    std::vector<std::pair<size_t, size_t>> runs;
    size_t start = 0;
    for (size_t i = 1; i <= keys.size(); ++i)
        if (i == keys.size() || ScanLess(keys[i], keys[i - 1])) {
            runs.emplace_back(start, i);
            start = i;
        }
    std::sort(runs.begin(), runs.end(),
              [&](const auto& a, const auto& b) { return ScanLess(keys[a.first], keys[b.first]); });
    // The result is built aside, so keys is still complete if the overlap test below has to fall
    // back to the full sort.
    std::vector<ScanKey> sorted;
    sorted.reserve(keys.size());
    for (const auto& [from, to] : runs) {
        if (!sorted.empty() && ScanLess(keys[from], sorted.back())) {
            std::sort(keys.begin(), keys.end(), ScanLess);  // the runs overlap
            return;
        }
        sorted.insert(sorted.end(), keys.begin() + long(from), keys.begin() + long(to));
    }
    keys.swap(sorted);
}

// False when the set would take out beyond maxLines lines.
bool HatchOneSet(const QList<QPolygonF>& figures, const tagHatchSet& set, double angle, size_t maxLines,
                 std::vector<QPolygonF>& out)
{
    // An unusable spacing or angle skips the set and still returns true, because false is kept for
    // the line limit. The negated test also catches NaN.
    if (!(set.dSpacing > 1e-4) || !std::isfinite(angle))
        return true;
    // Turn the area so that the hatch lines run along x, hatch, turn back.
    QTransform rot;
    // Turning by the negative angle brings lines of that angle onto x: at 90 degrees, the y
    // direction of the drawing becomes the x direction here.
    rot.rotate(-angle);
    Paths area = ToClipper(figures, rot);
    if (area.empty())
        return true;
    if (set.dEdgeOffset > 0) {
        ClipperOffset off;
        off.AddPaths(area, jtMiter, etClosedPolygon);
        Paths inner;
        // A negative delta shrinks the area: an offset of 0.5 mm becomes -50000 units. A narrow
        // figure can vanish altogether, which leaves nothing to hatch.
        off.Execute(inner, -set.dEdgeOffset * kScale);
        area.swap(inner);
        if (area.empty())
            return true;
    }
    IntRect b{area[0][0].X, area[0][0].Y, area[0][0].X, area[0][0].Y};
    for (const Path& p : area)
        for (const IntPoint& q : p) {
            // Top is the smallest y and bottom the largest, so the scan lines below run from top
            // upwards in y.
            b.left = std::min(b.left, q.X);
            b.right = std::max(b.right, q.X);
            b.top = std::min(b.top, q.Y);
            b.bottom = std::max(b.bottom, q.Y);
        }
    const double y0 = double(b.top) / kScale, y1 = double(b.bottom) / kScale;
    const size_t count = size_t((y1 - y0) / set.dSpacing) + 1;
    // The set is skipped without failing the call, unlike the test of maxLines that follows.
    if (count > kMaxHatchLines)
        return true;
    // Asked before building: the scan lines bound the work of the clipping.
    if (count > maxLines - std::min(maxLines, out.size()))
        return false;
    Paths lines;
    lines.reserve(count);
    for (size_t k = 0; k < count; ++k) {
        // Lines sit in the middle of their strips. With a height of 10 and a spacing of 3, count
        // is 4 and y takes 1.5, 4.5 and 7.5; the fourth, 10.5, lies beyond the area and ends the
        // loop.
        const double y = y0 + set.dSpacing * (double(k) + 0.5);
        if (y > y1)
            break;
        const cInt iy = cInt(std::llround(y * kScale));
        // The overhang of 10 units (0.0001 mm) puts both ends outside the area, so each end of a
        // piece comes from a crossing with the outline.
        lines.push_back(Path{IntPoint(b.left - 10, iy), IntPoint(b.right + 10, iy)});
    }
    Clipper c;
    c.AddPaths(lines, ptSubject, false);
    c.AddPaths(area, ptClip, true);
    // Clipper returns open subject paths only through a PolyTree; its plain Paths result does not
    // take them.
    PolyTree tree;
    // Under the even-odd rule a figure inside another one is a hole and stays unhatched.
    c.Execute(ctIntersection, tree, pftEvenOdd, pftEvenOdd);
    // The pieces are read where Clipper left them (open paths are the tree's
    // top level), not copied out first.
    std::vector<ScanKey> order;
    order.reserve(size_t(tree.ChildCount()));
    size_t pieces = 0;
    for (const PolyNode* node : tree.Childs) {
        if (!node->IsOpen())
            continue;
        ++pieces;
        const Path& p = node->Contour;
        if (p.size() < 2)
            continue;
        const bool flip = p.size() == 2 && p[0].X > p[1].X;  // each piece runs left to right
        const IntPoint& first = flip ? p[1] : p[0];
        order.push_back(ScanKey{first.Y, first.X, &p, flip});
    }
    // A second test is needed because holes and notches cut one scan line into several pieces, so
    // there can be more pieces than the lines counted before. The inner min keeps the unsigned
    // subtraction from wrapping when out already holds more than maxLines.
    if (pieces > maxLines - std::min(maxLines, out.size()))
        return false;
    SortInScanOrder(order);
    const QTransform back = rot.inverted();
    out.reserve(out.size() + order.size());
    int row = -1;
    cInt lastY = 0;
    for (const ScanKey& k : order) {
        // Rows are counted by changes of y among the pieces found, so scan lines that hit nothing
        // do not disturb the alternation. The start value of -1 makes the first piece open row 0,
        // which runs left to right.
        if (row < 0 || k.y != lastY) {
            ++row;
            lastY = k.y;
        }
        // Alternating lines run right to left when bidirectional.
        const bool reverse = k.flip != (set.nBidirectional && (row % 2));
        const Path& p = *k.path;
        QPolygonF poly;
        poly.reserve(qsizetype(p.size()));
        auto append = [&](const IntPoint& q) {
            poly.append(back.map(QPointF(double(q.X) / kScale, double(q.Y) / kScale)));
        };
        if (reverse)
            std::for_each(p.rbegin(), p.rend(), append);
        else
            std::for_each(p.begin(), p.end(), append);
        out.push_back(std::move(poly));
    }
    return true;
}
}  // namespace

// All enabled sets add to the same list and share maxLines. False means the limit was exceeded,
// and the list is then empty; true with an empty list means there was nothing to hatch or Clipper
// threw an exception.
bool ComputeHatchLinesWithin(const QPainterPath& area, const FILLED_PARS& par, double tol, size_t maxLines,
                             std::vector<QPolygonF>& out)
{
    out.clear();
    QList<QPolygonF> figures;
    for (QPolygonF poly : kvtgeo::Flatten(area, tol)) {
        if (poly.size() >= 3)
            figures.push_back(poly);
    }
    try {
        for (const tagHatchSet& set : par.sets)
            if (set.bEnable && !HatchOneSet(figures, set, set.dAngle, maxLines, out)) {
                out.clear();
                return false;
            }
    } catch (const std::exception&) {
        out.clear();  // Clipper refused the input: no hatch rather than a crash
    }
    return true;
}

std::vector<QPolygonF> ComputeHatchLines(const QPainterPath& area, const FILLED_PARS& par, double tol)
{
    std::vector<QPolygonF> out;
    ComputeHatchLinesWithin(area, par, tol, SIZE_MAX, out);
    return out;
}

QPainterPath CFilledShape::GetPath() const
{
    QPainterPath p = CGroupShape::GetPath();
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// The finished lines are moved along with the members instead of being recomputed. After scaling,
// their distance therefore differs from the spacing in m_par until the next DoFill.
void CFilledShape::TransformBy(const QTransform& t)
{
    CGroupShape::TransformBy(t);
    for (QPolygonF& poly : m_vecHatch)
        poly = t.map(poly);
}

bool CFilledShape::FillShape(const FILLED_PARS& par)
{
    m_par = par;
    return DoFill(0);
}

// A nonzero bStep first advances the angle of each enabled set that has stepping on, unless the
// angle is locked. From 350 with a step of 20 the new angle is 10. The new angle stays in m_par,
// so repeated calls go on turning.
bool CFilledShape::DoFill(int bStep)
{
    if (bStep && !m_nAngleLock)
        for (tagHatchSet& s : m_par.sets)
            if (s.bEnable && s.nAngleStepOption)
                s.dAngle = std::fmod(s.dAngle + s.dAngleStep, 360.0);
    m_vecHatch = ComputeHatchLines(GetPath(), m_par, 0.01);
    return !m_vecHatch.empty();
}

// The order of the result is the order of the work: nOutlineFirst decides whether the outline
// stands before or after the hatch.
void CFilledShape::GetFlattenPathPoints(std::vector<std::vector<tagPOINTF>>& out, double tol) const
{
    out.clear();
    std::vector<std::vector<tagPOINTF>> outline;
    if (m_par.HasOutline())
        CGroupShape::GetFlattenPathPoints(outline, tol);
    if (m_par.HasOutline() && m_par.nOutlineFirst)
        out = outline;
    for (const QPolygonF& poly : m_vecHatch)
        out.push_back(kvtgeo::ToPoints(poly));
    if (m_par.HasOutline() && !m_par.nOutlineFirst)
        out.insert(out.end(), outline.begin(), outline.end());
}

bool CFilledShape::ExportGCodeToBuff(GCodeContext* ctx) const
{
    return CBaseShape::ExportGCodeToBuff(ctx);
}

void CFilledShape::DrawToGraphics(Gdiplus::Graphics* g, const Gdiplus::Color& color, float penWidth) const
{
    if (m_par.HasOutline())
        CGroupShape::DrawToGraphics(g, color, penWidth);
    if (!g || !g->painter())
        return;
    Gdiplus::Pen pen(color, penWidth);
    // Only the end points are drawn, which is enough because each piece is cut from a straight
    // scan line.
    for (const QPolygonF& poly : m_vecHatch)
        if (poly.size() >= 2)
            g->DrawLine(&pen, float(poly.first().x()), float(poly.first().y()), float(poly.last().x()),
                        float(poly.last().y()));
}

// Appends to the list without clearing it, and adds one entry holding all hatch lines, or none
// when there is no hatch.
void CFilledShape::GetFillPath(std::vector<tagPathData>& out) const
{
    tagPathData d;
    d.nPen = m_nPen;
    for (const QPolygonF& poly : m_vecHatch)
        d.vecPolys.push_back(kvtgeo::ToPoints(poly));
    if (!d.vecPolys.empty())
        out.push_back(std::move(d));
}

// Outline and hatch go into separate lists, so nOutlineFirst plays no part here. The result also
// counts entries that were in data before the call.
bool CFilledShape::GetMarkData(tagMarkDataPar& data, void*) const
{
    if (m_par.HasOutline()) {
        tagPathData outline;
        outline.nPen = m_nPen;
        CGroupShape::GetFlattenPathPoints(outline.vecPolys, 0.01);
        if (!outline.vecPolys.empty())
            data.vecFirst.push_back(std::move(outline));
    }
    GetFillPath(data.vecSecond);
    return !data.vecFirst.empty() || !data.vecSecond.empty();
}

// Each outline figure and hatch line becomes a polyline of its own with this shape's pen. The
// result tells whether the group has children at all, including those it had before.
bool CFilledShape::PathToShape(CGroupShape* group) const
{
    if (!group)
        return false;
    std::vector<std::vector<tagPOINTF>> polys;
    GetFlattenPathPoints(polys, 0.01);
    for (const auto& pts : polys) {
        if (pts.size() < 2)
            continue;
        auto* line = new CPolyLine(pts, false);
        line->SetPen(m_nPen);
        group->AddChild(line);
    }
    return group->GetChildCount() > 0;
}

void CFilledShape::SaveParamToCFG() const
{
    COrvDrawParam::Instance().m_fillPar = m_par;
}

// Read takes the parts back in this order: base, settings, angle lock, members.
bool CFilledShape::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    m_par.Write(ar);
    ar.I32(m_nAngleLock);
    return SaveChildren(ar);
}

bool CFilledShape::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar) || !m_par.Read(ar))
        return false;
    m_nAngleLock = ar.I32();
    if (!ReadChildren(ar))
        return false;
    // The hatch is recomputed rather than stored, within what the whole
    // load may still build.
    if (!ComputeHatchLinesWithin(GetPath(), m_par, 0.01, size_t(std::min<uint64_t>(ar.LinesLeft(), SIZE_MAX)),
                                 m_vecHatch)) {
        // Charges one line more than is left, so the overrun is put to the archive itself and not
        // only returned to the caller.
        ar.Charge(ar.LinesLeft() + 1, 0);
        return false;
    }
    return ar.Charge(m_vecHatch.size(), 0);
}

bool CFilledShape::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    using namespace kvtxml;
    std::wstring s = L"<Filled><PARAMS" + AttrText(L"NAME", GetCaption()) + Attr(L"KEEPSEPERATE", m_par.nKeepSeparate) +
                     Attr(L"OUTLINE", m_par.nOutline & 0xFF) + Attr(L"OUTLINEFIRST", m_par.nOutlineFirst) + L">";
    for (int n = 0; n < 3; ++n) {
        // Each byte of the block is written as a decimal number followed by a space, so a PAR
        // element carries 192 numbers, zero padding included.
        unsigned char block[192];
        m_par.ToBlock(n, block);
        std::wstring data;
        for (unsigned char b : block)
            data += std::to_wstring(int(b)) + L" ";
        s += L"<PAR" + std::to_wstring(n) + L" data=\"" + data + L"\"/>";
    }
    buff->WriteText(s + L"</PARAMS>" + Children(GetMembers()) + L"</Filled>");
    return true;
}
