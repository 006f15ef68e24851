/*
 * Asks for one line of text under a title chosen by the caller, who sets both members before
 * opening the dialog.
 */
#include "InputStrDlg.h"

#include "DialogTemplate.h"
#include "Lang.h"

namespace {
struct CInputStrDlgTemplate {
    CInputStrDlgTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_INPUTSTR,
                                    {L"IDC_STATIC_TIP_KEY",
                                     300,
                                     100,
                                     {{CtrlKind::Edit, IDC_EDIT_INPUTSTR, 15, 15, 270, 24, L""},
                                      {CtrlKind::Button, IDOK, 200, 55, 85, 28, L"IDOK", BS_DEFPUSHBUTTON}}});
    }
};
}  // namespace

CInputStrDlg::CInputStrDlg() : CDialogEx(IDD_DLG_INPUTSTR)
{
    static CInputStrDlgTemplate s_template;
}

BOOL CInputStrDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(CLang::Instance()->GetString(m_strTitleKey));
    return TRUE;
}

void CInputStrDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    // Works in both directions, as pDX says: it fills the edit field from m_strText or copies the
    // field back into it.
    DDX_Text(pDX, IDC_EDIT_INPUTSTR, m_strText);
}
