// COrvCADView: the Draw menu's tool commands and the zoom commands (zoom
// toolbar and the status bar's zoom menu). The active view answers them, so
// without a document window they stay greyed.
#include <QScreen>
#include <QWidget>
#include <cmath>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "CmdUI.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "ViewFrameCalls.h"

namespace {
// Zoom ratios the zoom-in and zoom-out steps go through, ascending.
const double kZoomRatios[] = {0.001, 0.002, 0.003, 0.005, 0.007, 0.01, 0.02, 0.03, 0.05, 0.07, 0.1,
                              0.2,   0.3,   0.5,   0.7,   1,     1.2,  1.3,  1.4,  1.7,  2,    3,
                              5,     7,     10,    12,    15,    17,   20,   30,   40,   50,   70,
                              100,   150,   200,   300,   400,   500,  700,  1000, 1500, 2000};
constexpr int kLast = int(std::size(kZoomRatios)) - 1;

// The view's setter of each tool kind; which command switches to which kind
// is the command table's.
struct tagToolSetter {
    int nKind;
    void (COrvCADView::*fn)();
};
const tagToolSetter kToolSetters[] = {
    {CAD_TOOL_PICK, &COrvCADView::SetPickTool},         {CAD_TOOL_EDITNODE, &COrvCADView::SetEditTool},
    {CAD_TOOL_POINT, &COrvCADView::SetPointTool},       {CAD_TOOL_POLYLINE, &COrvCADView::SetPolyLineTool},
    {CAD_TOOL_CURVE, &COrvCADView::SetBezierCurveTool}, {CAD_TOOL_RECTANGLE, &COrvCADView::SetRectangleTool},
    {CAD_TOOL_CIRCLE, &COrvCADView::SetCircleTool},     {CAD_TOOL_ELLIPSE, &COrvCADView::SetEllipseArcTool},
    {CAD_TOOL_POLYGON, &COrvCADView::SetPolygonTool},   {CAD_TOOL_TEXT, &COrvCADView::SetTextTool},
    {CAD_TOOL_BARCODE, &COrvCADView::SetBarcodeTool},   {CAD_TOOL_TIMER, &COrvCADView::SetDelayTimerTool},
    {CAD_TOOL_INPUT, &COrvCADView::SetInputPortTool},   {CAD_TOOL_OUTPUT, &COrvCADView::SetOutputPortTool},
    {CAD_TOOL_EXTAXIS, &COrvCADView::SetExtAxisTool},   {CAD_TOOL_ENCODER, &COrvCADView::SetEncoderDistanceTool},
};

// The tool row of a command the view answers, else null.
const CommandRow* ToolRow(UINT id)
{
    const CommandRow* row = FindCommand(id);
    return row && row->nToolKind != 0 && row->owner == CmdOwner::View ? row : nullptr;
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
    const CommandRow* row = ToolRow(nID);
    if (!row)
        return;
    // A text is placed alone: nothing stays selected beside it.
    if (row->nToolKind == CAD_TOOL_TEXT)
        if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument())) {
            doc->ClearSelection();
            doc->RefreshObjectList();
        }
    for (const tagToolSetter& t : kToolSetters)
        if (t.nKind == row->nToolKind)
            (this->*t.fn)();
    CViewFrameCalls::Get().ToolChosen(row->nToolKind);
    // The right-button menu remembers the last shape tool chosen.
    const int kind = row->nToolKind;
    if (kind == CAD_TOOL_CIRCLE || kind == CAD_TOOL_ELLIPSE || kind == CAD_TOOL_RECTANGLE || kind == CAD_TOOL_POLYGON)
        m_nMenuToolKind = kind;
}

void COrvCADView::OnUpdateToolCommand(CCmdUI* pCmdUI)
{
    const CommandRow* row = ToolRow(pCmdUI->m_nID);
    if (!row)
        return;
    pCmdUI->SetText(CLang::Instance()->GetString(row->pszMenuKey));
    if (m_pFrame && row->nRight >= 0 && !m_pFrame->IsHaveUserPower(row->nRight)) {
        pCmdUI->Enable(FALSE);
        return;
    }
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(m_nViewMode == row->nToolKind ? 1 : 0);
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
    ReturnToPick();
    SetViewMode(VIEW_MODE_ZOOMBOX);
}

void COrvCADView::OnZoomPan()
{
    ReturnToPick();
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

void COrvCADView::FitNewDrawing(bool bOpened)
{
    m_nPendingFit = bOpened ? 2 : 1;
    m_fFittedZoom = m_fZoomScale;
    m_nFittedZoomSets = m_nZoomSets;
    // The drawing as opened is measured now, while its document may know
    // its bounds; the fit itself waits for the window's size.
    m_bFitBounds = false;
    m_rcFitBounds = Gdiplus::RectF{};
    if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument()); doc && bOpened)
        m_bFitBounds = doc->GetShapesBounds(m_rcFitBounds, false);
    ApplyPendingFit();
}

void COrvCADView::ApplyPendingFit()
{
    if (m_nPendingFit == 0)
        return;
    // A zoom chosen since is not undone.
    if (m_fZoomScale != m_fFittedZoom || m_nZoomSets != m_nFittedZoomSets) {
        m_nPendingFit = 0;
        return;
    }
    const SIZE c = GetClientSize();
    const bool opened = m_nPendingFit == 2;
    // Room for the window's bars: more while this is the only drawing.
    const bool only = !m_pFrame || m_pFrame->GetAllDocs().size() <= 1;
    const SIZE cut = only ? SIZE{95, 117} : (opened ? SIZE{50, 50} : SIZE{89, 89});
    // A window not laid out yet has no room to fit into: wait for its size.
    if (c.cx <= cut.cx || c.cy <= cut.cy)
        return;
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    Gdiplus::RectF target(par.fWkX, par.fWkY + par.fWkHeight, par.fWkWidth, par.fWkHeight);
    if (opened) {
        m_fZoomScale = GetMinZoom();
        m_ptScrollOffset = CPoint();
        m_ptOrigin = CPoint();
        // A drawing larger than the work area is shown whole.
        if (m_bFitBounds && (m_rcFitBounds.Width > target.Width || m_rcFitBounds.Height > target.Height))
            target = m_rcFitBounds;
    }
    ZoomToRect(target, RECT{0, 0, c.cx - cut.cx, c.cy - cut.cy});
    m_fFittedZoom = m_fZoomScale;
    m_nFittedZoomSets = m_nZoomSets;
    OnUpdate(nullptr, 0, nullptr);
}

bool COrvCADView::WindowAtShownSize() const
{
    const QWidget* client = GetClientWidget();
    const QWidget* top = client ? client->window() : nullptr;
    const QScreen* screen = top ? top->screen() : nullptr;
    if (!screen || !(top->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return true;
    const QSize asked =
        top->windowState() & Qt::WindowFullScreen ? screen->geometry().size() : screen->availableGeometry().size();
    // Within a tenth: the window manager's frame and panels take their part.
    const QSize has = top->frameGeometry().size();
    return has.width() * 10 >= asked.width() * 9 && has.height() * 10 >= asked.height() * 9;
}

namespace {
double FactorOf(UINT id)
{
    static const double kFactors[] = {0.25, 0.5, 1, 2, 4, 8};
    return id >= ID_ZOOM_FACTOR_FIRST && id <= ID_ZOOM_FACTOR_LAST ? kFactors[id - ID_ZOOM_FACTOR_FIRST] : 1;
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
        case ID_ZOOM_WINDOW:
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->SetCheck(m_nViewMode == VIEW_MODE_ZOOMBOX);
            break;
        case ID_ZOOM_PAN:
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->SetCheck(m_nViewMode == VIEW_MODE_PAN);
            break;
        case ID_ZOOM_IN:
            if (m_bZoomBusy) {
                pCmdUI->Enable(FALSE);
                return;
            }
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->Enable(m_fZoomScale < GetMaxZoom());
            return;
        case ID_ZOOM_OUT:
            if (m_bZoomBusy) {
                pCmdUI->Enable(FALSE);
                return;
            }
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->Enable(m_fZoomScale > GetMinZoom());
            return;
        case ID_ZOOM_ALL:
        case ID_ZOOM_FIT:
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->Enable(doc && !doc->GetShapeVector().empty());
            return;
        case ID_ZOOM_SELECTED:
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            pCmdUI->Enable(HasSelectedTracker());
            return;
        case ID_ZOOM_WORKSPACE:
            pCmdUI->SetText(CLang::Instance()->GetString(FindCommand(pCmdUI->m_nID)->pszMenuKey));
            break;
        default:
            break;
    }
    pCmdUI->Enable(TRUE);
}
