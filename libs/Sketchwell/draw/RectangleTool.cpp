/*
 * Makes a rectangle from the dragged box, or nothing if it is flat.
 */
#include "RectangleTool.h"

#include "Rectangle.h"

std::unique_ptr<CBaseShape> CRectangleTool::MakeShape() const
{
    const Gdiplus::RectF r = GetBox();
    if (r.Width <= 0 || r.Height <= 0)
        return nullptr;
    return std::make_unique<CRectangle>(r);
}
