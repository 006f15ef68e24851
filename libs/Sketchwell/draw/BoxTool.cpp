/*
 * Drags out a box between the press and the release. Each move updates the end point and shows the
 * shape that MakeShape would give, and the release finishes with that same shape, or cancels if
 * the drag was no longer than a click.
 */
#include "BoxTool.h"

#include <algorithm>
#include <cmath>

BOOL CBoxTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    m_ptStart = m_ptEnd = d;
    Begin();
    return TRUE;
}

void CBoxTool::Track(UINT nFlags, const tagPOINTF& d)
{
    m_ptEnd = d;
    if (nFlags & MK_SHIFT) {
        // Shift makes the box square on its longer side, keeping the drag's direction: from (0,
        // 0), a cursor at (3, -5) gives (5, -5).
        const float side = std::max(std::fabs(d.x - m_ptStart.x), std::fabs(d.y - m_ptStart.y));
        m_ptEnd.x = m_ptStart.x + std::copysign(side, d.x - m_ptStart.x);
        m_ptEnd.y = m_ptStart.y + std::copysign(side, d.y - m_ptStart.y);
    }
}

void CBoxTool::OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    Track(nFlags, d);
    if (std::unique_ptr<CBaseShape> s = MakeShape())
        ShowBand(s->GetPath());
}

void CBoxTool::OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    Track(nFlags, d);
    if (IsClick(m_ptStart, m_ptEnd)) {
        Cancel();
        return;
    }
    Finish(MakeShape());
}

Gdiplus::RectF CBoxTool::GetBox() const
{
    const float left = std::min(m_ptStart.x, m_ptEnd.x);
    // The larger y is the top, as y grows upward; width and height are positive whichever way the
    // drag went.
    const float top = std::max(m_ptStart.y, m_ptEnd.y);
    return Gdiplus::RectF(left, top, std::fabs(m_ptEnd.x - m_ptStart.x), std::fabs(m_ptEnd.y - m_ptStart.y));
}
