// The drawing view's scroll bars: requests move the view, painting moves the bars.
#include <cmath>

#include "OrvCADView.h"
#include "ViewWidget.h"

int COrvCADView::OnScrollBar(bool horizontal, UINT code, int nTrackPos)
{
    // The bars span the extent: its middle is drawing point 0.
    if (horizontal)
        OnHScroll(code, nTrackPos, m_sizeExtent.cx);
    else
        OnVScroll(code, nTrackPos, m_sizeExtent.cy);
    return horizontal ? m_ptScrollPos.x : m_ptScrollPos.y;
}

void COrvCADView::SyncScrollBars()
{
    if (m_nLastHScrollCode != SB_THUMBPOSITION) {
        const Gdiplus::RectF& c = m_rcfClient;
        const double s = m_fZoomScale;
        m_ptScrollPos.x = int(std::trunc((c.X + c.Width * 0.5) * s + m_sizeExtent.cx / 2));
        m_ptScrollPos.y = int(std::trunc(m_sizeExtent.cy / 2 - (c.Y - c.Height * 0.5) * s));
        if (auto* w = dynamic_cast<CViewWidget*>(GetWidget()))
            w->SetScrollPositions(m_ptScrollPos);
    }
    m_nLastHScrollCode = 8;
}
