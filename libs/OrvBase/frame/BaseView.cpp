/*
 * Maps between device pixels and logical coordinates whose y points up, and paints the work area
 * with the document's shapes. DP2LP and LP2DP share one viewport origin, made from client size,
 * scroll offset and m_ptOrigin, so a change to one mapping must be matched in the other. Painting
 * goes another way: OnDraw passes its painter's device size to DrawAll, which fits the work area
 * to that size and uses neither zoom nor scroll offset. Colours and work area come from the
 * CParaMgr singleton.
 */
#include "BaseView.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "BaseDoc.h"
#include "BaseTool.h"
#include "DC.h"
#include "Gdiplus.h"
#include "ParaMgr.h"
#include "PickTool.h"

IMPLEMENT_DYNCREATE(CBaseView, CScrollView)

namespace {

// Room left around the work area, as a share of its size.
constexpr double kMargin = 0.1;

// Red sits in the low byte, as in a COLORREF: 0x000000FF gives (255, 0, 0).
Gdiplus::Color ColorOf(DWORD rgb)
{
    return Gdiplus::Color(uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF));
}

}  // namespace

CBaseView::CBaseView()
{
    // The members point into the singleton's parameters instead of copying them, so later changes
    // show through, and the singleton must outlive the view.
    tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    m_pbShowGrid = &par.bShowGrid;
    m_pbShowGuides = &par.bShowGuideLine;
    m_pbSnapGrid = &par.bSnapGrid;
    m_pbSnapGuide = &par.bSnapGuideline;
    m_pbSnapObject = &par.bSnapObject;
    m_pfGridSpacing = &par.fGridPlex;
    m_pclrBackground = &par.rgbBackground;
    m_pclrGrid = &par.rgbGrid;
    m_pclrWorkArea = &par.rgbWorkspace;
    m_pclrCross = &par.rgbCenterLine;
    m_pclrGuide = &par.rgbGuidesLine;
}

// The pick tool goes before the current tool.
CBaseView::~CBaseView()
{
    m_pPickTool.reset();
    m_pCurTool.reset();
}

SIZE CBaseView::GetClientSize() const
{
    // A stored size wins over the window's when both sides are positive; with neither, the result
    // is 0 by 0.
    if (m_sizeClient.cx > 0 && m_sizeClient.cy > 0)
        return m_sizeClient;
    RECT rc{0, 0, 0, 0};
    if (m_hWnd)
        GetClientRect(&rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

void CBaseView::GetViewportOrigin(double& x, double& y) const
{
    const SIZE c = GetClientSize();
    // Cut to whole pixels: a client 801 wide without offsets gives 400, not 400.5.
    x = std::trunc(double(m_ptScrollOffset.x) + 0.5 * c.cx + m_ptOrigin.x);
    y = std::trunc(double(m_ptScrollOffset.y) + 0.5 * c.cy + m_ptOrigin.y);
}

tagPOINTF CBaseView::DP2LP(const POINT& p) const
{
    double vx = 0, vy = 0;
    GetViewportOrigin(vx, vy);
    // A zoom of zero or less counts as 1 to keep the division valid. With the origin at (400, 300)
    // and zoom 2, pixel (500, 200) becomes (50, 50).
    const double s = m_fZoomScale > 0 ? m_fZoomScale : 1.0;
    return tagPOINTF{float((p.x - vx) / s), float((vy - p.y) / s)};
}

CPoint CBaseView::LP2DP(const tagPOINTF& d) const
{
    double vx = 0, vy = 0;
    GetViewportOrigin(vx, vy);
    // Floor after adding 0.5 rounds to the nearest pixel on both sides of zero: -2.3 gives -2,
    // where a plain cast would give -1.
    return CPoint(int(std::floor(vx + double(d.x) * m_fZoomScale + 0.5)),
                  int(std::floor(vy - double(d.y) * m_fZoomScale + 0.5)));
}

void CBaseView::UpdateClientRectF()
{
    const SIZE c = GetClientSize();
    const tagPOINTF tl = DP2LP(POINT{0, 0});
    const double s = m_fZoomScale > 0 ? m_fZoomScale : 1.0;
    // Y holds the upper edge, the largest y in view.
    m_rcfClient = Gdiplus::RectF(tl.x, tl.y, float(c.cx / s), float(c.cy / s));
}

CBaseDoc* CBaseView::GetDocument() const
{
    return dynamic_cast<CBaseDoc*>(m_pDocument);
}

void CBaseView::OnDraw(CDC* pDC)
{
    QPainter* painter = pDC ? pDC->GetPainter() : nullptr;
    if (!painter || !painter->device())
        return;
    Gdiplus::Graphics g(painter);
    DrawAll(&g, painter->device()->width(), painter->device()->height());
}

double CBaseView::GetScale(int width, int height) const
{
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    // The margin counts on both sides: 100 mm become 120, so 600 pixels give 5 pixels per mm. The
    // smaller of the two ratios wins so that both directions fit.
    const double w = std::max(1.0, double(par.fWkWidth)) * (1 + 2 * kMargin);
    const double h = std::max(1.0, double(par.fWkHeight)) * (1 + 2 * kMargin);
    return std::max(1e-6, std::min(width / w, height / h));
}

void CBaseView::DrawAll(Gdiplus::Graphics* g, int width, int height) const
{
    if (!g || width <= 0 || height <= 0)
        return;
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    g->Clear(ColorOf(par.rgbBackground));
    Gdiplus::Matrix saved;
    g->GetTransform(&saved);

    // Millimetres with y up: the work area's centre lands in the window's centre.
    const float scale = float(GetScale(width, height));
    const float cx = par.fWkX + par.fWkWidth / 2;
    const float cy = par.fWkY + par.fWkHeight / 2;
    // Points pass through these calls last to first: centre to zero, scale with y flipped, then
    // shift to the window's middle.
    g->TranslateTransform(width / 2.0f, height / 2.0f);
    g->ScaleTransform(scale, -scale);
    g->TranslateTransform(-cx, -cy);

    const Gdiplus::Pen pen(ColorOf(par.rgbWorkspace), 0);
    if (par.nShowWk) {
        if (par.nRoundWk)
            g->DrawEllipse(&pen, par.fWkX, par.fWkY, par.fWkWidth, par.fWkHeight);
        else
            g->DrawRectangle(&pen, par.fWkX, par.fWkY, par.fWkWidth, par.fWkHeight);
    }
    if (par.nShowCrossLine) {
        const Gdiplus::Pen centre(ColorOf(par.rgbCenterLine), 0);
        g->DrawLine(&centre, par.fWkX, cy, par.fWkX + par.fWkWidth, cy);
        g->DrawLine(&centre, cx, par.fWkY, cx, par.fWkY + par.fWkHeight);
    }
    if (const CBaseDoc* doc = GetDocument())
        for (const CBaseShape* s : doc->GetShapeVector())
            if (s)
                s->Draw(g);
    g->SetTransform(&saved);
}
