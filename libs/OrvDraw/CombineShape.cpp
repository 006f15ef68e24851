#include "CombineShape.h"

QPainterPath CCombineShape::GetPath() const
{
    QPainterPath p = CGroupShape::GetPath();
    p.setFillRule(Qt::OddEvenFill);
    return p;
}

// One outline: inside counts by even-odd over all members, so holes are not hits.
bool CCombineShape::IsMe(const tagPOINTF& pt, double tol) const
{
    return CBaseShape::IsMe(pt, tol);
}
