#include "ShapeOverlay.h"

#include <polyclipping/clipper.hpp>

#include <cmath>
#include <exception>
#include <memory>

#include "GroupShape.h"
#include "PolyLine.h"
#include "ShapeGeometry.h"

using namespace ClipperLib;

namespace {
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
    return g->GetChildCount() ? g.release() : nullptr;
}
CGroupShape* Overlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode);
}  // namespace

CGroupShape* DoExecuteShapeOverlay(const std::vector<CBaseShape*>& sources, CBaseShape* target, int mode)
{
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
    for (const CBaseShape* s : sources)
        if (s && s != target)
            c.AddPaths(ShapeArea(s), ptClip, true);
    const ClipType type = mode == OVERLAY_WELD ? ctUnion : (mode == OVERLAY_TRIM ? ctDifference : ctIntersection);
    Paths result;
    if (!c.Execute(type, result, pftEvenOdd, pftEvenOdd))
        return nullptr;
    return ToGroup(result, (unsigned char)target->GetPenIndex());
}
}  // namespace

CGroupShape* OffsetShapePath(const CBaseShape* shape, double delta)
{
    if (!shape || !std::isfinite(delta) || std::fabs(delta) > kOverlayMaxCoord)
        return nullptr;
    try {
        ClipperOffset off;
        off.AddPaths(ShapeArea(shape), jtRound, etClosedPolygon);
        off.ArcTolerance = 0.01 * kOverlayScale;
        Paths result;
        off.Execute(result, delta * kOverlayScale);
        return ToGroup(result, (unsigned char)shape->GetPenIndex());
    } catch (const std::exception&) {
        return nullptr;
    }
}
