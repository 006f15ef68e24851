#include "SortTool.h"

#include <algorithm>

namespace {
// The shapes a sort session orders: selected, unlocked and real.
std::vector<CBaseShape*> SortSet(const std::vector<CBaseShape*>& sel)
{
    std::vector<CBaseShape*> set;
    for (CBaseShape* s : sel)
        if (s && !s->IsLocked() && s->IsRealShape())
            set.push_back(s);
    return set;
}
}  // namespace

CBaseShape* CSortTool::HitShape(const tagPOINTF& d, const std::vector<CBaseShape*>& set) const
{
    const double tol = 4 * (m_pHost ? m_pHost->GetPixelSize() : 0.01);
    // Of shapes lying on one another the one selected last wins.
    CBaseShape* hit = nullptr;
    for (CBaseShape* s : set)
        if (s->IsVisible() && s->IsMe(d, tol))
            hit = s;
    return hit;
}

BOOL CSortTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_pHost)
        return FALSE;
    const std::vector<CBaseShape*> set = SortSet(m_pHost->GetSelectedShapes());
    // Shapes that left the selection (or the document) leave the order.
    std::erase_if(m_vecClicked, [&set](CBaseShape* s) { return std::find(set.begin(), set.end(), s) == set.end(); });
    CBaseShape* hit = HitShape(d, set);
    if (!hit || std::find(m_vecClicked.begin(), m_vecClicked.end(), hit) != m_vecClicked.end())
        return FALSE;
    m_vecClicked.push_back(hit);
    if (const unsigned step = m_pHost->SetMarkOrder(m_vecClicked, m_nStep))
        m_nStep = step;
    // All placed: the next click begins a new order (in the same step).
    if (m_vecClicked.size() >= set.size())
        m_vecClicked.clear();
    return TRUE;
}

void CSortTool::OnRButtonDown(UINT, const tagPOINTF&, const POINT&)
{
    if (m_pHost)
        m_pHost->ToolFinished();  // destroys this tool
}

BOOL CSortTool::OnKeyDown(UINT nChar)
{
    if (nChar != VK_ESCAPE || !m_pHost)
        return FALSE;
    m_pHost->ToolFinished();  // destroys this tool
    return TRUE;
}
