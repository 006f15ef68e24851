#include "BaseView.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>

#include "BaseDoc.h"
#include "DC.h"
#include "Gdiplus.h"
#include "ParaMgr.h"

IMPLEMENT_DYNCREATE(CBaseView, CScrollView)

namespace {

// Room left around the work area, as a share of its size.
constexpr double kMargin = 0.1;

Gdiplus::Color ColorOf(DWORD rgb)
{
    return Gdiplus::Color(uint8_t(rgb & 0xFF), uint8_t((rgb >> 8) & 0xFF), uint8_t((rgb >> 16) & 0xFF));
}

}  // namespace

CBaseDoc* CBaseView::GetDocument() const { return dynamic_cast<CBaseDoc*>(m_pDocument); }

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
