// CDlgLogin: the start-up login (dialog 277). Three wrong passwords in the
// process cancel it. An account with no password yet logs in with an empty
// one and must then choose its password, which is stored as a digest.
#pragma once

#include <vector>

#include "ComboBox.h"
#include "Dialog.h"
#include "Edit.h"
#include "UserRights.h"

#define IDD_DLG_LOGIN 277
#define IDC_COMBO_USER 1131
#define IDC_EDIT_PSW 1154
#define IDC_STATIC_USER 1425
#define IDC_STATIC_PWD 1426

class CDlgLogin : public CDialog {
public:
    explicit CDlgLogin(CWnd* pParent = nullptr);

    void LoadUsers();
    // The check of OnBnClickedOk for the selected entry and typed password:
    // IDOK logged in, IDCANCEL the third failure, 0 stay open.
    int CheckLogin(int nSel, const CString& typed);
    CString GetLoginUser() const { return m_strLoginUser; }
    const std::vector<tagLoginUser>& GetUsers() const { return m_vecUsers; }

    // Asks the user for the first password of an account that has none;
    // false when the user gave up (the login stays open).
    virtual bool AskNewPassword(const CString& user, CString& newPsw);

    // The failed attempts of this process (tests reset it).
    static int s_nFailCount;

    CComboBox m_comboUser;
    CEdit m_editPsw;
    CString m_strPsw;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnBnClickedOk();
    DECLARE_MESSAGE_MAP()

private:
    void Warn(const wchar_t* key);
    std::vector<tagLoginUser> m_vecUsers;
    CString m_strLoginUser;
};
