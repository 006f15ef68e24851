/*
 * Treats a group of shapes as one even-odd outline for drawing and hit tests, and keeps track of
 * one active member curve when members leave or the group is copied.
 */
#include "CombineShape.h"

#include "BezierCurve.h"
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

CBaseShape* CCombineShape::DeletSubShape(uint32_t id)
{
    for (size_t i = 0; i < m_vecChildren.size(); ++i) {
        auto* c = dynamic_cast<CBezierCurve*>(m_vecChildren[i].get());
        if (c && c->m_nID == id) {
            // The active curve must stay a member of this shape, so it is forgotten before the
            // child is released.
            if (m_pActiveCurve == c)
                m_pActiveCurve = nullptr;
            return ReleaseChild(c);
        }
    }
    return nullptr;
}

CCombineShape::CCombineShape(const CCombineShape& o) : CGroupShape(o)
{
    // The copy must point at its own child, not at one of o, so the active curve is matched by
    // position.
    for (size_t i = 0; i < o.GetChildCount(); ++i)
        if (o.GetChild(i) == static_cast<CBaseShape*>(o.m_pActiveCurve))
            m_pActiveCurve = dynamic_cast<CBezierCurve*>(GetChild(i));
}
