#include "EditTool.h"

#include <cmath>

namespace {
// Grab distance of a node, in pixels.
constexpr double kGrabPixels = 4;
}  // namespace

BOOL CEditTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_pHost)
        return FALSE;
    const double tol = kGrabPixels * m_pHost->GetPixelSize();
    for (CBaseShape* s : m_pHost->GetSelectedShapes()) {
        if (!s || s->IsLocked())
            continue;
        std::vector<tagPOINTF> nodes;
        s->GetEditPoint(nodes);
        for (size_t i = 0; i < nodes.size(); ++i)
            if (std::fabs(nodes[i].x - d.x) <= tol && std::fabs(nodes[i].y - d.y) <= tol) {
                m_pShape = s;
                m_nIndex = int(i);
                m_ptStart = nodes[i];
                Begin();
                return TRUE;
            }
    }
    return FALSE;
}

std::unique_ptr<CBaseShape> CEditTool::Edited(const tagPOINTF& d) const
{
    std::unique_ptr<CBaseShape> copy(m_pShape->Clone());
    if (!copy || !copy->ModifyEditPoint(m_nIndex, d.x - m_ptStart.x, d.y - m_ptStart.y))
        return nullptr;
    return copy;
}

void CEditTool::OnMouseMove(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    if (std::unique_ptr<CBaseShape> s = Edited(d))
        ShowBand(s->GetPath());
}

void CEditTool::OnLButtonUp(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    if (IsClick(m_ptStart, d)) {
        Cancel();
        return;
    }
    std::unique_ptr<CBaseShape> edited = Edited(d);
    CBaseShape* original = m_pShape;
    m_pShape = nullptr;
    Cancel();
    if (edited && m_pHost)
        m_pHost->ReplaceShape(original, std::move(edited));
}
