#include "MarkOprPane.h"

#include "DlgMarkMgr.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CMarkOprPane, CDialogPane)

CMarkOprPane::CMarkOprPane()
    : CDialogPane(std::make_unique<CDlgMarkMgr>(), IDD_DLG_MARKMGR, true) {}

void CMarkOprPane::AdjustLayout() {
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    const RECT rc = PaneClientRect(0);
    m_pDlg->MoveWindow(&rc, TRUE);
    PlaceDialog(rc);
}

BOOL CMarkOprPane::CanFloat() const { return IsLayoutLocked() ? FALSE : TRUE; }
