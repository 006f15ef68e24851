// The assist toolbar's commands: lock, unlock, unlock all, move to the
// configured position, select by pen, show and hide the selection, and the
// path-direction switch of every view. The handlers choose the document's
// operation; the panes then follow the document.
#include "DialogSelByPen.h"
#include "DlgObjList.h"
#include "FrameCalls.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ZoomView.h"

using namespace kvt::frame;

namespace {

// The drawing's own view (its first), null without one.
COrvCADView* DrawingView(CDocument* doc)
{
    // A null document skips the loop and gives null, so callers can pass in the result of a failed
    // cast. Views of other types are passed over by the cast.
    if (doc)
        for (CView* v : doc->GetViews())
            if (auto* view = dynamic_cast<COrvCADView*>(v))
                return view;
    return nullptr;
}

// The active drawing's own view, shown with its selection tracker and not
// editing nodes.
bool TrackerShownOutsideNodeEdit(COrvCADDoc* doc)
{
    COrvCADView* view = DrawingView(doc);
    return view && view->HasSelectedTracker() && view->m_nViewMode != CAD_TOOL_EDITNODE;
}

}  // namespace

void CMainFrame::OnLockShapes()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!doc)
        return;
    doc->SetSelectionLock(true);
    // The property pane is refreshed after the lock is set, so that it shows the new state.
    ObjPropRefresh(m_paneObjProp.GetDialog(), doc);
}

// Unlike locking, both unlock handlers also need an active view, because they reset its tool state
// at the end. Without one they return before unlocking anything.
void CMainFrame::OnUnlockShapes()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    if (!doc || !view)
        return;
    doc->SetSelectionLock(false);
    // The pane may have no list yet. The document is already unlocked at this point, so the list
    // only follows it.
    if (CDlgObjList* list = m_paneObjList.GetObjList())
        list->OnUnlockSelected();
    view->m_nToolState = 0;
}

void CMainFrame::OnUnlockAllShapes()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    auto* view = dynamic_cast<CBaseView*>(GetActiveView());
    if (!doc || !view)
        return;
    doc->UnlockAll();
    view->m_nToolState = 0;
}

void CMainFrame::OnMoveToOrigin()
{
    if (auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc()))
        doc->MoveSelectionToPosition();
}

void CMainFrame::OnSelectByPen()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    if (!doc)
        return;
    CDialogSelByPen dlg;
    dlg.m_pDoc = doc;
    dlg.m_pView = view;
    // A negative pen counts as no choice: OK then leaves the current selection as it is, just like
    // Cancel.
    if (dlg.DoModal() != IDOK || dlg.m_nPen < 0)
        return;
    SelectShapesOfPen(doc, view, dlg.m_nPen);
}

// Replaces the selection with the unlocked shapes of one pen. With shapes of pens 0, 2 and 2, the
// last one locked, nPen 2 selects only the middle one. The document side is finished before the
// view is touched, so a null view still gets the whole selection made.
void CMainFrame::SelectShapesOfPen(COrvCADDoc* doc, COrvCADView* view, int nPen)
{
    doc->ClearSelection();
    std::vector<CBaseShape*> chosen;
    for (CBaseShape* s : doc->GetShapeList())
        if (!s->IsLocked() && s->GetPenIndex() == nPen)
            chosen.push_back(s);
    doc->SetSelection(chosen);
    // Stays all zero when no shape matches, since bounds are asked only for a non-empty selection;
    // SetSelectionRect below then receives the zero rectangle.
    Gdiplus::RectF box{};
    if (!chosen.empty())
        doc->GetSelectionBounds(box);
    doc->RefreshObjectList();
    doc->RefreshTransformPages(1, 1);
    OnActiveDocumentChanged(doc, view, true);
    doc->SetSelectionRect(box);
    doc->EnableTransformPages(int(chosen.size()));
    doc->OnSelectionChanged();
    m_bRedraw = 1;
    if (!view)
        return;
    // Only panning and zoom-box modes are swapped for the pick tool; other modes stay in force.
    if (view->m_nViewMode == VIEW_MODE_PAN || view->m_nViewMode == VIEW_MODE_ZOOMBOX)
        OnToolPick();
    view->m_bTrackerShown = 1;
    view->Invalidate(TRUE);
    view->UpdateWindow();
}

void CMainFrame::OnViewPathDirection()
{
    // A reference, so the toggle writes straight into the shared parameters: 0 becomes 1, and any
    // other value becomes 0. Because the setting is not tied to one document, the views of all
    // open documents are repainted.
    int& on = CParaMgr::Instance()->m_nShowPathDirection;
    on = on ? 0 : 1;
    for (CDocument* doc : GetAllDocs())
        for (CView* v : doc->GetViews())
            v->Invalidate(TRUE);
    m_bRedraw = 1;
}

void CMainFrame::OnShowShapes()
{
    ShowSelectedShapes(true);
}

void CMainFrame::OnHideShapes()
{
    ShowSelectedShapes(false);
}

void CMainFrame::ShowSelectedShapes(bool bShow)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    COrvCADView* view = DrawingView(doc);
    // With no active drawing doc is null and so is view, so this return also protects the uses of
    // doc below.
    if (!view || !view->HasSelectedTracker())
        return;
    bool changed = false;
    // Only shapes whose state differs are touched. Hiding three selected shapes of which one is
    // already hidden changes two and marks the document modified; hiding them again changes none
    // and leaves the flag alone.
    for (CBaseShape* s : doc->GetSelShapeArray())
        if (s->IsSelected() && s->IsVisible() != bShow) {
            s->SetVisible(bShow);
            changed = true;
        }
    // Hidden shapes stay hidden in the saved drawing.
    if (changed)
        doc->SetModifiedFlag(TRUE);
    view->Invalidate(TRUE);
    m_bRedraw = 1;
}

void CMainFrame::OnUpdateAssistCmd(CCmdUI* pCmdUI)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    auto* view = dynamic_cast<COrvCADView*>(GetActiveView());
    const bool right3 = IsHaveUserPower(3) != FALSE;
    // Reads doc unchecked, so it must stay behind a DrawingView(doc) test, which fails for a null
    // document. A selection with one visible and one hidden shape enables both the show and the
    // hide command.
    auto anySelected = [doc](bool visible) {
        for (CBaseShape* s : doc->GetSelShapeArray())
            if (s->IsVisible() == visible)
                return true;
        return false;
    };
    // Commands without a case below end up disabled.
    bool on = false;
    switch (pCmdUI->m_nID) {
        case ID_LOCK_SHAPE:
            on = TrackerShownOutsideNodeEdit(doc);
            break;
        case ID_UNLOCK_SHAPE:
        case ID_UNLOCK_ALLSHAPE:
            on = right3 && doc && doc->HasLockedShape();
            break;
        case ID_MOVESHAPE_CENTER:
            // Tests the active view, whereas lock, show and hide look at the document's first
            // drawing view, whichever view is active.
            on = right3 && doc && view && doc->HasShapes() && view->HasSelectedTracker() &&
                 view->m_nViewMode != CAD_TOOL_EDITNODE;
            break;
        case ID_SEL_BY_PEN:
            on = right3 && view;
            break;
        case ID_VIEW_PATH:
            on = DrawingView(doc) != nullptr;
            pCmdUI->SetCheck(CParaMgr::Instance()->m_nShowPathDirection != 0);
            pCmdUI->SetText(LangText(L"MENU_VIEW_PATH"));
            break;
        case ID_VIEW_SHOWSHAPE:
            on = DrawingView(doc) && DrawingView(doc)->HasSelectedTracker() && anySelected(false);
            break;
        case ID_VIEW_HIDESHAPE:
            on = DrawingView(doc) && DrawingView(doc)->HasSelectedTracker() && anySelected(true);
            break;
        default:
            break;
    }
    pCmdUI->Enable(on);
}
