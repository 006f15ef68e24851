/*
 * Asks for a new password twice and keeps it only when Accept agrees. OK reads both fields and
 * ends the dialog on success; otherwise the dialog stays open. The caller fetches the password
 * with GetPassword after DoModal has returned IDOK.
 */
#include "DlgNewPassword.h"

#include "Lang.h"

BEGIN_MESSAGE_MAP(CDlgNewPassword, CDialog)
ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

CDlgNewPassword::CDlgNewPassword(const CString& user, CWnd* pParent) : CDialog(IDD_DLG_NEWPSW, pParent), m_strUser(user)
{
}

BOOL CDlgNewPassword::OnInitDialog()
{
    CDialog::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_NEWPSW_TITLE") + L" - " + m_strUser);
    SetDlgItemText(IDOK, lang->GetString(L"TIP_IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    SetDlgItemText(IDC_STATIC_NEWPWD, lang->GetString(L"IDC_STATIC_NEWPWD"));
    SetDlgItemText(IDC_STATIC_NEWPWD2, lang->GetString(L"IDC_STATIC_NEWPWD2"));
    return TRUE;
}

bool CDlgNewPassword::Accept(const CString& first, const CString& second)
{
    // Emptiness is tested first, since two empty entries would otherwise pass as equal. "abc" with
    // an empty second entry is reported as a mismatch.
    const wchar_t* why = first.IsEmpty() ? L"IDS_NEWPSW_EMPTY" : first != second ? L"IDS_NEWPSW_MISMATCH" : nullptr;
    if (why) {
        CLang* lang = CLang::Instance();
        MessageBox(lang->GetString(why), lang->GetString(L"AFX_IDS_APP_TITLE"), MB_ICONEXCLAMATION);
        return false;
    }
    m_strPassword = first;
    return true;
}

void CDlgNewPassword::OnBnClickedOk()
{
    CString first, second;
    GetDlgItemText(IDC_EDIT_NEWPSW, first);
    GetDlgItemText(IDC_EDIT_NEWPSW2, second);
    // After a refusal the entries stay as typed and focus returns to the first field.
    if (!Accept(first, second)) {
        if (CWnd* edit = GetDlgItem(IDC_EDIT_NEWPSW))
            edit->SetFocus();
        return;
    }
    EndDialog(IDOK);
}
