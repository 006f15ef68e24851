#include "OrvCADView.h"

#include <QBuffer>
#include <QCursor>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "AppMessages.h"
#include "AxisLine.h"
#include "BaseDoc.h"
#include "BaseFrame.h"
#include "CommandIds.h"
#include "Core.h"
#include "DC.h"
#include "ImgLibEntryFile.h"
#include "Lang.h"
#include "MappedImage.h"
#include "NodeEditRules.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "RulerSplitterWnd.h"
#include "SketchTool.h"
#include "UndoRecords.h"
#include "ViewFrameCalls.h"
#include "ViewWidget.h"
#include "WinApp.h"

IMPLEMENT_DYNCREATE(COrvCADView, CZoomView)

BEGIN_MESSAGE_MAP(COrvCADView, CZoomView)
ON_WM_SIZE()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MBUTTONDOWN()
ON_WM_MBUTTONUP()
KVT_MOUSE_ENTRY(WM_MBUTTONDBLCLK, OnMButtonDblClk)
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(WM_VIEW_PICTUREDIALOG, OnPictureFileDialog)
ON_MESSAGE(WM_VIEW_SETFONTS, OnSetFontsMsg)
ON_MESSAGE(WM_VIEW_REDRAWSHAPE, OnRedrawShapeMsg)
ON_MESSAGE(WM_VIEW_PICTURE_DRAWN, OnPictureDrawn)
ON_COMMAND(ID_EDIT_REPEAT, OnRepeatCommand)
ON_COMMAND_RANGE(ID_NODE_ADD, ID_NODE_ALIGN, OnNodeCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_NODE_ADD, ID_NODE_ALIGN, OnUpdateNodeCommand)
ON_COMMAND(ID_EDIT_CANCEL_SELECT, OnCancelSelect)
ON_COMMAND(ID_SNAP_GRID, OnSnapGrid)
ON_COMMAND(ID_SNAP_GUIDE, OnSnapGuideline)
ON_COMMAND(ID_SNAP_OBJECT, OnSnapObject)
ON_UPDATE_COMMAND_UI(ID_SNAP_GRID, OnUpdateSnapCommand)
ON_UPDATE_COMMAND_UI(ID_SNAP_GUIDE, OnUpdateSnapCommand)
ON_UPDATE_COMMAND_UI(ID_SNAP_OBJECT, OnUpdateSnapCommand)
ON_COMMAND(ID_VIEW_TRANSFORM, OnTransform)
ON_UPDATE_COMMAND_UI(ID_VIEW_TRANSFORM, OnUpdateTransform)
ON_COMMAND(ID_EDIT_CUT, OnEditCut)
ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_CLOSE_CURVE, OnUpdateCloseFinish)
ON_COMMAND(ID_DRAW_END, OnEndDraw)
ON_COMMAND(ID_DRAW_SPIRAL, OnDrawSpiral)
ON_UPDATE_COMMAND_UI(ID_DRAW_SPIRAL, OnUpdateDrawSpiral)
ON_COMMAND(ID_DRAW_FINISH_POLYLINE, OnFinishPolyLine)
ON_COMMAND(ID_DRAW_INPUT_COOR, OnInputCoordinates)
ON_UPDATE_COMMAND_UI(ID_DRAW_FINISH_POLYLINE, OnUpdateToolMenuItem)
ON_UPDATE_COMMAND_UI(ID_DRAW_FINISH_CURVE, OnUpdateToolMenuItem)
ON_UPDATE_COMMAND_UI(ID_DRAW_INPUT_COOR, OnUpdateToolMenuItem)
ON_COMMAND(ID_DRAW_FINISH_CURVE, OnFinishCurve)
ON_COMMAND(ID_DRAW_CLOSE_CURVE, OnCloseFinishCurve)
ON_COMMAND_RANGE(ID_TOOL_PICK, ID_TOOL_PICK, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_TOOL_PICK, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_TOOL_EDITNODE, ID_TOOL_EDITNODE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_TOOL_EDITNODE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_POINT, ID_DRAW_POINT, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_POINT, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_LINE, ID_DRAW_LINE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_LINE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_CURVE, ID_DRAW_CURVE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_CURVE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_RECT, ID_DRAW_RECT, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_RECT, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_CIRCLE, ID_DRAW_CIRCLE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_CIRCLE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_ELLIPSE, ID_DRAW_ELLIPSE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_ELLIPSE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_POLYGON, ID_DRAW_POLYGON, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_POLYGON, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_TEXT, ID_DRAW_TEXT, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_TEXT, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_BARCODE, ID_DRAW_BARCODE, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_BARCODE, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_TIMER, ID_DRAW_TIMER, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_TIMER, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_INPUT, ID_DRAW_INPUT, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_INPUT, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_OUTPUT, ID_DRAW_OUTPUT, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_OUTPUT, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_EXTAXIS, ID_DRAW_EXTAXIS, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_EXTAXIS, OnUpdateToolCommand)
ON_COMMAND_RANGE(ID_DRAW_ENCODER, ID_DRAW_ENCODER, OnToolCommand)
ON_UPDATE_COMMAND_UI(ID_DRAW_ENCODER, OnUpdateToolCommand)
ON_COMMAND(ID_ZOOM_WINDOW, OnZoomWindow)
ON_COMMAND(ID_ZOOM_PAN, OnZoomPan)
ON_COMMAND(ID_ZOOM_IN, OnZoomIn)
ON_COMMAND(ID_ZOOM_OUT, OnZoomOut)
ON_COMMAND(ID_ZOOM_ALL, OnZoomFitScreen)
ON_COMMAND(ID_ZOOM_FIT, OnZoomFitScreen)
ON_COMMAND(ID_ZOOM_SELECTED, OnZoomSelected)
ON_COMMAND(ID_ZOOM_WORKSPACE, OnZoomWorkspace)
ON_UPDATE_COMMAND_UI(ID_ZOOM_WINDOW, OnUpdateZoomCommand)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_PAN, ID_ZOOM_WORKSPACE, OnUpdateZoomCommand)
ON_UPDATE_COMMAND_UI(ID_ZOOM_FIT, OnUpdateZoomCommand)
ON_COMMAND_RANGE(ID_ZOOM_FACTOR_FIRST, ID_ZOOM_FACTOR_LAST, OnZoomFactor)
ON_UPDATE_COMMAND_UI_RANGE(ID_ZOOM_FACTOR_FIRST, ID_ZOOM_FACTOR_LAST, OnUpdateZoomFactor)
END_MESSAGE_MAP()

namespace {
int g_nViewCounter = 0;

// Half a tracker handle, pixels.
constexpr int kHandle = 3;

QColor ColorOf(DWORD rgb)
{
    return QColor(int(rgb & 0xFF), int((rgb >> 8) & 0xFF), int((rgb >> 16) & 0xFF));
}
}  // namespace

COrvCADView::COrvCADView()
{
    m_nLastHScrollCode = 8;
    m_nViewNumber = g_nViewCounter++;
    m_pCurTool = std::make_unique<CBaseTool>(this);
    m_nLastCmdKind = m_nSavedCmdKind = 1;
    m_sizeExtent = SIZE{40000, 40000};
}

COrvCADView::~COrvCADView()
{
    CViewFrameCalls::Get().ViewGone(this);
    // The tools may still show a band: they go while the view is whole.
    m_pPickTool.reset();
    m_pCurTool.reset();
}

QWidget* COrvCADView::CreateWidget(QWidget* pParent)
{
    return new CViewWidget(this, pParent);
}

LRESULT COrvCADView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEMOVE) {
        OnMouseMove(UINT(wParam), CPoint(lParam));
        return 0;
    }
    return CZoomView::WindowProc(message, wParam, lParam);
}

void COrvCADView::OnInitialUpdate()
{
    const SIZE c = GetClientSize();
    constexpr SIZE kStep{400, 400};
    if (auto* w = dynamic_cast<CViewWidget*>(GetWidget()))
        w->SetScrollSizes(m_sizeExtent, kStep, kStep);
    m_ptScrollPos = POINT{(m_sizeExtent.cx - c.cx) / 2, (m_sizeExtent.cy - c.cy) / 2};
    if (auto* w = dynamic_cast<CViewWidget*>(GetWidget()))
        w->SetScrollPositions(m_ptScrollPos);
    if (auto* splitter = dynamic_cast<CRulerSplitterWnd*>(GetParent()))
        splitter->ShowRulers(CParaMgr::Instance()->m_DrawPar.bShowRuler);
    OnUpdate(nullptr, 0, nullptr);
    ApplyPendingFit();
    CViewFrameCalls::Get().SetStatusText(382, FormatZoomText());
    if (GetDocument()) {
        SetPickTool();
        // Before the focus: taking it activates the drawing's tab, whose
        // paint is the view's first one and draws the shapes anew. Set
        // after it, the flag would have them drawn anew once more.
        SetFrameRedraw();
        SetFocus();
    }
}

void COrvCADView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    if (lHint == DOC_HINT_NEW_PICTURE)
        m_bPictureShown = false;
    UpdateClientRectF();
    UpdateRulers(3, CPoint(), CPoint());
    UpdateRulers(0, CPoint(), CPoint());
    Invalidate(TRUE);
}

void COrvCADView::OnSize(UINT, int, int)
{
    m_bBackValid = false;
    UpdateClientRectF();
    m_nRedrawState = 2;
    UpdateRulers(0, CPoint(), CPoint());
    ApplyPendingFit();
}

void COrvCADView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != IDT_WHEELZOOM)
        return;
    KillTimer(IDT_WHEELZOOM);
    m_bWheelZooming = 0;
}

BOOL COrvCADView::HasSelectedTracker()
{
    const CBaseDoc* doc = GetDocument();
    return doc && !doc->GetShapeList().empty() && m_bTrackerShown && !doc->GetSelection().empty();
}

bool COrvCADView::HasSelectedTracker() const
{
    return const_cast<COrvCADView*>(this)->HasSelectedTracker() != FALSE;
}

BOOL COrvCADView::HasSelectedShape()
{
    const CBaseDoc* doc = GetDocument();
    return doc && !doc->GetSelection().empty();
}

void COrvCADView::SetPickState()
{
    SetPickTool();
}

void COrvCADView::PaintWindow(int)
{
    Redraw();
}

void COrvCADView::Redraw()
{
    Invalidate(TRUE);
    if (GetClientWidget())
        GetClientWidget()->repaint();
}

void COrvCADView::SetFrameRedraw()
{
    m_bBackValid = false;
    if (m_pFrame)
        m_pFrame->m_bRedraw = 1;
}

void COrvCADView::InvalidateShapeCache()
{
    m_cache.Clear();
    m_bBackValid = false;
    Invalidate(TRUE);
}

// ---- input ----

void COrvCADView::HoldPress(bool bHeld)
{
    if (m_bPressHeld == bHeld)
        return;
    m_bPressHeld = bHeld;
    if (bHeld)
        ++m_bBusy;
    else if (m_bBusy > 0)
        --m_bBusy;
}

bool COrvCADView::FinishHeldPress()
{
    QWidget* w = GetClientWidget();
    if (!m_bPressHeld || !w || (m_nToolState != 1 && GetToolKind() == CAD_TOOL_EDITNODE))
        return false;
    const QPoint q = w->mapFromGlobal(QCursor::pos());
    OnLButtonUp(0, CPoint(q.x(), q.y()));
    return true;
}

void COrvCADView::OnLButtonDown(UINT nFlags, CPoint point)
{
    SetFocus();
    // Until the release the press belongs to a drag or a drawing: a new,
    // opened or saved document must wait for it.
    HoldPress(true);
    if (InZoomMode()) {
        m_bZoomMode = 1;
        CZoomView::OnLButtonDown(nFlags, point);
        return;
    }
    m_bZoomMode = 0;
    tagPOINTF d = DP2LP(point);
    const int k = GetToolKind();
    // While the offset pane is shown, a click with the pick tool offsets.
    if (k == CAD_TOOL_PICK && OffsetAtPoint(d))
        return;
    if (*m_pbShowGuides && GuidePress(point))
        return;
    m_ptfDown = d;
    if (k != 1 && k != 2)
        SnapPoint(d);
    m_bPickToolPressed = 0;
    const bool trackerFirst = k == CAD_TOOL_PICK || (k >= CAD_TOOL_POLYLINE && k <= CAD_TOOL_ENCODER);
    if (trackerFirst && HasSelectedTracker() && m_pPickTool && m_pPickTool->OnLButtonDown(nFlags, d, point)) {
        m_bPickToolPressed = 1;
    } else if (m_pCurTool) {
        m_pCurTool->OnLButtonDown(nFlags, k == CAD_TOOL_EDITNODE ? m_ptfDown : d, point);
        if (k == CAD_TOOL_EDITNODE)
            Redraw();  // the node marks changed
    }
    if (IsPlacingTool(k)) {
        ReturnToPick();
        m_nRedrawState = 3;
        // A new text or code: the user types its text at once.
        if (k == CAD_TOOL_TEXT || k == CAD_TOOL_BARCODE)
            CViewFrameCalls::Get().FocusObjPropText();
    }
}

void COrvCADView::OnLButtonUp(UINT nFlags, CPoint point)
{
    const auto released = qScopeGuard([this] { HoldPress(false); });
    if (InZoomMode()) {
        m_bZoomMode = 1;
        CZoomView::OnLButtonUp(nFlags, point);
        return;
    }
    m_bZoomMode = 0;
    tagPOINTF d = DP2LP(point);
    GuideDrop(point);
    m_ptfUp = d;
    m_nDragVGuide = m_nDragHGuide = -1;
    SnapPoint(d);
    if (m_bPickToolPressed) {
        if (m_pPickTool)
            m_pPickTool->OnLButtonUp(nFlags, d, point);
    } else if (m_pCurTool) {
        const int k = GetToolKind();
        if (k == CAD_TOOL_PICK && m_nRedrawState == 0)
            m_nRedrawState = 1;
        m_pCurTool->OnLButtonUp(nFlags, k == CAD_TOOL_EDITNODE ? m_ptfUp : d, point);
    }
    m_bPickToolPressed = 0;
    // The click chose the shaping dialog's target (unsnapped, as clicked).
    if (GetToolKind() == CAD_TOOL_PICK)
        CViewFrameCalls::Get().OverlayClick(this, DP2LP(point));
}

void COrvCADView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (m_pCurTool)
        m_pCurTool->OnLButtonDblClk(nFlags, DP2LP(point), point);
}

void COrvCADView::OnRButtonDown(UINT nFlags, CPoint point)
{
    const int k = GetToolKind();
    static const int kEnds[] = {3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 18};
    const auto* sketch = dynamic_cast<const CSketchTool*>(m_pCurTool.get());
    // A polyline or curve in progress keeps drawing: the release shows its
    // tool's menu (finish, typed coordinates, finish closed).
    m_bToolMenu = sketch && sketch->IsDrawing() && (k == CAD_TOOL_POLYLINE || k == CAD_TOOL_CURVE);
    if (m_bToolMenu)
        return;
    // A line or curve in progress ends (or is dropped) on this press.
    m_bRightEndedDrawing = sketch && sketch->IsDrawing();
    if (std::find(std::begin(kEnds), std::end(kEnds), k) != std::end(kEnds)) {
        OnLButtonUp(0, point);
        ReturnToPick();
        return;
    }
    if (m_pCurTool)
        m_pCurTool->OnRButtonDown(nFlags, DP2LP(point), point);
    if (m_bPickToolPressed && m_pPickTool) {
        m_pPickTool->OnRButtonDown(nFlags, DP2LP(point), point);
        m_bPickToolPressed = 0;
    }
}

void COrvCADView::OnRButtonUp(UINT nFlags, CPoint point)
{
    if (m_nViewMode == VIEW_MODE_ZOOMBOX) {
        m_bZoomMode = 1;
        OnZoomOut();
        return;
    }
    if (m_nViewMode == VIEW_MODE_PAN) {
        m_bZoomMode = 1;
        ReturnToPick();
        return;
    }
    // With the offset pane shown a right click first drops the selection,
    // then closes the pane.
    if (CViewFrameCalls::Get().IsOffsetPaneShown()) {
        if (HasSelectedTracker()) {
            if (auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument()))
                doc->ClearSelection();
            SetFrameRedraw();
            Invalidate(TRUE);
        } else {
            CViewFrameCalls::Get().HideOffsetPane();
        }
        return;
    }
    m_bZoomMode = 0;
    if (std::exchange(m_bToolMenu, false)) {
        ShowToolMenu(ToScreen(point));
        return;
    }
    if (m_pCurTool)
        m_pCurTool->OnRButtonUp(nFlags, point);
    if (std::exchange(m_bRightEndedDrawing, false))
        return;
    ShowRightMenu(ToScreen(point));
}

void COrvCADView::OnMButtonDown(UINT, CPoint point)
{
    OnMouseMove(0, point);
    CZoomView::OnMButtonDown(0, point);
}

void COrvCADView::OnMButtonUp(UINT, CPoint)
{
    OnUpdate(nullptr, 0, nullptr);
}

void COrvCADView::OnMButtonDblClk(UINT, CPoint)
{
    OnZoomWorkspace();
}

void COrvCADView::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bWheelZooming)
        return;
    if ((nFlags & MK_MBUTTON) || InZoomMode()) {
        if (!(nFlags & MK_MBUTTON))
            m_bZoomMode = 1;
        CZoomView::OnMouseMove(nFlags, point);
        UpdateRulers(3, CPoint(), point);
        OnSetCursor();
        return;
    }
    m_bZoomMode = 0;
    // A release that never came (a window took the mouse meanwhile) ends the press.
    if (!(nFlags & MK_LBUTTON))
        HoldPress(false);
    const tagPOINTF d = DP2LP(point);
    m_ptfCursor = d;
    if (*m_pbShowGuides && GuideMove(nFlags, point, d))
        return;
    tagPOINTF snapped = d;
    m_nSnapResult = SnapPoint(snapped);
    if (m_bPickToolPressed) {
        if (m_pPickTool)
            m_pPickTool->OnMouseMove(nFlags, snapped, point);
    } else if (m_pCurTool) {
        m_pCurTool->OnMouseMove(nFlags, GetToolKind() == CAD_TOOL_EDITNODE ? d : snapped, point);
    }
    OnSetCursor();
    UpdateRulers(3, CPoint(), point);
    UpdateStatusBar();
}

BOOL COrvCADView::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (nFlags != 0 || !m_bWheelZoom || CViewFrameCalls::Get().GetCurDevWorkState() != 0)
        return FALSE;
    // The drawing point under the cursor stays there.
    CPoint client = pt;
    if (QWidget* w = GetClientWidget()) {
        const QPoint q = w->mapFromGlobal(QPoint(pt.x, pt.y));
        client = CPoint(q.x(), q.y());
    }
    const tagPOINTF before = DP2LP(client);
    if (zDelta > 0)
        OnZoomIn();
    else
        OnZoomOut();
    const tagPOINTF after = DP2LP(client);
    m_ptfCenter.x += before.x - after.x;
    m_ptfCenter.y += before.y - after.y;
    SetZoomScale(m_fZoomScale);
    OnUpdate(nullptr, 0, nullptr);
    if (m_pCurTool)
        m_pCurTool->OnMouseWheel(0, zDelta, client);
    m_bWheelZooming = 1;
    SetTimer(IDT_WHEELZOOM, 300, nullptr);
    return TRUE;
}

void COrvCADView::OnKeyDown(UINT nChar, UINT, UINT)
{
    // A Space press the end-draw shortcut did not take toggles on its release.
    if (nChar == VK_SPACE)
        m_bSpaceUpTaken = false;
    if (m_pCurTool)
        m_pCurTool->OnKeyDown(nChar);
}

void COrvCADView::OnKeyUp(UINT nChar, UINT, UINT)
{
    // The release of the end-draw shortcut's key ends its press; only a
    // Space press of its own toggles.
    if (!std::exchange(m_bSpaceUpTaken, false) && nChar == VK_SPACE)
        OnRepeatCommand();
}

BOOL COrvCADView::OnSetCursor()
{
    if (InZoomMode())
        return CZoomView::OnSetCursor();
    // The shaping dialog waits for the target: its mode's cursor shows it.
    if (CViewFrameCalls::Get().OverlaySetCursor(this))
        return TRUE;
    const int k = GetToolKind();
    if ((k == 1 || (k >= 3 && k <= 11)) && HasSelectedTracker() && m_pPickTool && m_pPickTool->OnSetCursor())
        return TRUE;
    if (m_pCurTool && m_pCurTool->OnSetCursor())
        return TRUE;
    if (QWidget* w = GetClientWidget()) {
        if (k == 1 && IsOverShape(m_ptfCursor))
            w->setCursor(Qt::PointingHandCursor);  // the pick tool would take this shape
        else if (k == CAD_TOOL_TEXT)
            w->setCursor(IsOverCircle(m_ptfCursor) ? TextOnCircleCursor() : QCursor(Qt::IBeamCursor));
        else
            w->setCursor(k >= 4 && k <= 19 ? Qt::CrossCursor : Qt::ArrowCursor);
    }
    return TRUE;
}

bool COrvCADView::IsOverCircle(const tagPOINTF& q) const
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetDocument());
    CBaseShape* found = nullptr;
    return doc && doc->FindCircleAtPoint(q, found);
}

// The text tool over a circle: a text cursor beside an arc, since a click
// there writes the text along the circle.
const QCursor& COrvCADView::TextOnCircleCursor()
{
    static const QCursor cursor = [] {
        QPixmap pix(24, 24);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1.5));
        p.drawLine(QPointF(6, 2), QPointF(6, 16));
        p.drawLine(QPointF(3, 2), QPointF(9, 2));
        p.drawLine(QPointF(3, 16), QPointF(9, 16));
        p.drawArc(QRectF(8, 8, 14, 14), 30 * 16, 120 * 16);
        p.end();
        return QCursor(pix, 6, 9);
    }();
    return cursor;
}

bool COrvCADView::IsOverShape(const tagPOINTF& q) const
{
    const CBaseDoc* doc = GetDocument();
    if (!doc)
        return false;
    // Twice the selection accuracy, in drawing units at this zoom.
    const float t = 2 * CParaMgr::Instance()->m_DrawPar.fSelectACC;
    const double m = m_fZoomScale > 0 ? t * GetBaseScale() / m_fZoomScale : t;
    for (const CBaseShape* shape : doc->GetShapeVector()) {
        if (!shape->IsVisible())
            continue;
        const Gdiplus::RectF r = shape->GetRectangle();  // y up: Y is the top edge
        if (q.x < r.X - m || q.x > r.X + r.Width + m || q.y > r.Y + m || q.y < r.Y - r.Height - m)
            continue;
        const bool inside = q.x >= r.X && q.x <= r.X + r.Width && q.y <= r.Y && q.y >= r.Y - r.Height;
        if (shape->GetShapeKind() == CAD_SHAPE_FILLED ? inside : shape->IsMe(q, m))
            return true;
        // The click takes these texts anywhere in their box: so does the cursor.
        if (inside && COrvCADDoc::PicksByBox(shape))
            return true;
    }
    return false;
}

// ---- status bar and rulers ----

CString COrvCADView::FormatSnapStatus(int grid, int guide, int object, CLang* lang)
{
    auto on = [&](int v) { return lang->GetString(v ? L"IDS_SWITCH_ON" : L"IDS_SWITCH_OFF"); };
    return lang->GetString(L"IDS_SNAP") + L": " + lang->GetString(L"IDS_SET_G_GRID") + on(grid) + L" " +
           lang->GetString(L"IDS_GUID_LINE") + on(guide) + L" " + lang->GetString(L"IDS_OBJECT") + on(object);
}

void COrvCADView::UpdateStatusBar()
{
    QWidget* w = GetClientWidget();
    if (!w)
        return;
    const QPoint q = w->mapFromGlobal(QCursor::pos());
    if (!w->rect().contains(q))
        return;
    CViewFrameCalls& frame = CViewFrameCalls::Get();
    CLang* lang = CLang::Instance();
    frame.SetStatusText(380, FormatSnapStatus(*m_pbSnapGrid, *m_pbSnapGuide, *m_pbSnapObject, lang));
    if (frame.GetActiveView() != this)
        return;
    const tagPOINTF d = DP2LP(POINT{q.x(), q.y()});
    CString pos;
    pos.Format(L"%s:%3d,%3d; %s: %.3f,%.3f", (LPCTSTR)lang->GetString(L"IDS_DEV_COR"), q.x(), q.y(),
               (LPCTSTR)lang->GetString(L"IDS_PAPER_COR"), double(d.x), double(d.y));
    frame.SetStatusText(381, pos);
    frame.SetStatusText(382, FormatZoomText());
}

tagRulerInfo COrvCADView::GetRulerInfo(int kind, CPoint second) const
{
    tagRulerInfo info;
    info.nKind = kind;
    info.ptCursor = second;
    info.sizeExtent = m_sizeExtent;
    info.fScale = m_fZoomScale;
    info.ptOffset = m_ptScrollOffset;
    info.ptOrigin = m_ptOrigin;
    return info;
}

void COrvCADView::UpdateRulers(int kind, CPoint, CPoint second)
{
    if (auto* splitter = dynamic_cast<CRulerSplitterWnd*>(GetParent()))
        splitter->SyncRulers(GetRulerInfo(kind, second));
}

// ---- painting ----

namespace {

// Moves the picture by (dx, dy) pixels inside its own buffer: one pass over
// the memory, where a copy into a second buffer touches twice as much.
void ScrollInPlace(QImage& img, int dx, int dy)
{
    const int w = img.width(), h = img.height();
    if (dx == 0 && dy == 0)
        return;
    if (std::abs(dx) >= w || std::abs(dy) >= h)
        return;  // nothing of the old picture stays in view
    const qsizetype bpl = img.bytesPerLine();
    const int px = img.depth() / 8;
    uchar* bits = img.bits();
    const int rows = h - std::abs(dy);
    if (dx == 0) {
        // Whole lines: one move of every kept line at once.
        uchar* from = bits + (dy < 0 ? -dy : 0) * bpl;
        uchar* to = bits + (dy > 0 ? dy : 0) * bpl;
        std::memmove(to, from, size_t(rows) * size_t(bpl));
        return;
    }
    const size_t len = size_t(w - std::abs(dx)) * size_t(px);
    const int fromX = (dx < 0 ? -dx : 0) * px, toX = (dx > 0 ? dx : 0) * px;
    // Lines moving down are moved from the bottom up, so none is overwritten before it is read.
    for (int k = 0; k < rows; ++k) {
        const int y = dy > 0 ? h - 1 - k : k;  // target line
        std::memmove(bits + y * bpl + toX, bits + (y - dy) * bpl + fromX, len);
    }
}

}  // namespace

namespace {
// A slice of the first picture: short enough that a host's request waits
// little for the UI thread, long enough that the slices' own costs stay small.
int g_nFirstPictureSliceMs = 25;
}  // namespace

void COrvCADView::SetFirstPictureSlice(int nMs)
{
    g_nFirstPictureSliceMs = std::max(nMs, 0);
}

int COrvCADView::GetFirstPictureSlice()
{
    return g_nFirstPictureSliceMs;
}

void COrvCADView::PaintBuffered(QPainter& p)
{
    using Clock = CShapePathCache::Clock;
    QWidget* w = GetClientWidget();
    const QSize size = w ? w->size() : QSize(GetClientSize().cx, GetClientSize().cy);
    if (size.isEmpty())
        return;
    SetClientSize(0, 0);  // the window's size holds from here
    // The drawing is fitted to the size the window has when it is first
    // seen at its shown size.
    ApplyPendingFit();
    if (WindowAtShownSize())
        m_nPendingFit = 0;
    const QTransform xf = GetMapping();
    // A view made before the main window was known finds it now.
    if (!m_pFrame)
        if (CWinApp* app = AfxGetApp())
            m_pFrame = dynamic_cast<CBaseFrame*>(app->m_pMainWnd);
    const bool frameRedraw = m_pFrame && m_pFrame->m_bRedraw;
    // The direction switch holds for every view, painted or not when it flipped.
    if (const int dirs = CParaMgr::Instance()->m_nShowPathDirection; dirs != m_nPaintedDirections) {
        m_nPaintedDirections = dirs;
        m_bBackValid = false;
    }
    if (frameRedraw) {
        m_cache.Clear();  // the shapes must be drawn anew
        m_bBackValid = false;
    }
    m_cache.SetPixelSize(1 / std::sqrt(std::abs(xf.determinant())));
    CBaseDoc* doc = GetDocument();
    // The first picture of a drawing takes slices of the UI thread: a big
    // one opened for a host would hold every other host until it is drawn.
    const bool sliced = doc && !m_bPictureShown && g_nFirstPictureSliceMs > 0;
    const Clock::time_point until =
        sliced ? Clock::now() + std::chrono::milliseconds(g_nFirstPictureSliceMs) : CShapePathCache::kNoLimit;
    if (sliced)
        m_cache.DropCoarse(xf.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(size))));
    const bool synced = !doc || m_cache.Sync(doc->GetShapeList(), doc->GetShapeListRevision(), until);
    // A picture in the making goes on as it was begun, or not at all.
    const bool goOn = m_bPartial && m_bBackValid && !frameRedraw && m_imgBack.size() == size && xf == m_xfBack &&
                      m_cache.GetDrops() == m_nPictureDrops;
    // The frame's flag (set by every document edit) means the picture is stale.
    const bool sameGeometry = !frameRedraw && m_bBackValid && !m_bPartial && synced && m_imgBack.size() == size;
    if (goOn || (sameGeometry && xf == m_xfBack)) {
        // The buffer is up to date, or its picture goes on below.
    } else if (sameGeometry && xf.m11() == m_xfBack.m11() && xf.m22() == m_xfBack.m22()) {
        // A pan: scroll what is there and paint only the strips that came in.
        const int dx = int(std::lround(xf.dx() - m_xfBack.dx()));
        const int dy = int(std::lround(xf.dy() - m_xfBack.dy()));
        ScrollInPlace(m_imgBack, dx, dy);
        QPainter q(&m_imgBack);
        QRegion exposed(QRect(QPoint(0, 0), size));
        exposed -= QRect(QPoint(dx, dy), size);
        q.setClipRegion(exposed);
        q.fillRect(m_imgBack.rect(), ColorOf(*m_pclrBackground));
        m_xfBack = xf;
        DrawBackground(q);
    } else {
        if (m_imgBack.size() != size) {
            // The old buffer goes with it. The new one's pages mapped at
            // once: faulted in one by one by the first fill, they cost more
            // than the paint.
            m_imgBack = kvt::MappedImage(size, QImage::Format_RGB32);
            if (m_imgBack.isNull())
                m_imgBack = QImage(size, QImage::Format_RGB32);
        }
        QPainter q(&m_imgBack);
        q.fillRect(m_imgBack.rect(), ColorOf(*m_pclrBackground));
        m_xfBack = xf;
        // The shapes come in slices, over what lies under them.
        m_cache.StopDrawingAside();  // of a picture begun before
        m_bPartial = sliced;
        m_rcPartialSelection.reset();
        m_bShapesBegun = false;
        m_bAside = false;
        m_nPictureDrops = m_cache.GetDrops();
        if (sliced)
            DrawBackdrop(q);
        else
            DrawBackground(q);
    }
    m_bBackValid = true;
    if (m_bPartial && synced && DrawShapesSome(until))
        m_bPartial = false;
    // A picture of no shapes (a drawing still being opened) is no first picture.
    if (!m_bPartial && doc && !doc->GetShapeList().empty())
        m_bPictureShown = true;
    if (m_nRedrawState != 2)
        m_nRedrawState = 0;
    if (frameRedraw)
        m_pFrame->m_bRedraw = 0;
    p.drawImage(0, 0, m_imgBack);
    // The next slice once the event loop had its turn (a picture painted
    // aside asks for its paint once painted).
    if (m_bPartial && !(m_bAside && m_bBackValid) && w)
        QMetaObject::invokeMethod(
            w, [w] { w->update(); }, Qt::QueuedConnection);
}

bool COrvCADView::DrawShapesSome(CShapePathCache::Clock::time_point until)
{
    if (!m_bShapesBegun) {
        const CBaseFrame* frame = m_pFrame;
        m_cache.BeginDraw(
            m_xfBack.inverted().mapRect(QRectF(m_imgBack.rect())),
            [frame](int pen) { return frame ? frame->GetPenColor(pen) : 0u; }, m_nPaintedDirections != 0);
        m_bShapesBegun = true;
        m_bAside = false;
    }
    int drawn = 0;
    for (;;) {
        if (m_bAside) {
            drawn = m_cache.TakeDrawnAside(m_imgBack);
            if (drawn == 0)
                return false;  // its end brings the next paint
            m_bAside = false;
            if (drawn < 0)
                break;
        }
        // Outlines are painted aside while the UI thread goes on, up to the
        // next picture shape; those (and a few outlines) are painted here.
        const HWND hwnd = m_hWnd;
        m_bAside =
            m_cache.DrawAside(m_imgBack, m_xfBack, [hwnd] { ::PostMessageW(hwnd, WM_VIEW_PICTURE_DRAWN, 0, 0); });
        if (m_bAside)
            return false;
        QPainter q(&m_imgBack);
        q.setRenderHint(QPainter::Antialiasing, false);
        q.setBrush(Qt::NoBrush);
        q.setTransform(m_xfBack, true);
        drawn = m_cache.DrawSome(q, until);
        if (drawn != 0 || CShapePathCache::Clock::now() >= until)
            break;
    }
    if (drawn < 0)
        m_bBackValid = false;  // entries went meanwhile: the picture is begun anew
    return drawn > 0;
}

LRESULT COrvCADView::OnPictureDrawn(WPARAM, LPARAM)
{
    Invalidate(FALSE);
    return 0;
}

void COrvCADView::DrawBackground(QPainter& p)
{
    DrawBackdrop(p);
    DrawShapes(p);
}

void COrvCADView::DrawBackdrop(QPainter& p)
{
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    const int cx = int(par.fMoveRotateX), cy = int(par.fMoveRotateY);
    if (*m_pbShowGrid)
        DrawGrid(p, cx, cy);
    if (*m_pbShowGuides)
        DrawGuideLines(p, cx, cy);
    if (par.nShowCrossLine)
        DrawCrossLines(p, cx, cy);
    if (par.nShowWk)
        DrawWorkArea(p, par.nRoundWk != 0);
}

void COrvCADView::DrawGrid(QPainter& p, int cx, int cy)
{
    const float spacing = *m_pfGridSpacing;
    if (!*m_pbShowGrid || !(spacing * m_fZoomScale > 1))
        return;
    // A spacing beyond half the extent leaves no division: no grid.
    const int n = int(20000.0 / spacing);
    if (n < 1)
        return;
    const CPoint C = LP2DP(tagPOINTF{float(cx), float(cy)});
    const CPoint E = LP2DP(tagPOINTF{20000, 20000});
    const int ey = std::abs(E.y - C.y), ex = std::abs(E.x - C.x);
    if (ey / n < 2)
        return;
    const double f = double(ey) / n;
    const QSize size = p.device() ? QSize(p.device()->width(), p.device()->height()) : QSize();
    QPen pen(ColorOf(*m_pclrGrid), 0);
    p.setPen(pen);
    for (int i = 0; i <= n; ++i) {
        const int g = int(std::lround(i * f));
        for (int x : {C.x + g, C.x - g})
            if (x > 0 && x < size.width())
                DrawAxisLine(p, x, C.y + ey, x, C.y - ey);
        for (int y : {C.y + g, C.y - g})
            if (y > 0 && y < size.height())
                DrawAxisLine(p, C.x + ex, y, C.x - ex, y);
        if (C.x + g > size.width() && C.x - g < 0 && C.y + g > size.height() && C.y - g < 0)
            break;  // every further line lies outside
    }
}

void COrvCADView::DrawCrossLines(QPainter& p, int cx, int cy)
{
    const CPoint C = LP2DP(tagPOINTF{float(cx), float(cy)});
    const CPoint E = LP2DP(tagPOINTF{20000, 20000});
    const int ex = std::abs(E.x - C.x);
    QPen pen(ColorOf(*m_pclrCross), 1, Qt::DotLine);
    p.setPen(pen);
    DrawAxisLine(p, C.x - ex, C.y, E.x, C.y);
    DrawAxisLine(p, C.x, E.y, C.x, C.y + std::abs(C.y - E.y));
}

void COrvCADView::DrawWorkArea(QPainter& p, bool bEllipse)
{
    const tagDrawPar& par = CParaMgr::Instance()->m_DrawPar;
    m_rcfWorkArea = Gdiplus::RectF(par.fWkX, par.fWkY + par.fWkHeight, par.fWkWidth, par.fWkHeight);
    const CPoint tl = LP2DP(tagPOINTF{m_rcfWorkArea.X, m_rcfWorkArea.Y});
    const CPoint br = LP2DP(tagPOINTF{m_rcfWorkArea.X + m_rcfWorkArea.Width, m_rcfWorkArea.Y - m_rcfWorkArea.Height});
    p.setPen(QPen(ColorOf(*m_pclrWorkArea), 1));
    p.setBrush(Qt::NoBrush);
    if (bEllipse) {
        p.drawEllipse(QRect(QPoint(tl.x, tl.y), QPoint(br.x, br.y)));
        return;
    }
    DrawAxisLine(p, tl.x, tl.y, br.x, tl.y);
    DrawAxisLine(p, br.x, tl.y, br.x, br.y);
    DrawAxisLine(p, tl.x, br.y, br.x + 1, br.y);
    DrawAxisLine(p, tl.x, tl.y, tl.x, br.y);
    p.fillRect(QRect(QPoint(br.x + 1, tl.y + 5), QPoint(br.x + 5, br.y + 5)), QColor(0x80, 0x80, 0x80));
    p.fillRect(QRect(QPoint(tl.x + 5, br.y + 1), QPoint(br.x + 5, br.y + 5)), QColor(0x80, 0x80, 0x80));
}

void COrvCADView::DrawShapes(QPainter& p)
{
    const CBaseDoc* doc = GetDocument();
    if (!doc)
        return;
    // Only what the clip leaves open needs the shapes (the strips of a pan).
    const QRectF area = p.hasClipping() ? p.clipBoundingRect() : QRectF(0, 0, m_imgBack.width(), m_imgBack.height());
    const QRectF visible = m_xfBack.inverted().mapRect(area);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    p.setTransform(m_xfBack, true);
    const CBaseFrame* frame = m_pFrame;
    m_cache.Draw(
        p, visible, [frame](int pen) { return frame ? frame->GetPenColor(pen) : 0u; }, m_nPaintedDirections != 0);
    p.restore();
}

void COrvCADView::SaveViewImage(const CString& path, int nWhole)
{
    const QString bmp = QString::fromWCharArray((path + L".bmp").GetString());
    CBaseDoc* base = GetDocument();
    if (!nWhole) {
        // An image-library entry: the selection's XML and its thumbnail.
        auto* doc = dynamic_cast<COrvCADDoc*>(base);
        QImage thumb;
        if (!doc || !doc->ExportSelectionXml(&thumb, path) || thumb.isNull())
            return;
        // Beside the drawing, the same way: never through a link.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (buffer.open(QIODevice::WriteOnly) && thumb.save(&buffer, "BMP"))
            kvt::imglib::WriteEntryFile(path + L".bmp", std::string(bytes.constData(), size_t(bytes.size())));
        return;
    }
    // The shapes alone on the background, at the window's size and zoom:
    // no tracker, grid, guides or other overlays.
    QWidget* w = GetClientWidget();
    const QSize size = w ? w->size() : QSize(GetClientSize().cx, GetClientSize().cy);
    if (size.isEmpty())
        return;
    QImage img(size, QImage::Format_RGB32);
    img.fill(ColorOf(*m_pclrBackground));
    if (base) {
        const QTransform xf = GetMapping();
        m_cache.SetPixelSize(1 / std::sqrt(std::abs(xf.determinant())));
        m_cache.Sync(base->GetShapeList(), base->GetShapeListRevision());
        QPainter p(&img);
        p.setBrush(Qt::NoBrush);
        p.setTransform(xf);
        const CBaseFrame* frame = m_pFrame;
        m_cache.Draw(p, xf.inverted().mapRect(QRectF(img.rect())),
                     [frame](int pen) { return frame ? frame->GetPenColor(pen) : 0u; });
    }
    img.save(bmp, "BMP");
}

void COrvCADView::DrawOverlays(QPainter& p)
{
    const QTransform xf = GetMapping();
    Gdiplus::RectF r;
    // A picture in slices is begun anew by any edit, so its selection's box
    // is measured once (a selected import of 200,000 shapes takes long).
    bool bTracker = HasSelectedTracker();
    if (bTracker && m_bPartial) {
        if (!m_rcPartialSelection && GetSelectionRect(r))
            m_rcPartialSelection = r;
        bTracker = m_rcPartialSelection.has_value();
        if (bTracker)
            r = *m_rcPartialSelection;
    } else if (bTracker) {
        bTracker = GetSelectionRect(r);
    }
    if (bTracker) {
        const QRect box = xf.mapRect(QRectF(r.X, r.Y - r.Height, r.Width, r.Height)).toAlignedRect();
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        const int xs[] = {box.left(), box.center().x(), box.right()};
        const int ys[] = {box.top(), box.center().y(), box.bottom()};
        for (int x : xs)
            for (int y : ys)
                if (x != xs[1] || y != ys[1])
                    p.drawRect(x - kHandle, y - kHandle, 2 * kHandle, 2 * kHandle);
    }
    if (m_nViewMode == CAD_TOOL_EDITNODE) {
        p.setPen(QPen(QColor(0, 0, 0xFF), 1));
        p.setBrush(Qt::NoBrush);
        for (CBaseShape* s : GetSelectedShapes())
            for (const tagNodeMark& m : NodeMarks(s)) {
                const QPointF d = xf.map(QPointF(m.pt.x, m.pt.y));
                if (m.nKind == 2) {
                    p.setPen(QPen(QColor(0xFF, 0, 0), 1));
                    p.drawLine(QPointF(d.x() - kHandle, d.y()), QPointF(d.x() + kHandle, d.y()));
                    p.drawLine(QPointF(d.x(), d.y() - kHandle), QPointF(d.x(), d.y() + kHandle));
                    p.setPen(QPen(QColor(0, 0, 0xFF), 1));
                    continue;
                }
                p.setBrush(m.nKind == 1 ? QBrush(QColor(0, 0, 0xFF)) : QBrush(Qt::NoBrush));
                p.drawRect(QRectF(d.x() - kHandle, d.y() - kHandle, 2 * kHandle, 2 * kHandle));
            }
        p.setBrush(Qt::NoBrush);
    }
    if (GetToolKind() == CAD_TOOL_SORT)
        if (auto* doc = dynamic_cast<const COrvCADDoc*>(GetDocument()))
            doc->DrawSortArrows(p, xf);
    if (m_bPickDrag) {
        QRectF band;
        if (m_pickDrag.nHit == PICK_HIT_NONE) {
            const Gdiplus::RectF& b = m_pickDrag.rcBand;
            band = QRectF(b.X, b.Y - b.Height, b.Width, b.Height);
        } else if (GetSelectionRect(r)) {
            QTransform t;
            if (m_pickDrag.nHit == PICK_HIT_MIDDLE)
                t.translate(m_pickDrag.dx, m_pickDrag.dy);
            else
                t = QTransform::fromTranslate(-m_pickDrag.ptRef.x, -m_pickDrag.ptRef.y) *
                    QTransform::fromScale(m_pickDrag.dFx, m_pickDrag.dFy) *
                    QTransform::fromTranslate(m_pickDrag.ptRef.x, m_pickDrag.ptRef.y);
            band = t.mapRect(QRectF(r.X, r.Y - r.Height, r.Width, r.Height));
        }
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(xf.mapRect(band));
    }
    if (m_bBand) {
        QPen pen(QColor(0, 0, 0xFF), 0, Qt::DashLine);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(xf.map(m_pathBand));
    }
    if (m_rcZoomBand.right > m_rcZoomBand.left) {
        p.setPen(QPen(QColor(0, 0, 0xFF), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(m_rcZoomBand.left, m_rcZoomBand.top), QPoint(m_rcZoomBand.right, m_rcZoomBand.bottom)));
    }
}
