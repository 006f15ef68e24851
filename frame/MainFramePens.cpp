// The pen list follows the active drawing: the pen pane, the pen colours the
// view paints with and the pens remote hosts read and set.
#include "BaseShape.h"
#include "DlgMarkMgr.h"
#include "FrameCalls.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "View.h"

void CMainFrame::FollowPens(COrvCADDoc* pDoc)
{
    int pen = -1;
    if (pDoc) {
        // The first selected shape's pen, else the drawing's own current pen.
        pen = pDoc->m_nCurPen;
        for (CBaseShape* s : pDoc->GetShapeVector())
            if (s->IsSelected()) {
                pen = s->GetPenIndex();
                break;
            }
        m_pPenList = &pDoc->GetDocParam().GetPenList();
        m_pCurPen = &pDoc->m_nCurPen;
    } else {
        m_pPenList = &CParaMgr::Instance()->m_vecPens;
        m_pCurPen = nullptr;
    }
    m_pPenDoc = pDoc;
    if (pDoc && m_paneObjProp.GetDialog())
        pDoc->m_hWndObjProp = m_paneObjProp.GetDialog()->GetSafeHwnd();
    if (CDlgMarkMgr* dlg = GetMarkMgrDlg(); dlg && dlg->GetSafeHwnd()) {
        dlg->m_fnPenChosen = [this](int chosen) { OnPenChosen(chosen); };
        dlg->m_fnPenEdited = [this](int edited) { OnPenEdited(edited); };
        dlg->UpdateList(m_pPenList);
        if (pen >= 0)
            dlg->UpdateContent(pen);
        dlg->Invalidate(TRUE);
    }
    m_bRedraw = 1;  // the shapes take their pens' colours
}

void CMainFrame::SetCurrentPen(CDocument* pDoc, int pen)
{
    if (!pDoc || pDoc != static_cast<CDocument*>(m_pPenDoc))
        return;
    if (CDlgMarkMgr* dlg = GetMarkMgrDlg(); dlg && dlg->GetSafeHwnd())
        dlg->UpdatePenListState(pen);
}

void CMainFrame::ForgetPens(CDocument* pDoc)
{
    if (pDoc && pDoc == static_cast<CDocument*>(m_pPenDoc))
        FollowPens(nullptr);
}

void CMainFrame::OnPenChosen(int pen)
{
    if (m_pCurPen)
        *m_pCurPen = pen;
    COrvCADDoc* doc = m_pPenDoc;
    if (!doc || !doc->HasSelection(1, false) || pen < 0 || pen > 255)
        return;
    doc->SetSelectionPen(static_cast<unsigned char>(pen));
    RefreshObjectList(2);
}

void CMainFrame::OnPenEdited(int pen)
{
    (void)pen;
    // The pens are saved with the drawing; their colours show at once.
    if (m_pPenDoc) {
        m_pPenDoc->SetModifiedFlag(TRUE);
        for (CView* v : m_pPenDoc->GetViews())
            v->Invalidate();
    }
    m_bRedraw = 1;
}

void CMainFrame::FocusObjPropText()
{
    CDialog* dlg = m_paneObjProp.GetDialog();
    if (!dlg)
        return;
    // The pane comes forward when it was hidden or behind another tab.
    if (!m_paneObjProp.IsVisible())
        m_paneObjProp.ShowPane(TRUE, FALSE, TRUE);
    ObjPropFocusText(dlg);
}
