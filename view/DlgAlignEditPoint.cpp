/*
 * Shows four side buttons and a check box, and on OK copies the choices to public members. The
 * constructor makes sure the layout is registered under the dialog's id, OnInitDialog sets the
 * starting tick, and OnOK reads the controls. Only OnOK writes the members, so until then they
 * hold what the caller set.
 */
#include "DlgAlignEditPoint.h"

#include "Button.h"
#include "DialogTemplate.h"

namespace {
kvt::DialogTemplate MakeTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDD_DLG_ALIGN_EDIT_POINT", 250, 184, {}};
    t.controls.push_back({CtrlKind::Radio, IDC_RADIO_EDIT_POINT_TOP, 10, 10, 110, 26, L"IDC_RADIO_EDIT_POINT_TOP"});
    t.controls.push_back(
        {CtrlKind::Radio, IDC_RADIO_EDIT_POINT_BOTTOM, 130, 10, 110, 26, L"IDC_RADIO_EDIT_POINT_BOTTOM"});
    t.controls.push_back({CtrlKind::Radio, IDC_RADIO_EDIT_POINT_LEFT, 10, 44, 110, 26, L"IDC_RADIO_EDIT_POINT_LEFT"});
    t.controls.push_back(
        {CtrlKind::Radio, IDC_RADIO_EDIT_POINT_RIGHT, 130, 44, 110, 26, L"IDC_RADIO_EDIT_POINT_RIGHT"});
    t.controls.push_back(
        {CtrlKind::CheckBox, IDC_CHECK_ALIGN_CONTROL, 10, 86, 230, 22, L"IDC_CHECK_ALIGH_EDITPOINT_CONTROL"});
    t.controls.push_back({CtrlKind::Button, IDOK, 10, 140, 110, 30, L"IDOK", BS_DEFPUSHBUTTON});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 130, 140, 110, 30, L"IDCANCEL"});
    return t;
}
}  // namespace

CDlgAlignEditPoint::CDlgAlignEditPoint(CWnd* pParent) : CDialog(IDD_DLG_ALIGN_EDITPOINT, pParent)
{
    // The first instance registers the layout; later ones find it and keep it.
    if (!kvt::FindDialogTemplate(IDD_DLG_ALIGN_EDITPOINT))
        kvt::RegisterDialogTemplate(IDD_DLG_ALIGN_EDITPOINT, MakeTemplate());
}

BOOL CDlgAlignEditPoint::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Control points go along unless unticked; no side is chosen for the user.
    if (auto* box = static_cast<CButton*>(GetDlgItem(IDC_CHECK_ALIGN_CONTROL)))
        box->SetCheck(1);
    return TRUE;
}

void CDlgAlignEditPoint::OnOK()
{
    // The control ids do not follow the order of the side codes, hence the table: top is id 1253
    // but side 2, left is 1254 but side 0.
    const struct {
        int id, side;
    } sides[] = {{IDC_RADIO_EDIT_POINT_LEFT, 0},
                 {IDC_RADIO_EDIT_POINT_RIGHT, 1},
                 {IDC_RADIO_EDIT_POINT_TOP, 2},
                 {IDC_RADIO_EDIT_POINT_BOTTOM, 3}};
    for (const auto& s : sides)
        if (auto* b = static_cast<CButton*>(GetDlgItem(s.id)); b && b->GetCheck())
            m_nSide = s.side;
    if (auto* box = static_cast<CButton*>(GetDlgItem(IDC_CHECK_ALIGN_CONTROL)))
        m_bAlignControl = box->GetCheck() != 0;
    // Called last, since it ends the dialog and the controls must be read before that.
    CDialog::OnOK();
}
