/*
 * Passes what the drawing views ask for on to the main frame and its panes. It keeps nothing but
 * the frame pointer, so a call sees the frame's state of that moment and needs the frame alive. A
 * selection change reaches furthest: first the object list, then the active document's rectangle,
 * transform pages and pen.
 */
#include "ViewFrameLink.h"

#include "BaseDoc.h"
#include "BaseView.h"
#include "CadToolKinds.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"

void CViewFrameLink::RunCommand(UINT nID)
{
    m_pFrame->SendMessage(WM_COMMAND, nID, 0);
}

void CViewFrameLink::SetStatusText(UINT nID, const CString& text)
{
    const int index = m_pFrame->m_wndStatusBar.CommandToIndex(nID);
    // CommandToIndex gives -1 when the bar has no pane for this ID; the text is then dropped.
    if (index >= 0)
        m_pFrame->m_wndStatusBar.SetPaneText(index, text);
}

CView* CViewFrameLink::GetActiveView()
{
    return m_pFrame->GetActiveView();
}

int CViewFrameLink::GetCurDevWorkState()
{
    return m_pFrame->GetCurDevWorkState();
}

void CViewFrameLink::HideSortBar()
{
    if (m_pFrame->m_wndSortBar.GetSafeHwnd())
        m_pFrame->m_wndSortBar.ShowPane(FALSE, FALSE, FALSE);
}

void CViewFrameLink::EditCut()
{
    m_pFrame->OnEditCut();
}

bool CViewFrameLink::GetShortcutCopy()
{
    return m_pFrame->m_bShortcutCopy != 0;
}

void CViewFrameLink::SetShortcutCopy(bool bCopied)
{
    m_pFrame->m_bShortcutCopy = bCopied ? 1 : 0;
}

void CViewFrameLink::SelectionChanged()
{
    m_pFrame->RefreshObjectList(2);
    // The view picks without the document: its rectangle and the transform
    // pages follow here.
    if (auto* d = dynamic_cast<COrvCADDoc*>(m_pFrame->GetActiveDoc())) {
        d->UpdateSelectionRect();
        const size_t n = d->GetSelShapeArray().size();
        // With 0 shapes selected both flags are false, with 1 both are true; with 3 the refresh
        // gets false while the pages stay enabled.
        d->RefreshTransformPages(1, n == 1);
        d->EnableTransformPages(n > 0);
        d->UpdateCurrentPen();
    }
}

void CViewFrameLink::FocusObjPropText()
{
    m_pFrame->FocusObjPropText();
}

void CViewFrameLink::ShowTransformPane(CView* pView, int nTab)
{
    auto* view = dynamic_cast<CBaseView*>(pView);
    // A pView that is null or no CBaseView gives the pane a null document and a null view;
    // GetDocument is called only on a view that passed the cast.
    m_pFrame->ShowTransformPane(view ? dynamic_cast<CBaseDoc*>(view->GetDocument()) : nullptr, view, nTab);
}

bool CViewFrameLink::OverlayClick(CView* pView, const tagPOINTF& pt)
{
    return m_pFrame->m_dlgShapeOverlap.OnViewClick(dynamic_cast<CBaseView*>(pView), pt);
}

bool CViewFrameLink::OverlaySetCursor(CView* pView)
{
    return m_pFrame->m_dlgShapeOverlap.OnViewSetCursor(dynamic_cast<CBaseView*>(pView)) != FALSE;
}

bool CViewFrameLink::GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition)
{
    return m_pFrame->GetOffsetValues(fLength, bDeleteOld, bArcTransition);
}

void CViewFrameLink::ViewGone(CView* pView)
{
    m_pFrame->m_dlgTransform.ForgetView(pView);
    m_pFrame->m_dlgShapeOverlap.Forget(pView);
}

void CViewFrameLink::ToolChosen(int nKind)
{
    m_pFrame->RunToolSteps(nKind == CAD_TOOL_EDITNODE);
}

bool CViewFrameLink::IsOffsetPaneShown()
{
    return m_pFrame->m_paneOffset.GetSafeHwnd() && m_pFrame->m_paneOffset.IsVisible();
}

void CViewFrameLink::HideOffsetPane()
{
    // The window test comes first because IsVisible needs a created pane; a pane already hidden is
    // left alone.
    if (m_pFrame->m_paneOffset.GetSafeHwnd() && m_pFrame->m_paneOffset.IsVisible())
        m_pFrame->ShowPane(&m_pFrame->m_paneOffset, FALSE, FALSE, FALSE);
}
