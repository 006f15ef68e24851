/*
 * Makes a circle centred on the drag's start and passing through its end, or nothing for a zero
 * radius.
 */
#include "CircleTool.h"

#include <cmath>

#include "Circle.h"

std::unique_ptr<CBaseShape> CCircleTool::MakeShape() const
{
    const float r = float(std::hypot(m_ptEnd.x - m_ptStart.x, m_ptEnd.y - m_ptStart.y));
    if (r <= 0)
        return nullptr;
    return std::make_unique<CCircle>(m_ptStart.x, m_ptStart.y, r);
}
