#include "BezierCurve.h"

#include "ShapeArchive.h"

// Every element is a node: end points and Bezier control points alike.
void CBezierCurve::GetEditPoint(std::vector<tagPOINTF>& pts) const
{
    pts.clear();
    for (int i = 0; i < m_path.elementCount(); ++i) {
        const auto e = m_path.elementAt(i);
        pts.push_back(tagPOINTF{float(e.x), float(e.y)});
    }
}

bool CBezierCurve::ModifyEditPoint(int index, float dx, float dy)
{
    if (index < 0 || index >= m_path.elementCount())
        return false;
    const auto e = m_path.elementAt(index);
    m_path.setElementPositionAt(index, e.x + dx, e.y + dy);
    return true;
}

bool CBezierCurve::Save(CShapeArchiveOut& ar) const
{
    SaveBase(ar);
    ar.Path(m_path);
    return true;
}

bool CBezierCurve::Read(CShapeArchiveIn& ar)
{
    if (!ReadBase(ar))
        return false;
    m_path = ar.Path();
    return ar.Ok();
}
