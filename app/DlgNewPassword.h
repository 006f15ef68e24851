// CDlgNewPassword: asks an account that has no password yet for its first
// one, typed twice; the login stores it.
#pragma once

#include "Dialog.h"

#define IDD_DLG_NEWPSW 278
#define IDC_EDIT_NEWPSW 1155
#define IDC_EDIT_NEWPSW2 1156
#define IDC_STATIC_NEWPWD 1427
#define IDC_STATIC_NEWPWD2 1428

class CDlgNewPassword : public CDialog {
public:
    explicit CDlgNewPassword(const CString& user, CWnd* pParent = nullptr);

    // The check of OK: true when the two entries agree and are not empty;
    // otherwise the user is told why.
    bool Accept(const CString& first, const CString& second);
    CString GetPassword() const { return m_strPassword; }

protected:
    BOOL OnInitDialog() override;
    void OnBnClickedOk();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strUser;
    CString m_strPassword;
};
