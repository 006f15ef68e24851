/*
 * Lets the left button pick, move and resize the selection. The press decides: on a handle or
 * inside the selection it starts a drag, elsewhere a rubber band. Moves only show a preview
 * through the host, and the release carries out the click, band, move or resize. Each change is
 * measured from the point and rectangle kept at the press, so steps do not add up errors, and End
 * returns the tool to idle.
 */
#include "PickTool.h"

#include <algorithm>
#include <cmath>

namespace {

bool IsFinite(const tagPOINTF& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

// A resize factor that moves one edge by delta; the opposite edge stays.
// An edge of no extent keeps its factor 1.
double EdgeFactor(double extent, double delta)
{
    // An extent of 10 grown by 5 gives 1.5; shrunk by 12 it gives -0.2, which mirrors the
    // selection.
    return extent > 0 ? (extent + delta) / extent : 1.0;
}

}  // namespace

int CPickTool::HitTest(const tagPOINTF& pt) const
{
    if (!m_pHost || !IsFinite(pt) || !m_pHost->HasSelectedTracker())
        return PICK_HIT_NONE;
    // A one-dimensional selection (a straight line) still has its tracker.
    Gdiplus::RectF r;
    m_pHost->GetSelectionRect(r);
    // Negated comparisons refuse a NaN size as well as a negative one; a size of 0 passes.
    if (!std::isfinite(r.X) || !std::isfinite(r.Y) || !(r.Width >= 0) || !(r.Height >= 0) || !std::isfinite(r.Width) ||
        !std::isfinite(r.Height))
        return PICK_HIT_NONE;
    double tol = m_pHost->GetHandleTolerance();
    // A negative or NaN tolerance becomes 0, so only an exact hit counts.
    if (!(tol >= 0))
        tol = 0;
    // Y grows upwards and r.Y is the top edge, so the bottom is found by subtracting the height.
    const double left = r.X, right = double(r.X) + r.Width, top = r.Y, bottom = double(r.Y) - r.Height;
    const double mx = (left + right) / 2, my = (top + bottom) / 2;
    const struct {
        double x, y;
        int hit;
    } handles[] = {
        {left, top, PICK_HIT_TOPLEFT},       {right, top, PICK_HIT_TOPRIGHT}, {right, bottom, PICK_HIT_BOTTOMRIGHT},
        {left, bottom, PICK_HIT_BOTTOMLEFT}, {mx, top, PICK_HIT_TOP},         {right, my, PICK_HIT_RIGHT},
        {mx, bottom, PICK_HIT_BOTTOM},       {left, my, PICK_HIT_LEFT}};
    // Corners come first in the table: where handles of a small selection overlap, the corner
    // wins. The inside is tested last.
    for (const auto& h : handles)
        if (std::fabs(pt.x - h.x) <= tol && std::fabs(pt.y - h.y) <= tol)
            return h.hit;
    if (pt.x >= left && pt.x <= right && pt.y >= bottom && pt.y <= top)
        return PICK_HIT_MIDDLE;
    return PICK_HIT_NONE;
}

bool CPickTool::IsClick(const tagPOINTF& d) const
{
    double tol = m_pHost ? m_pHost->GetHandleTolerance() : 0;
    if (!(tol >= 0))
        tol = 0;
    // A release at an invalid point counts as a click, so it can't move or resize anything.
    return !IsFinite(d) || (std::fabs(d.x - m_ptDown.x) <= tol && std::fabs(d.y - m_ptDown.y) <= tol);
}

// Turns the way from the press to d into a shift or into factors about a fixed point. Returns
// false when nothing would change.
bool CPickTool::DragAt(const tagPOINTF& d, tagPickDrag& out) const
{
    if (!IsFinite(d))
        return false;
    out = tagPickDrag();
    out.nHit = m_nHit;
    const double ddx = double(d.x) - m_ptDown.x, ddy = double(d.y) - m_ptDown.y;
    if (m_nHit == PICK_HIT_MIDDLE) {
        out.dx = float(ddx);
        out.dy = float(ddy);
        return out.dx != 0 || out.dy != 0;
    }
    const double left = m_rcDown.X, right = double(m_rcDown.X) + m_rcDown.Width;
    const double top = m_rcDown.Y, bottom = double(m_rcDown.Y) - m_rcDown.Height;
    const double w = m_rcDown.Width, h = m_rcDown.Height;
    // The fixed point starts at the lower left; the handles on the left and the bottom move it to
    // the opposite edge.
    out.ptRef.x = float(left);
    out.ptRef.y = float(bottom);
    switch (m_nHit) {
        case PICK_HIT_TOPLEFT:
        case PICK_HIT_BOTTOMLEFT:
        case PICK_HIT_LEFT:
            out.ptRef.x = float(right);
            // Moving the left edge left makes the width grow, hence the minus: with width 10 and
            // ddx = -5 the factor is 1.5 about the right edge.
            out.dFx = EdgeFactor(w, -ddx);
            break;
        case PICK_HIT_TOPRIGHT:
        case PICK_HIT_BOTTOMRIGHT:
        case PICK_HIT_RIGHT:
            out.dFx = EdgeFactor(w, ddx);
            break;
        default:
            break;
    }
    // A second switch, so that a corner handle sets both factors.
    switch (m_nHit) {
        case PICK_HIT_TOPLEFT:
        case PICK_HIT_TOPRIGHT:
        case PICK_HIT_TOP:
            out.dFy = EdgeFactor(h, ddy);
            break;
        case PICK_HIT_BOTTOMLEFT:
        case PICK_HIT_BOTTOMRIGHT:
        case PICK_HIT_BOTTOM:
            out.ptRef.y = float(top);
            out.dFy = EdgeFactor(h, -ddy);
            break;
        default:
            break;
    }
    // Dragging an edge onto the opposite one would flatten the selection for good.
    if (!std::isfinite(out.dFx) || !std::isfinite(out.dFy) || std::fabs(out.dFx) < 1e-6 || std::fabs(out.dFy) < 1e-6)
        return false;
    return out.dFx != 1 || out.dFy != 1;
}

BOOL CPickTool::OnLButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p)
{
    (void)nFlags;
    (void)p;
    // Drops whatever an earlier press left unfinished.
    End();
    if (!m_pHost || !IsFinite(d))
        return FALSE;
    m_ptDown = d;
    m_nHit = HitTest(d);
    if (m_nHit == PICK_HIT_NONE) {
        // Not ours as tracker: a click or rubber band of the current tool.
        m_nState = State::Band;
        return FALSE;
    }
    // Kept from the press, because the factors refer to the size before the drag.
    m_pHost->GetSelectionRect(m_rcDown);
    m_nState = State::Drag;
    return TRUE;
}

void CPickTool::OnMouseMove(UINT nFlags, const tagPOINTF& d, const POINT& p)
{
    (void)nFlags;
    (void)p;
    if (m_nState == State::Idle || !IsFinite(d))
        return;
    tagPickDrag drag;
    if (m_nState == State::Band) {
        // The rectangle starts at its upper edge, the larger y, as in HitTest. This way the band
        // may be drawn in any direction.
        drag.rcBand = Gdiplus::RectF(std::min(d.x, m_ptDown.x), std::max(d.y, m_ptDown.y), std::fabs(d.x - m_ptDown.x),
                                     std::fabs(d.y - m_ptDown.y));
        m_pHost->ShowPickPreview(&drag);
    } else {
        // A null preview hides the last one when the pointer is back where nothing changes.
        m_pHost->ShowPickPreview(DragAt(d, drag) ? &drag : nullptr);
    }
}

void CPickTool::OnLButtonUp(UINT nFlags, const tagPOINTF& d, const POINT& p)
{
    (void)p;
    // State, hit and drag are worked out before End, which resets the members they come from. The
    // tool is then already idle when the host changes the selection.
    const State state = m_nState;
    const int hit = m_nHit;
    tagPickDrag drag;
    const bool changed = state == State::Drag && !IsClick(d) && DragAt(d, drag);
    End();
    const int keys = int(nFlags & (MK_SHIFT | MK_CONTROL));
    if (state == State::Band) {
        // Within the click distance the press point picks: no sliver of a rectangle.
        m_pHost->SelectByTool(m_ptDown, IsClick(d) ? m_ptDown : d, keys);
    } else if (state == State::Drag) {
        if (IsClick(d))
            m_pHost->SelectByTool(m_ptDown, m_ptDown, keys);  // a click inside picks what lies there
        else if (changed && hit == PICK_HIT_MIDDLE)
            m_pHost->MoveSelection(drag.dx, drag.dy, true);
        else if (changed)
            m_pHost->ResizeSelection(drag.ptRef, drag.dFx, drag.dFy, true);
    }
}

void CPickTool::OnRButtonDown(UINT nFlags, const tagPOINTF& d, const POINT& p)
{
    (void)nFlags;
    (void)d;
    (void)p;
    // The right button abandons a running drag or band without changing the selection.
    End();
}

BOOL CPickTool::OnSetCursor()
{
    if (!m_pHost)
        return FALSE;
    int hit = GetHitTrackermsg();
    tagPOINTF pt;
    // The cursor's position is tested only when no tracker hit is known yet.
    if (hit == PICK_HIT_NONE && m_pHost->GetCursorPoint(pt))
        hit = HitTest(pt);
    return hit != PICK_HIT_NONE && m_pHost->SetTrackerCursor(hit) ? TRUE : FALSE;
}

// Ends a drag or band and hides its preview. When the tool is already idle the host is not called.
void CPickTool::End()
{
    const bool wasShowing = m_nState != State::Idle;
    m_nState = State::Idle;
    m_nHit = PICK_HIT_NONE;
    if (wasShowing && m_pHost)
        m_pHost->ShowPickPreview(nullptr);
}
