/*
 * Makes an ellipse arc from the dragged box, or nothing if it is flat.
 */
#include "EllipseArcTool.h"

#include "EllipseArc.h"

std::unique_ptr<CBaseShape> CEllipseArcTool::MakeShape() const
{
    const Gdiplus::RectF r = GetBox();
    if (r.Width <= 0 || r.Height <= 0)
        return nullptr;
    return std::make_unique<CEllipseArc>(r);
}
