/*
 * Takes an old and a new text and hands both to the document's SetTextContent. OnInitDialog
 * presets the members, and OnOK reads the edit boxes back, refuses empty input and only then calls
 * the document.
 */
#include "DlgChangeText.h"

#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgChangeText, CDialogEx)

namespace {

struct CDlgChangeTextTemplate {
    CDlgChangeTextTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_CHANGETEXT,
                                    {L"DLG_CHGTXT_TITLE",
                                     360,
                                     140,
                                     {{CtrlKind::Static, IDC_STATIC_OLD_TEXT, 15, 18, 110, 22, L"IDC_STATIC_CHETXT"},
                                      {CtrlKind::Edit, IDC_EDIT_OLD_TEXT, 130, 15, 215, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_NEW_TEXT, 15, 52, 110, 22, L"IDC_STATIC_TXTDEST"},
                                      {CtrlKind::Edit, IDC_EDIT_NEW_TEXT, 130, 49, 215, 24, L""},
                                      {CtrlKind::Button, IDOK, 175, 95, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 265, 95, 80, 28, L"QUIT"}}});
    }
};

}  // namespace

CDlgChangeText::CDlgChangeText() : CDialogEx(IDD_DLG_CHANGETEXT)
{
    static CDlgChangeTextTemplate s_template;
}

BOOL CDlgChangeText::OnInitDialog()
{
    // Set before the base call, whose data exchange copies the members into the edit boxes. Values
    // a caller stored in them earlier are overwritten.
    m_strOldText = L"TEXT";
    m_strNewText = L"TEXT";
    return CDialogEx::OnInitDialog();
}

void CDlgChangeText::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_OLD_TEXT, m_strOldText);
    DDX_Text(pDX, IDC_EDIT_NEW_TEXT, m_strNewText);
}

void CDlgChangeText::OnOK()
{
    // UpdateData runs DoDataExchange in the saving direction; when it fails, the dialog stays
    // open.
    if (!UpdateData(TRUE))
        return;
    // Returning without EndDialog keeps the dialog open with what was typed.
    if (m_strOldText.IsEmpty() || m_strNewText.IsEmpty()) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_CHANGE_TEXT"), MB_OK);
        return;
    }
    // The cast also gives null for a null m_pDoc, in which case no text is changed.
    if (auto* doc = dynamic_cast<COrvCADDoc*>(m_pDoc))
        doc->SetTextContent(m_strOldText, m_strNewText);
    EndDialog(IDOK);
}
