#include "PolygonTool.h"

#include "Polygon.h"

namespace {
// Corners of a polygon drawn with the tool.
constexpr int kSides = 6;
}  // namespace

std::unique_ptr<CBaseShape> CPolygonTool::MakeShape() const
{
    const Gdiplus::RectF r = GetBox();
    if (r.Width <= 0 || r.Height <= 0)
        return nullptr;
    return std::make_unique<CPolygon>(r, kSides);
}
