// The main frame's marking tools: the IO monitor (made hidden at start-up,
// shown and hidden by its command) and the marking-path preview.
#include "DlgIOState.h"
#include "DlgMarkMcd.h"
#include "DlgPreview.h"
#include "MainFrame.h"
#include "OrvCADDoc.h"

void CMainFrame::CreateIOStateDlg()
{
    if (m_pDlgIOState || !m_pMarkMgr)
        return;
    CDlgMarkMcd* mcd = GetMarkMcdDlg();
    auto dlg = std::make_unique<CDlgIOState>(*m_pMarkMgr, mcd ? &mcd->m_nPulsedOutIndex : nullptr);
    if (!dlg->Create(IDD_DLG_IOSTATE, this))
        return;
    dlg->m_onClosed = [this] { m_bIOStateShown = 0; };
    m_hIOStateWnd = dlg->m_hWnd;
    m_pDlgIOState = std::move(dlg);
}

CDlgIOState* CMainFrame::GetIOStateDlg() const
{
    return dynamic_cast<CDlgIOState*>(m_pDlgIOState.get());
}

HWND CMainFrame::GetIOStateWnd() const
{
    return m_hIOStateWnd;
}

BOOL CMainFrame::IsIOStateVisible() const
{
    return m_pDlgIOState && m_pDlgIOState->m_hWnd && m_pDlgIOState->IsWindowVisible();
}

void CMainFrame::OnViewIOState()
{
    CDlgIOState* dlg = GetIOStateDlg();
    if (!dlg)
        return;
    if (m_bIOStateShown) {
        dlg->ShowWindow(SW_HIDE);
        dlg->StopMonitor();
        m_bIOStateShown = 0;
        return;
    }
    m_bIOStateShown = 1;
    dlg->SetTimer(ID_TIMER_IOLIST, 200, nullptr);
    dlg->StartMonitor();
    dlg->ShowWindow(SW_SHOW);
    dlg->CenterWindow(this);
    dlg->SetFocus();
}

void CMainFrame::OnUpdateViewIOState(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bIOStateShown ? 1 : 0);
}

void CMainFrame::OnTrackPreview()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!doc || !GetActiveView())
        return;
    std::vector<tagPreviewPoint> points;
    doc->BuildPreviewPaths(points);
    // Modal on the UI thread: the frame's messages keep flowing meanwhile.
    CDlgPreview dlg(points, this);
    dlg.DoModal();
    ShowObjectPanes();
}
