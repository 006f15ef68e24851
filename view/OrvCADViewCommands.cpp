// COrvCADView: the Draw menu's tool commands and the zoom commands (zoom
// toolbar and the status bar's zoom menu). The active view answers them, so
// without a document window they stay greyed.
#include <cmath>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "CmdUI.h"
#include "Lang.h"
#include "OrvCADView.h"
#include "ParaMgr.h"

namespace {
// Zoom ratios the zoom-in and zoom-out steps go through, ascending.
const double kZoomRatios[] = {0.001, 0.002, 0.003, 0.005, 0.007, 0.01, 0.02, 0.03, 0.05, 0.07, 0.1,
                              0.2,   0.3,   0.5,   0.7,   1,     1.2,  1.3,  1.4,  1.7,  2,    3,
                              5,     7,     10,    12,    15,    17,   20,   30,   40,   50,   70,
                              100,   150,   200,   300,   400,   500,  700,  1000, 1500, 2000};
constexpr int kLast = int(std::size(kZoomRatios)) - 1;

struct tagToolCmd {
    UINT nID;
    int nKind;  // checked while the view mode is this (-1 never)
    const wchar_t* key;
    void (COrvCADView::*fn)();
};
const tagToolCmd kToolCmds[] = {
    {32787, 1, L"ID_TOOL_PICK_32787", &COrvCADView::SetPickTool},
    {32788, 2, L"MENU_TOOL_EDIT", &COrvCADView::SetEditTool},
    {32876, 12, L"MENU_DRAW_POINT", &COrvCADView::SetPointTool},
    {32789, 4, L"MENU_DRAW_LINE", &COrvCADView::SetPolyLineTool},
    {32790, 8, L"MENU_DRAW_CURVE", &COrvCADView::SetBezierCurveTool},
    {32792, 7, L"MENU_DRAW_RECT", &COrvCADView::SetRectangleTool},
    {32799, 5, L"MENU_DRAW_CIRCLE", &COrvCADView::SetCircleTool},
    {32800, 6, L"MENU_DRAW_ELLIPSE", &COrvCADView::SetEllipseArcTool},
    {32801, 11, L"MENU_DRAW_POLY", &COrvCADView::SetPolygonTool},
    {32802, 9, L"MENU_DRAW_TEXT", &COrvCADView::SetTextTool},
    {32804, 10, L"ID_TOOL_BARCODE_32805", &COrvCADView::SetBarcodeTool},
    {32805, 13, L"MENU_DRAW_TIMER", &COrvCADView::SetDelayTimerTool},
    {32807, 14, L"MENU_DRAW_INPUT", &COrvCADView::SetInputPortTool},
    {32818, 15, L"MENU_DRAW_OUTPUT", &COrvCADView::SetOutputPortTool},
    {45050, 19, L"ID_DRAW_EXTAXI", &COrvCADView::SetExtAxisTool},
    {32985, 16, L"MENU_DRAW_ENCODERDIST", &COrvCADView::SetEncoderDistanceTool},
};

const tagToolCmd* FindToolCmd(UINT id)
{
    for (const tagToolCmd& c : kToolCmds)
        if (c.nID == id)
            return &c;
    return nullptr;
}
}  // namespace

double CZoomView::NextZoomRatio(float r)
{
    if (2000.0 - r <= 0.0001)
        return kZoomRatios[kLast];
    for (int c = 0; c <= kLast; ++c)
        if (kZoomRatios[c] - r > 0.0001)
            return kZoomRatios[c];
    return kZoomRatios[kLast];
}

double CZoomView::PrevZoomRatio(float r)
{
    if (0.001 - r > -0.0001)
        return kZoomRatios[0];
    for (int i = 1; i <= kLast; ++i)
        if (kZoomRatios[i] - r >= -0.0001)
            return kZoomRatios[i - 1];
    return kZoomRatios[kLast];
}

void COrvCADView::OnToolCommand(UINT nID)
{
    const tagToolCmd* c = FindToolCmd(nID);
    if (!c)
        return;
    (this->*c->fn)();
    // The right-button menu remembers the last shape tool chosen.
    if (c->nKind == 5 || c->nKind == 6 || c->nKind == 7 || c->nKind == 11)
        m_nMenuToolKind = c->nKind;
}

void COrvCADView::OnUpdateToolCommand(CCmdUI* pCmdUI)
{
    const tagToolCmd* c = FindToolCmd(pCmdUI->m_nID);
    if (!c)
        return;
    pCmdUI->SetText(CLang::Instance()->GetString(c->key));
    if (m_pFrame && !m_pFrame->IsHaveUserPower(3)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_nViewMode == c->nKind ? 1 : 0);
}

void COrvCADView::ApplyZoom(float scale)
{
    SetZoomScale(scale);
    OnUpdate(nullptr, 0, nullptr);
}

// A zoom step asked for while one runs is dropped: waiting for it inside
// the running step would never end.
void COrvCADView::OnZoomIn()
{
    if (m_bZoomBusy || m_fZoomScale >= GetMaxZoom())
        return;
    m_bZoomBusy = true;
    ApplyZoom(float(NextZoomRatio(m_fZoomScale / GetBaseScale())) * GetBaseScale());
    m_bZoomBusy = false;
}

void COrvCADView::OnZoomOut()
{
    if (m_bZoomBusy || m_fZoomScale <= GetMinZoom())
        return;
    m_bZoomBusy = true;
    ApplyZoom(float(PrevZoomRatio(m_fZoomScale / GetBaseScale())) * GetBaseScale());
    m_bZoomBusy = false;
}

void COrvCADView::OnZoomWindow()
{
    SetPickTool();
    SetViewMode(VIEW_MODE_ZOOMBOX);
}

void COrvCADView::OnZoomPan()
{
    SetPickTool();
    SetViewMode(VIEW_MODE_PAN);
}

void COrvCADView::OnZoomFitScreen()
{
    ZoomAll();
}

void COrvCADView::OnZoomSelected()
{
    m_fZoomScale = GetMinZoom();
    m_ptScrollOffset = CPoint();
    m_ptOrigin = CPoint();
    m_ptfCenter = tagPOINTF{};
    Gdiplus::RectF r;
    const SIZE c = GetClientSize();
    if (HasSelectedTracker() && GetSelectionRect(r))
        ZoomToRect(r, RECT{0, 0, c.cx - 50, c.cy - 50});
    OnUpdate(nullptr, 0, nullptr);
}

void COrvCADView::OnZoomWorkspace()
{
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    const SIZE c = GetClientSize();
    ZoomToRect(Gdiplus::RectF(par.fWkX, par.fWkY + par.fWkHeight, par.fWkWidth, par.fWkHeight),
               RECT{0, 0, c.cx - 50, c.cy - 50});
    OnUpdate(nullptr, 0, nullptr);
}

namespace {
double FactorOf(UINT id)
{
    static const double kFactors[] = {0.25, 0.5, 1, 2, 4, 8};
    return id >= 46003 && id <= 46008 ? kFactors[id - 46003] : 1;
}
}  // namespace

void COrvCADView::OnZoomFactor(UINT nID)
{
    ApplyZoom(float(FactorOf(nID) * GetBaseScale()));
    UpdateStatusBar();
}

void COrvCADView::OnUpdateZoomFactor(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(std::fabs(m_fZoomScale - FactorOf(pCmdUI->m_nID) * GetBaseScale()) < 0.001 ? 1 : 0);
}

void COrvCADView::OnUpdateZoomCommand(CCmdUI* pCmdUI)
{
    const CBaseDoc* doc = GetDocument();
    switch (pCmdUI->m_nID) {
        case 32809:
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_WNDZOOM_32808"));
            pCmdUI->SetCheck(m_nViewMode == VIEW_MODE_ZOOMBOX);
            break;
        case 32811:
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_MOVE_32809"));
            pCmdUI->SetCheck(m_nViewMode == VIEW_MODE_PAN);
            break;
        case 32812:
            if (m_bZoomBusy) {
                pCmdUI->Enable(FALSE);
                return;
            }
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_ZOOMIN_32810"));
            pCmdUI->Enable(m_fZoomScale < GetMaxZoom());
            return;
        case 32813:
            if (m_bZoomBusy) {
                pCmdUI->Enable(FALSE);
                return;
            }
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_ZOOMOUT_32811"));
            pCmdUI->Enable(m_fZoomScale > GetMinZoom());
            return;
        case 32814:
        case 46002:
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_VIEWALL_32812"));
            pCmdUI->Enable(doc && !doc->GetShapeVector().empty());
            return;
        case 32815:
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_VIEWSELECTED_32813"));
            pCmdUI->Enable(HasSelectedTracker());
            return;
        case 32816:
            pCmdUI->SetText(CLang::Instance()->GetString(L"ID_ZOOM_VIEWPLACE_32814"));
            break;
        default:
            break;
    }
    pCmdUI->Enable(TRUE);
}
