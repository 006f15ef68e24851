/*
 * Places a shape's local outline by its transform m_xf, and saves and reads that transform.
 */
#include "ParamShape.h"

#include "ShapeArchive.h"

// The corners of the local frame as placed.
void CParamShape::GetEditPoint(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    const QRectF b = LocalPath().boundingRect();
    for (const QPointF& c : {b.bottomLeft(), b.bottomRight(), b.topRight(), b.topLeft()}) {
        const QPointF q = m_xf.map(c);
        pts.push_back(tagPOINTF{float(q.x()), float(q.y())});
    }
}

// The base data goes first and the transform second; ReadPlacement depends on the same order.
bool CParamShape::SavePlacement(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.Transform(m_xf);
    return true;
}

bool CParamShape::ReadPlacement(CShapeArchiveIn& ar)
{
    // When the base data fails to read, m_xf keeps its old value.
    if (!ReadBase(ar))
        return false;
    m_xf = ar.Transform();
    return ar.Ok();
}
