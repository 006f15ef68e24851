#include "PolyLineTool.h"

#include "PolyLine.h"

std::unique_ptr<CBaseShape> CPolyLineTool::MakeShape(const std::vector<tagPOINTF>& pts, bool closed) const
{
    if (pts.size() < 2)
        return nullptr;
    return std::make_unique<CPolyLine>(pts, closed);
}
