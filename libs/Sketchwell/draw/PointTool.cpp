/*
 * Makes a points shape that holds the one given point.
 */
#include "PointTool.h"

#include "Points.h"

std::unique_ptr<CBaseShape> CPointTool::MakeShape(const tagPOINTF& d) const
{
    return std::make_unique<CPoints>(std::vector<tagPOINTF>{d});
}
