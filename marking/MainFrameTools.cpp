// The main frame's marking tools: the IO monitor (made hidden the first time
// its command asks, then shown and hidden by it), the marking-path preview
// and the material assistant.
#include "DialogCailiao.h"
#include "DlgIOState.h"
#include "DlgMarkMcd.h"
#include "DlgPreview.h"
#include "MainFrame.h"
#include "MarkMgr.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "ShapeOrder.h"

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
    // Made on first use rather than at start-up, where it is hidden:
    // showing it fills its device list afresh anyway.
    if (!IsClosing())
        CreateIOStateDlg();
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

void CMainFrame::OnUpdateTrackPreview(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(TRUE);
}

void CMainFrame::OnTrackPreview()
{
    auto* doc = dynamic_cast<COrvCADDoc*>(GetActiveDoc());
    if (!doc || !GetActiveView())
        return;
    std::vector<tagPreviewPoint> points;
    // The path the drawing's card will take: nearest first when its set asks.
    const tagZdcPar* zdc = m_pMarkMgr ? m_pMarkMgr->GetZdcParByDocName(doc->GetPathName()) : nullptr;
    COrvCADDoc::PreviewOrderFn order;
    if (zdc && zdc->nOptimizeOrder)
        order = [](std::vector<CBaseShape*>& shapes) {
            std::vector<CBaseShape*> ordered;
            SortShapesByMarkOrder(shapes, ordered);
            shapes = std::move(ordered);
        };
    doc->BuildPreviewPaths(points, order);
    // Modal on the UI thread: the frame's messages keep flowing meanwhile.
    CDlgPreview dlg(points, this);
    dlg.DoModal();
    ShowObjectPanes();
}

void CMainFrame::OnLasCailiao()
{
    if (!m_pMarkMgr || !CheckDeviceOnline(GetCurDevID()))
        return;
    CDocument* doc = GetActiveDoc();
    const CString path = doc ? doc->GetPathName() : CString();
    CParaMgr* para = CParaMgr::Instance();
    // The parameter set of the drawing's card, else the first one.
    tagZdcPar zdc;
    const int idx = m_pMarkMgr->GetZdcParIdxByDocName(path);
    if (idx >= 0 && size_t(idx) < para->m_vecZdcPar.size())
        zdc = para->m_vecZdcPar[size_t(idx)];
    else if (!para->m_vecZdcPar.empty())
        zdc = para->m_vecZdcPar.front();
    tagCailiaoFrame frame;
    frame.devicePresent = [this] { return m_bDevicesPresent != 0; };
    frame.suspendIoMark = [this] { HoldIoMark(); };
    frame.enableIoMark = [this] { ReleaseIoMark(); };
    frame.setStopMark = [this] { SetStopMark(true); };
    frame.endAutoRedLight = [this] {
        CDlgMarkMcd* mcd = GetMarkMcdDlg();
        if (mcd && (mcd->m_bAutoRedLight || mcd->m_nAutoRedLightRunning))
            mcd->EndAutoRedLightThread();
    };
    CDialogCailiao dlg(*m_pMarkMgr, path, para->m_vecPens, zdc, frame, this);
    dlg.DoModal();
}
