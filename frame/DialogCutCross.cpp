/*
 * Asks for the length to cut at each crossing. The data exchange only moves the number between the
 * edit box and m_fCutLength; the lower limit is enforced when OK is pressed, with a message of its
 * own.
 */
#include "DialogCutCross.h"

#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ShortNumberText.h"

IMPLEMENT_DYNAMIC(CDialogCutCross, CDialogEx)

namespace {

struct CDialogCutCrossTemplate {
    CDialogCutCrossTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_CUTCROSS,
                                    {L"MENU_MODI_BKCRSPT",
                                     300,
                                     140,
                                     {{CtrlKind::Static, IDC_STATIC_CUT_LENGTH, 15, 18, 120, 22, L"IDC_STATIC_CUT_LEN"},
                                      {CtrlKind::Edit, IDC_EDIT_CUT_LENGTH, 140, 15, 100, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_CUT_MM, 248, 18, 40, 22, L"IDC_STATIC_MM"},
                                      {CtrlKind::Static, -1, 15, 50, 270, 22, L"IDC_STATIC_CUT_HINT"},
                                      {CtrlKind::Button, IDOK, 110, 95, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 200, 95, 80, 28, L"IDCANCEL"}}});
    }
};

}  // namespace

CDialogCutCross::CDialogCutCross() : CDialogEx(IDD_DLG_CUTCROSS)
{
    // Registered once, on the first construction, however often the dialog is opened.
    static CDialogCutCrossTemplate s_template;
}

BOOL CDialogCutCross::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetDlgItemText(IDC_EDIT_CUT_LENGTH, ShortNumberText(m_fCutLength));
    return TRUE;
}

void CDialogCutCross::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_CUT_LENGTH, m_fCutLength);
}

void CDialogCutCross::OnOK()
{
    // This must run before the limit is tested, since it brings the typed text into m_fCutLength;
    // text that fails the exchange ends here with the dialog still open.
    if (!UpdateData(TRUE))
        return;
    // A shorter gap leaves the crossing burnt twice (and none at all would
    // cut the same crossing for ever).
    if (!(m_fCutLength >= kMinLength)) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_TIPS_ZOOM_MIN"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}
