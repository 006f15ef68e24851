/*
 * Collects points press by press until the path is ended. A press near the first point ends it
 * closed; a double click, the right button or Return ends it open. After each change the band is
 * redrawn from the fixed points plus the cursor, through the same MakeShape that builds the final
 * shape.
 */
#include "PathTool.h"

#include <algorithm>

BOOL CPathTool::OnLButtonDown(UINT, const tagPOINTF& d, const POINT&)
{
    m_ptCursor = d;
    if (!m_bDrawing) {
        Begin();
        m_vecPts = {d};
        UpdateBand();
        return TRUE;
    }
    // Closing needs three points, and the closing press adds none, since the first point already
    // stands there.
    if (m_vecPts.size() >= 3 && IsClick(m_vecPts.front(), d)) {
        End(true);
        return TRUE;
    }
    // A press on the last point adds nothing, so a double click leaves no doubled point.
    if (!IsClick(m_vecPts.back(), d))
        m_vecPts.push_back(d);
    UpdateBand();
    return TRUE;
}

void CPathTool::AddPoint(const tagPOINTF& d)
{
    if (!m_bDrawing) {
        Begin();
        // Only an exact repeat is dropped here, so points nearer together than a click's reach can
        // still be added.
        m_vecPts = {d};
    } else if (m_vecPts.empty() || m_vecPts.back().x != d.x || m_vecPts.back().y != d.y) {
        m_vecPts.push_back(d);
    }
    m_ptCursor = d;
    UpdateBand();
}

void CPathTool::OnMouseMove(UINT, const tagPOINTF& d, const POINT&)
{
    if (!m_bDrawing)
        return;
    m_ptCursor = d;
    UpdateBand();
}

// The press before the double click fixed the point already.
void CPathTool::OnLButtonDblClk(UINT, const tagPOINTF&, const POINT&)
{
    End(false);
}

void CPathTool::OnRButtonDown(UINT, const tagPOINTF&, const POINT&)
{
    End(false);
}

BOOL CPathTool::OnKeyDown(UINT nChar)
{
    if (!m_bDrawing)
        return FALSE;
    if (nChar == VK_RETURN) {
        End(false);
        return TRUE;
    }
    if (nChar == VK_BACK) {
        // The first point is not taken back alone: Backspace on it gives up the whole path.
        if (m_vecPts.size() > 1) {
            m_vecPts.pop_back();
            UpdateBand();
        } else {
            Cancel();
        }
        return TRUE;
    }
    return CSketchTool::OnKeyDown(nChar);
}

void CPathTool::Cancel()
{
    m_vecPts.clear();
    CSketchTool::Cancel();
}

void CPathTool::End(bool closed)
{
    if (!m_bDrawing)
        return;
    std::vector<tagPOINTF> pts;
    // The swap empties the tool's own list before the shape is finished, so no old points stay
    // behind.
    pts.swap(m_vecPts);
    if (pts.size() < 2) {
        Cancel();
        return;
    }
    Finish(MakeShape(pts, closed));
}

void CPathTool::UpdateBand()
{
    // The cursor goes into a copy, as it is not a fixed point yet.
    std::vector<tagPOINTF> pts = m_vecPts;
    pts.push_back(m_ptCursor);
    if (std::unique_ptr<CBaseShape> s = MakeShape(pts, false))
        ShowBand(s->GetPath());
}
