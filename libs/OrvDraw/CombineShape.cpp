#include "CombineShape.h"

#include "GCodeContext.h"
#include "ShapeXml.h"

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

bool CCombineShape::ExportXmlToBuff(tagXmlBuff* buff) const
{
    if (!buff)
        return false;
    buff->WriteText(L"<Combine>" + kvtxml::Children(GetMembers()) + L"</Combine>");
    return true;
}
