/*
 * Asks for a point as two numbers in mm. The fields start from m_pt, and OnOK closes the dialog
 * only when both numbers parse and lie within kLimit either way.
 */
#include "DlgInputPoint.h"

#include <cmath>

#include "DataExchange.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"

namespace {

kvt::DialogTemplate MakeInputPointTemplate()
{
    using kvt::CtrlKind;
    return {L"MENU_POP_COOR",
            260,
            150,
            {{CtrlKind::Static, -1, 10, 14, 80, 20, L"IDS_XCOORD"},
             {CtrlKind::Edit, IDC_INPUT_POINT_X, 100, 12, 110, 22, L""},
             {CtrlKind::Static, -1, 218, 14, 35, 20, L"IDC_STATIC_MM"},
             {CtrlKind::Static, -1, 10, 48, 80, 20, L"IDS_YCOORD"},
             {CtrlKind::Edit, IDC_INPUT_POINT_Y, 100, 46, 110, 22, L""},
             {CtrlKind::Static, -1, 218, 48, 35, 20, L"IDC_STATIC_MM"},
             {CtrlKind::Button, IDOK, 70, 100, 85, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
             {CtrlKind::Button, IDCANCEL, 165, 100, 85, 28, L"IDCANCEL"}}};
}

}  // namespace

CDlgInputPoint::CDlgInputPoint(CWnd* pParent) : CDialog(IDD_DLG_INPUT_POINT, pParent)
{
    if (!kvt::FindDialogTemplate(IDD_DLG_INPUT_POINT))
        kvt::RegisterDialogTemplate(IDD_DLG_INPUT_POINT, MakeInputPointTemplate());
}

BOOL CDlgInputPoint::OnInitDialog()
{
    // The base class fills the fields through DoDataExchange, so it runs first; the texts set
    // after it replace those with three decimals, 12.5 showing as 12.500.
    CDialog::OnInitDialog();
    CString x, y;
    x.Format(L"%.3f", double(m_pt.x));
    y.Format(L"%.3f", double(m_pt.y));
    SetDlgItemText(IDC_INPUT_POINT_X, x);
    SetDlgItemText(IDC_INPUT_POINT_Y, y);
    return TRUE;
}

void CDlgInputPoint::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_INPUT_POINT_X, m_pt.x);
    DDX_Text(pDX, IDC_INPUT_POINT_Y, m_pt.y);
}

void CDlgInputPoint::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // Written as a negated "within limits" because comparisons with NaN are false: a NaN
    // coordinate is refused too. The dialog stays open after the message.
    if (!(std::fabs(m_pt.x) <= kLimit && std::fabs(m_pt.y) <= kLimit)) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_INPUT_POINT_RANGE"), MB_OK);
        return;
    }
    EndDialog(IDOK);
}
