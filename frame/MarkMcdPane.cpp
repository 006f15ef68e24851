#include "MarkMcdPane.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CMarkMcdPane, CDialogPane)

CMarkMcdPane::CMarkMcdPane()
    : CDialogPane(std::unique_ptr<CDialog>(IsLinked(&NewDlgMarkMcd) ? NewDlgMarkMcd() : nullptr), IDD_DLG_MARKMCD, true) {}

void CMarkMcdPane::AdjustLayout() {
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    const RECT rc = PaneClientRect(0);
    m_pDlg->MoveWindow(&rc, TRUE);
    PlaceDialog(rc);
}

BOOL CMarkMcdPane::CanFloat() const { return TRUE; }
