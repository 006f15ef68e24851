/*
 * Checks the chosen account's password against the entries in config/KvtCAD.cfg and writes the
 * result of a login back there. OnInitDialog loads the accounts and fills the combo box; OK passes
 * the selected index and the typed text to CheckLogin. A result of 0 keeps the dialog open, and
 * any other value ends it with that code. The failure count is static, so opening the dialog again
 * gives no new attempts.
 */
#include "DlgLogin.h"

#include "DlgNewPassword.h"
#include "IniFile.h"
#include "Lang.h"
#include "Logger.h"

int CDlgLogin::s_nFailCount = 0;

BEGIN_MESSAGE_MAP(CDlgLogin, CDialog)
ON_BN_CLICKED(IDOK, OnBnClickedOk)
END_MESSAGE_MAP()

CDlgLogin::CDlgLogin(CWnd* pParent) : CDialog(IDD_DLG_LOGIN, pParent) {}

void CDlgLogin::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_COMBO_USER, m_comboUser);
    DDX_Control(pDX, IDC_EDIT_PSW, m_editPsw);
    DDX_Text(pDX, IDC_EDIT_PSW, m_strPsw);
}

BOOL CDlgLogin::OnInitDialog()
{
    CDialog::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_USER_SEL_TITLE"));
    SetDlgItemText(IDOK, lang->GetString(L"TIP_IDOK"));
    SetDlgItemText(IDCANCEL, lang->GetString(L"IDCANCEL"));
    SetDlgItemText(IDC_STATIC_USER, lang->GetString(L"IDC_STATIC_USER"));
    SetDlgItemText(IDC_STATIC_PWD, lang->GetString(L"IDC_STATIC_PWD"));
    LoadUsers();
    // The entries must keep the order of m_vecUsers, because CheckLogin uses the combo box index
    // directly as the index into that vector. A sorted list would check the password of another
    // account.
    m_comboUser.ResetContent();
    for (const tagLoginUser& u : m_vecUsers)
        m_comboUser.AddString(u.strName);
    m_comboUser.SetCurSel(0);
    return TRUE;
}

void CDlgLogin::LoadUsers()
{
    CIniFile ini(L"config/KvtCAD.cfg");
    m_vecUsers = CUserRights::LoadUsers(ini);
}

void CDlgLogin::Warn(const wchar_t* key)
{
    CLang* lang = CLang::Instance();
    MessageBox(lang->GetString(key), lang->GetString(L"AFX_IDS_APP_TITLE"), MB_ICONEXCLAMATION);
}

int CDlgLogin::CheckLogin(int nSel, const CString& typed)
{
    // A missing selection (-1) is reported without counting as a failed password.
    if (nSel < 0 || nSel >= (int)m_vecUsers.size()) {
        Warn(L"IDS_INPUT_USER");
        return 0;
    }
    const tagLoginUser& user = m_vecUsers[nSel];
    // No password yet: the empty one lets in, once, to choose one.
    const bool first = !CUserRights::HasPassword(user);
    // For an account without a password only an empty entry passes; anything typed counts as a
    // failure.
    if (first ? !typed.IsEmpty() : !CUserRights::CheckPassword(typed, user)) {
        // With the count at 0 and then 1 the user may try again; the third failure finds it at 2
        // and cancels the dialog. The count is shared by all accounts.
        if (s_nFailCount < 2) {
            Warn(L"IDS_PSWINCORRECT");
            ++s_nFailCount;
            return 0;
        }
        Warn(L"IDS_INPUT_PWDFAIL");
        return IDCANCEL;
    }
    CString newPsw;
    // Giving up here returns before anything is written, so neither the login user nor the
    // configuration changes.
    if (first && !AskNewPassword(user.strName, newPsw))
        return 0;
    m_strLoginUser = user.strName;
    CIniFile ini(L"config/KvtCAD.cfg");
    ini.SetInt(L"ORVCAD_CFG", L"ADMINPOWER", user.nLevel);
    // Besides a first password, a stored one that is not yet a digest is replaced by its digest.
    // This relies on the check above having just proved that the typed text is right.
    if (first)
        ini.SetString(L"ORVCAD_CFG", CUserRights::PasswordKey(user), CUserRights::HashPassword(newPsw));
    else if (!CUserRights::IsHashed(user.strStoredPsw))
        ini.SetString(L"ORVCAD_CFG", CUserRights::PasswordKey(user), CUserRights::HashPassword(typed));
    // The login holds; a new password that did not reach the file would
    // leave the account open to the empty one at the next start.
    if (!ini.Save() && first)
        Warn(L"IDS_PSW_NOT_SAVED");
    CLogger::Instance()->Log(2, L"登录的用户:%s", m_strLoginUser.GetString());
    return IDOK;
}

bool CDlgLogin::AskNewPassword(const CString& user, CString& newPsw)
{
    CDlgNewPassword dlg(user, this);
    if (dlg.DoModal() != IDOK)
        return false;
    newPsw = dlg.GetPassword();
    return true;
}

void CDlgLogin::OnBnClickedOk()
{
    CString typed;
    m_editPsw.GetWindowText(typed);
    const int nSel = m_comboUser.GetCurSel();
    const int r = CheckLogin(nSel, typed);
    // Focus goes to what needs correcting: the user list when nothing is selected, otherwise the
    // password.
    if (r == 0) {
        if (nSel < 0)
            m_comboUser.SetFocus();
        else
            m_editPsw.SetFocus();
        return;
    }
    EndDialog(r);
}
