/*
 * Shows one edit field with OK and Cancel. The constructor registers the layout, OnInitDialog
 * copies m_strCaption into the field, and OnOK, the only writer here, copies it back.
 */
#include "DlgObjList_ModifyCaption.h"

#include "DialogTemplate.h"

IMPLEMENT_DYNAMIC(CDlgObjList_ModifyCaption, CDialogEx)

namespace {

struct CModifyCaptionTemplate {
    CModifyCaptionTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_MODIFY_CAPTION,
                                    {L"IDS_NAME",
                                     300,
                                     100,
                                     {{CtrlKind::Edit, IDC_EDIT_CAPTION, 15, 15, 270, 24, L""},
                                      {CtrlKind::Button, IDOK, 110, 55, 80, 28, L"IDOK", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 200, 55, 80, 28, L"IDCANCEL"}}});
    }
};

}  // namespace

CDlgObjList_ModifyCaption::CDlgObjList_ModifyCaption() : CDialogEx(IDD_DLG_MODIFY_CAPTION)
{
    // A local static, so the layout is registered at the first construction only, before any
    // dialog is shown.
    static CModifyCaptionTemplate s_template;
}

BOOL CDlgObjList_ModifyCaption::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetDlgItemText(IDC_EDIT_CAPTION, m_strCaption);
    return TRUE;
}

void CDlgObjList_ModifyCaption::OnOK()
{
    // Read before the base call, which ends the dialog.
    GetDlgItemText(IDC_EDIT_CAPTION, m_strCaption);
    CDialogEx::OnOK();
}
