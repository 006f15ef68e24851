// The pen list follows the active drawing: the pen pane, the pen colours the
// view paints with and the pens remote hosts read and set.
#include "BaseShape.h"
#include "DlgMarkMgr.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"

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
    if (CDlgMarkMgr* dlg = GetMarkMgrDlg(); dlg && dlg->GetSafeHwnd()) {
        dlg->UpdateList(m_pPenList);
        if (pen >= 0)
            dlg->UpdateContent(pen);
        dlg->Invalidate(TRUE);
    }
    m_bRedraw = 1;  // the shapes take their pens' colours
}

void CMainFrame::SetCurrentPen(CDocument* pDoc, int pen)
{
    if (!pDoc || pDoc != m_pPenDoc)
        return;
    if (CDlgMarkMgr* dlg = GetMarkMgrDlg(); dlg && dlg->GetSafeHwnd())
        dlg->UpdatePenListState(pen);
}

void CMainFrame::ForgetPens(CDocument* pDoc)
{
    if (pDoc && pDoc == m_pPenDoc)
        FollowPens(nullptr);
}
