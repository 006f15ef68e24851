/*
 * Turns fit requests, scroll codes and mouse drags into a zoom scale, a centre in drawing units
 * and a scroll offset in pixels, from which UpdateOrigin derives the origin. Pan and scroll steps
 * move centre and offset by matching amounts, so the origin holds; a new scale or thumb position
 * needs it recomputed. A button press must come first in a drag, since moves and release measure
 * from the points it stores. Drawing y runs up and client y down, hence the opposite signs of x
 * and y throughout.
 */
#include "ZoomView.h"

#include <QDateTime>
#include <QWidget>
#include <cmath>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "Lang.h"
#include "ViewFrameCalls.h"
#include "WinApp.h"

IMPLEMENT_DYNCREATE(CZoomView, CBaseView)

namespace {
// Room left at the right and bottom edges by the fit operations, pixels.
constexpr int kFitMargin = 50;
}  // namespace

CZoomView::CZoomView()
{
    // The cast gives null when the main window is not a CBaseFrame; the scale and limit getters
    // then use their fixed defaults.
    if (CWinApp* app = AfxGetApp())
        m_pFrame = dynamic_cast<CBaseFrame*>(app->m_pMainWnd);
}

float CZoomView::GetBaseScale() const
{
    // A scale of zero or less is refused because FormatZoomText divides by the result.
    return m_pFrame && m_pFrame->m_fScaleX > 0 ? m_pFrame->m_fScaleX : 1.0f;
}
float CZoomView::GetMinZoom() const
{
    return m_pFrame ? m_pFrame->m_fMinZoomScale : 0.001f;
}
float CZoomView::GetMaxZoom() const
{
    return m_pFrame ? m_pFrame->m_fMaxZoomScale : 2000.0f;
}

CString CZoomView::FormatZoomText() const
{
    CString text;
    text.Format(L"%s:%.3f", (LPCTSTR)CLang::Instance()->GetString(L"IDS_ZOOM_SCALE"),
                double(m_fZoomScale / GetBaseScale()));
    return text;
}

void CZoomView::SetZoomScale(float scale)
{
    const float lo = GetMinZoom(), hi = GetMaxZoom();
    // The low limit is tested first, so it wins should the two limits ever cross.
    m_fZoomScale = lo >= scale ? lo : (scale >= hi ? hi : scale);
    ++m_nZoomSets;
    UpdateOrigin();
    CViewFrameCalls::Get().SetStatusText(382, FormatZoomText());
}

void CZoomView::UpdateOrigin()
{
    // With scale 2, centre (10.4, 5) and no offset this gives (-20, 10).
    m_ptOrigin.x = -(int(std::trunc(double(m_fZoomScale) * m_ptfCenter.x)) + m_ptScrollOffset.x);
    m_ptOrigin.y = int(std::trunc(double(m_fZoomScale) * m_ptfCenter.y)) - m_ptScrollOffset.y;
}

QTransform CZoomView::GetMapping() const
{
    double vx = 0, vy = 0;
    GetViewportOrigin(vx, vy);
    return QTransform(m_fZoomScale, 0, 0, -m_fZoomScale, vx, vy);
}

// Only the size of target counts, not its position. The centre is already moved when a rectangle
// without width and height, lying away from zero, returns -1.
int CZoomView::ZoomToRect(const Gdiplus::RectF& r, const RECT& target)
{
    if (r.X == 0 && r.Y == 0 && r.Width == 0 && r.Height == 0)
        return -1;
    m_ptfCenter = tagPOINTF{r.X + r.Width / 2, r.Y - r.Height / 2};
    const double s = m_fZoomScale;
    // Size in pixels at the present scale, so k is a correction to that scale: at scale 2, 100 x
    // 50 measures 200 x 100, and a 400 x 300 target gives k = min(2, 3) = 2 and a new scale of 4.
    const double a = s * r.Width, b = s * r.Height;
    if (a == 0 && b == 0)
        return -1;
    const double tw = target.right - target.left, th = target.bottom - target.top;
    double k = 0;
    // A flat or upright line is fitted by its one real dimension, which avoids dividing by zero.
    if (b == 0)
        k = tw / a;
    else if (a == 0)
        k = th / b;
    else
        k = std::min(tw / a, th / b);
    SetZoomScale(float(k * s));
    return 1;
}

void CZoomView::ZoomAll()
{
    // The reset comes before the early returns, so an empty document is left at minimum zoom about
    // the drawing's zero point.
    m_fZoomScale = GetMinZoom();
    m_ptScrollOffset = CPoint();
    m_ptOrigin = CPoint();
    m_ptfCenter = tagPOINTF{};
    const CBaseDoc* doc = GetDocument();
    if (!doc)
        return;
    bool any = false;
    Gdiplus::RectF all;
    for (const CBaseShape* s : doc->GetShapeVector()) {
        if (!s)
            continue;
        const Gdiplus::RectF r = s->GetRectangle();
        // The first rectangle is taken whole; merging it with the empty start value would pull the
        // zero point into the fit.
        if (!any) {
            all = r;
            any = true;
            continue;
        }
        const float left = std::min(all.X, r.X), top = std::max(all.Y, r.Y);
        const float right = std::max(all.X + all.Width, r.X + r.Width);
        // Y is the top edge and the larger value, so the bottom is Y - Height: tops 10 and 30 with
        // heights 10 and 5 join to top 30, height 30.
        const float bottom = std::min(all.Y - all.Height, r.Y - r.Height);
        all = Gdiplus::RectF(left, top, right - left, top - bottom);
    }
    if (!any)
        return;
    const SIZE c = GetClientSize();
    ZoomToRect(all, RECT{0, 0, c.cx - kFitMargin, c.cy - kFitMargin});
    OnUpdate(nullptr, 0, nullptr);
}

int CZoomView::ZoomToBox()
{
    const float s0 = m_fZoomScale;
    const SIZE c = GetClientSize();
    m_ptfCenter = tagPOINTF{(m_ptfDragStart.x + m_ptfDragCurrent.x) / 2, (m_ptfDragStart.y + m_ptfDragCurrent.y) / 2};
    // The box is measured in pixels but centred in drawing units. In an 850 x 650 client a 200 x
    // 100 box gives k = min(800 / 200, 600 / 100) = 4.
    const int dx = std::abs(m_ptDragStart.x - m_ptDragCurrent.x);
    const int dy = std::abs(m_ptDragStart.y - m_ptDragCurrent.y);
    if (dx == 0 || dy == 0)
        return 0;
    const double k = std::min(double(c.cx - kFitMargin) / dx, double(c.cy - kFitMargin) / dy);
    const double s = k * s0;
    if (s >= GetMaxZoom())
        SetZoomScale(s0);  // only the centre moves
    else
        SetZoomScale(float(s));
    return 1;
}

// Returns 1 when the offset changed by a whole pixel or more since the last step. The caller must
// set m_ptfDragCurrent first.
int CZoomView::PanByDrag()
{
    const float dx = m_ptfDragStart.x - m_ptfDragCurrent.x;
    const float dy = m_ptfDragStart.y - m_ptfDragCurrent.y;
    const double s = m_fZoomScale;
    // Offset and centre cancel out in UpdateOrigin: at scale 2 a drag of 5 units to the right adds
    // 10 to the offset and takes 5 from the centre, so the origin needs no update.
    m_ptScrollOffset.x = int(std::trunc(m_ptScrollOffset.x - dx * s));
    m_ptfCenter.x += dx;
    m_ptScrollOffset.y = int(std::trunc(m_ptScrollOffset.y + dy * s));
    m_ptfCenter.y += dy;
    const bool changed = !(m_ptScrollOffset == m_ptLastPanOffset);
    m_ptLastPanOffset = m_ptScrollOffset;
    return changed ? 1 : 0;
}

void CZoomView::ScrollStep(bool horizontal, UINT code, int nTrackPos, int nRangeMax)
{
    const double s = m_fZoomScale;
    POINT& pos = m_ptScrollPos;
    // Pixels, positive towards the left or top. It stays 0 for the thumb codes, which set the
    // position outright.
    int step = 0;
    switch (code) {
        case SB_LINEUP:
            step = 25;
            break;
        case SB_LINEDOWN:
            step = -25;
            break;
        case SB_PAGEUP:
            step = 50;
            break;
        case SB_PAGEDOWN:
            step = -50;
            break;
        case SB_TOP:
            step = 10;
            break;
        case SB_BOTTOM:
            step = -10;
            break;
        case SB_THUMBTRACK:
            if (horizontal)
                return;  // the horizontal bar moves the view only when the thumb is let go
            [[fallthrough]];
        case SB_THUMBPOSITION:
            if (horizontal) {
                m_nLastHScrollCode = SB_THUMBPOSITION;
                // The middle of the range stands for offset and centre zero. With range 40000,
                // thumb 20100 and scale 2 the offset is -100 and the centre 50.
                m_ptScrollOffset.x = nRangeMax / 2 - nTrackPos;
                m_ptfCenter.x = float((nTrackPos - nRangeMax / 2) / s);
                pos.x = nTrackPos;
            } else {
                m_ptScrollOffset.y = nRangeMax / 2 - nTrackPos;
                m_ptfCenter.y = float(m_ptScrollOffset.y / s);
                pos.y = nTrackPos;
            }
            // Offset and centre were both set from the thumb: the origin must
            // agree with them, else the picture jumps by the old centre.
            UpdateOrigin();
            break;
        default:
            return;
    }
    if (step != 0) {
        if (horizontal) {
            // At scale 0.5 a line step of 25 moves the offset by 25 pixels, but centre and bar
            // position by 50.
            m_ptScrollOffset.x += step;
            m_ptfCenter.x -= float(step / s);
            pos.x = int(std::trunc(pos.x - step / s));
        } else {
            m_ptScrollOffset.y += step;
            m_ptfCenter.y += float(step / s);
            pos.y = int(std::trunc(pos.y - step / s));
        }
    }
    OnUpdate(nullptr, 0, nullptr);
}

void CZoomView::OnHScroll(UINT nSBCode, int nTrackPos, int nRangeMax)
{
    ScrollStep(true, nSBCode, nTrackPos, nRangeMax);
}

void CZoomView::OnVScroll(UINT nSBCode, int nTrackPos, int nRangeMax)
{
    ScrollStep(false, nSBCode, nTrackPos, nRangeMax);
}

void CZoomView::OnLButtonDown(UINT, CPoint point)
{
    if (m_nViewMode != VIEW_MODE_PAN && m_nViewMode != VIEW_MODE_ZOOMBOX) {
        m_bZoomMode = 0;
        return;
    }
    OnMButtonDown(0, point);
}

void CZoomView::OnMButtonDown(UINT, CPoint point)
{
    // Current equals start, so a release without movement reads as a click.
    m_ptDragStart = m_ptDragCurrent = point;
    m_ptfDragStart = m_ptfDragCurrent = DP2LP(point);
    m_ptLastPanOffset = m_ptScrollOffset;
    m_rcZoomBand = RECT{0, 0, 0, 0};
}

void CZoomView::OnMouseMove(UINT nFlags, CPoint point)
{
    const bool pan = (m_nViewMode == VIEW_MODE_PAN && (nFlags & MK_LBUTTON)) || (nFlags & MK_MBUTTON);
    if (pan) {
        m_ptfDragCurrent = DP2LP(point);
        if (m_ptfDragCurrent.x == m_ptfDragStart.x && m_ptfDragCurrent.y == m_ptfDragStart.y)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // PanByDrag stands first so that the movement is applied even when the repaint is held
        // back.
        if (PanByDrag() && now - m_nLastPanTick > qint64(m_nPanRepaintMs)) {
            OnUpdate(nullptr, 0, nullptr);
            m_nLastPanTick = now;
        }
        return;
    }
    const UINT keys = nFlags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL);
    // Control or a further button stops the band from following the mouse; Shift is allowed.
    if (m_nViewMode == VIEW_MODE_ZOOMBOX && (keys == MK_LBUTTON || keys == (MK_LBUTTON | MK_SHIFT))) {
        m_ptDragCurrent = point;
        m_rcZoomBand = RECT{std::min(m_ptDragStart.x, point.x), std::min(m_ptDragStart.y, point.y),
                            std::max(m_ptDragStart.x, point.x), std::max(m_ptDragStart.y, point.y)};
        Invalidate(FALSE);
    }
}

void CZoomView::OnLButtonUp(UINT, CPoint point)
{
    // Converted before any zoom changes the mapping; zoom box moves update only the pixel point,
    // and ZoomToBox needs both.
    m_ptfDragCurrent = DP2LP(point);
    if (m_nViewMode == VIEW_MODE_PAN) {
        // The last pan step may have fallen inside the repaint wait.
        OnUpdate(nullptr, 0, nullptr);
        return;
    }
    if (m_nViewMode != VIEW_MODE_ZOOMBOX)
        return;
    m_ptDragCurrent = point;
    m_rcZoomBand = RECT{0, 0, 0, 0};
    if (m_ptfDragCurrent.x == m_ptfDragStart.x && m_ptfDragCurrent.y == m_ptfDragStart.y) {
        OnZoomIn();
        return;
    }
    // A box without width or height leaves the scale alone, yet the band must still be wiped from
    // the screen.
    if (ZoomToBox() == 1)
        OnUpdate(nullptr, 0, nullptr);
    else
        Invalidate(FALSE);
}

BOOL CZoomView::OnSetCursor()
{
    QWidget* w = GetClientWidget();
    if (m_nViewMode == VIEW_MODE_PAN) {
        if (w)
            w->setCursor(Qt::OpenHandCursor);
        return TRUE;
    }
    if (m_nViewMode == VIEW_MODE_ZOOMBOX) {
        if (w)
            w->setCursor(Qt::CrossCursor);
        return TRUE;
    }
    // Other modes leave the cursor for the caller to choose.
    return FALSE;
}
