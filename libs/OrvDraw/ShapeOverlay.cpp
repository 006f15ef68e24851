/*
 * Combines the areas of shapes, or outlines a shape at a distance, with the Clipper library, and
 * returns the result as a new group of polylines. Both entry points flatten the outlines, scale
 * them to Clipper's integers, run the operation and let ToGroup scale back. The result takes the
 * pen of the target or of the offset shape. Null means a refused input or an empty result.
 */
#include "ShapeOverlay.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <exception>
#include <memory>

#include <QLineF>

#include "GroupShape.h"
#include "PolyLine.h"
#include "ShapeGeometry.h"

using namespace ClipperLib;

namespace {
// One integer step is 0.00001 mm; the largest coordinate becomes 1e9 * 1e5 = 1e14, which fits a
// 64-bit integer.
constexpr double kOverlayScale = 1e5;
constexpr double kOverlayMaxCoord = 1e9;  // millimetres; Clipper refuses far larger integers

Paths ShapeArea(const CBaseShape* s)
{
    Paths out;
    for (const QPolygonF& poly : kvtgeo::Flatten(s->GetPath(), 0.01)) {
        if (poly.size() < 3)
            continue;
        Path p;
        bool inRange = true;
        for (const QPointF& q : poly) {
            // The negated test also catches NaN and infinity, before llround would meet them. Only
            // this figure is dropped; OffsetPaths refuses the whole shape instead.
            if (!(std::fabs(q.x()) < kOverlayMaxCoord && std::fabs(q.y()) < kOverlayMaxCoord)) {
                inRange = false;
                break;
            }
            p.emplace_back(cInt(std::llround(q.x() * kOverlayScale)), cInt(std::llround(q.y() * kOverlayScale)));
        }
        if (inRange)
            out.push_back(std::move(p));
    }
    return out;
}

CGroupShape* ToGroup(const Paths& paths, unsigned char pen)
{
    if (paths.empty())
        return nullptr;
    auto g = std::make_unique<CGroupShape>();
    g->SetPen(pen);
    for (const Path& p : paths) {
        if (p.size() < 3)
            continue;
        std::vector<tagPOINTF> pts;
        for (const IntPoint& q : p)
            pts.push_back(tagPOINTF{float(double(q.X) / kOverlayScale), float(double(q.Y) / kOverlayScale)});
        auto* line = new CPolyLine(pts, true);
        line->SetPen(pen);
        g->AddChild(line);
    }
    // The caller owns the released group. If every path had fewer than three points, the empty
    // group is deleted and null returned.
    return g->GetChildCount() ? g.release() : nullptr;
}
CGroupShape* Overlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode);
}  // namespace

CGroupShape* DoExecuteShapeOverlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode)
{
    // The range test matters because Overlay treats every mode but weld and trim as an
    // intersection.
    if (!target || mode < OVERLAY_WELD || mode > OVERLAY_INTERSECT)
        return nullptr;
    try {
        return Overlay(sources, target, mode);
    } catch (const std::exception&) {
        return nullptr;  // Clipper refused the input
    }
}

namespace {
CGroupShape* Overlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode)
{
    Clipper c;
    c.AddPaths(ShapeArea(target), ptSubject, true);
    // The target may be among the sources; trimmed by itself alone it would leave nothing.
    for (const CBaseShape* s : sources)
        if (s && s != target)
            c.AddPaths(ShapeArea(s), ptClip, true);
    const ClipType type = mode == OVERLAY_WELD ? ctUnion : (mode == OVERLAY_TRIM ? ctDifference : ctIntersection);
    Paths result;
    // Under the even-odd rule a figure inside another figure of the target is a hole.
    if (!c.Execute(type, result, pftEvenOdd, pftEvenOdd))
        return nullptr;
    return ToGroup(result, (unsigned char)target->GetPenIndex());
}
}  // namespace

namespace {
// The outline's sub-paths in Clipper units, closed ones apart from open
// ones (a line, an L-shaped polyline): an open path has no inside.
bool OffsetPaths(const CBaseShape* s, Paths& closed, Paths& open)
{
    for (const QPolygonF& poly : kvtgeo::Flatten(s->GetPath(), 0.01)) {
        if (poly.size() < 2)
            continue;
        Path p;
        for (const QPointF& q : poly) {
            if (!(std::fabs(q.x()) < kOverlayMaxCoord && std::fabs(q.y()) < kOverlayMaxCoord))
                return false;
            p.emplace_back(cInt(std::llround(q.x() * kOverlayScale)), cInt(std::llround(q.y() * kOverlayScale)));
        }
        // Ends less than 0.01 apart count as joined, so a gap of 0.005 still makes a closed
        // figure. IsClosed would take it as open.
        const bool isClosed = poly.size() > 2 && QLineF(poly.front(), poly.back()).length() < 0.01;
        (isClosed ? closed : open).push_back(std::move(p));
    }
    return true;
}
}  // namespace

CGroupShape* OffsetShapePath(const CBaseShape* shape, double delta, bool bArcTransition)
{
    if (!shape || !std::isfinite(delta) || std::fabs(delta) > kOverlayMaxCoord)
        return nullptr;
    try {
        Paths closed, open;
        if (!OffsetPaths(shape, closed, open))
            return nullptr;
        const JoinType join = bArcTransition ? jtRound : jtMiter;
        Paths result;
        if (!closed.empty()) {
            ClipperOffset off;
            // The tolerance is in Clipper units: 0.01 * 1e5 = 1000. Clipper's own default of a
            // quarter unit would cut round corners into a great many points.
            off.ArcTolerance = 0.01 * kOverlayScale;
            off.AddPaths(closed, join, etClosedPolygon);
            off.Execute(result, delta * kOverlayScale);
        }
        if (!open.empty()) {
            // An open path is outlined at the distance on both sides, whichever
            // side the click was on; its ends follow the corners.
            ClipperOffset off;
            off.ArcTolerance = 0.01 * kOverlayScale;
            off.AddPaths(open, join, bArcTransition ? etOpenRound : etOpenButt);
            // Execute replaces what its output holds, so a separate list keeps the closed figures'
            // result.
            Paths around;
            // The sign of delta counts for closed figures only; Clipper gives no outline of an
            // open path for a negative distance.
            off.Execute(around, std::fabs(delta) * kOverlayScale);
            result.insert(result.end(), around.begin(), around.end());
        }
        return ToGroup(result, (unsigned char)shape->GetPenIndex());
    } catch (const std::exception&) {
        return nullptr;
    }
}
