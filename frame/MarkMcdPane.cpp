#include "MarkMcdPane.h"

#include "DlgMarkMcd.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CMarkMcdPane, CDialogPane)

CMarkMcdPane::CMarkMcdPane()
    : CDialogPane(std::make_unique<CDlgMarkMcd>(), IDD_DLG_MARKMCD, true) {}

void CMarkMcdPane::AdjustLayout() {
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    const RECT rc = PaneClientRect(0);
    m_pDlg->MoveWindow(&rc, TRUE);
    PlaceDialog(rc);
}

BOOL CMarkMcdPane::CanFloat() const { return TRUE; }
