/*
 * Fills the notice with texts from the language table and ends it by the modal or modeless route,
 * as m_bModeless says.
 */
#include "ShowDlg.h"

#include "Lang.h"

CShowDlg::CShowDlg() : CDialogEx(IDD_DLG_SHOW) {}

BOOL CShowDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // Cleared here, so a modeless user sets it after creation.
    m_bModeless = false;
    SetWindowText(CLang::Instance()->GetString(L"DLG_FILELOAD_TITLE"));
    SetDlgItemText(IDC_STATIC_SHOWTEXT, CLang::Instance()->GetString(L"IDC_STATIC_SHOW"));
    return TRUE;
}

void CShowDlg::OnCancel()
{
    if (m_bModeless)
        DestroyWindow();
    else
        CDialogEx::OnCancel();
}

void CShowDlg::PostNcDestroy()
{
    if (m_bModeless)
        delete this;
    else
        CDialogEx::PostNcDestroy();
}
