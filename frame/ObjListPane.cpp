/*
 * Hosts a CDlgObjList that fills the pane's client rectangle once both windows exist.
 */
#include "ObjListPane.h"

#include "DlgObjList.h"

#include "FrameCalls.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CObjListPane, CDialogPane)

CObjListPane::CObjListPane() : CDialogPane(std::make_unique<CDlgObjList>(), IDD_DLG_OBJLIST, false) {}

void CObjListPane::AdjustLayout()
{
    if (!m_hWnd || !m_pDlg || !m_pDlg->m_hWnd)
        return;
    const RECT rc = PaneClientRect(0);
    m_pDlg->MoveWindow(&rc, TRUE);
    m_pDlg->RedrawWindow();
}

BOOL CObjListPane::CanFloat() const
{
    return IsLayoutLocked() ? FALSE : TRUE;
}

CDlgObjList* CObjListPane::GetObjList() const
{
    // The static_cast relies on the constructor, which makes the hosted dialog a CDlgObjList.
    return m_pDlg && m_pDlg->m_hWnd ? static_cast<CDlgObjList*>(m_pDlg.get()) : nullptr;
}
