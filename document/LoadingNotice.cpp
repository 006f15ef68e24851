#include "LoadingNotice.h"

#include "ShowDlg.h"

CLoadingNotice::CLoadingNotice(CShowDlg*& rSlot, CWnd* pParent) : m_rSlot(rSlot)
{
    Close(m_rSlot);
    auto* dlg = new CShowDlg;
    if (!dlg->Create(IDD_DLG_SHOW, pParent)) {
        delete dlg;
        return;
    }
    dlg->m_bModeless = true;
    dlg->ShowWindow(SW_SHOW);
    // The work that follows keeps the loop busy: the notice is on the screen first.
    dlg->PaintShownWindowNow();
    m_rSlot = dlg;
}

CLoadingNotice::~CLoadingNotice()
{
    Close(m_rSlot);
}

void CLoadingNotice::Close(CShowDlg*& rSlot)
{
    CShowDlg* dlg = rSlot;
    rSlot = nullptr;
    if (!dlg)
        return;
    dlg->ShowWindow(SW_HIDE);
    dlg->DestroyWindow();  // deletes it: it is modeless
}
