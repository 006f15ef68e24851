#include "DlgAlignEditPoint.h"

#include "Button.h"
#include "DialogTemplate.h"

namespace {
enum : int { IDC_ALIGN_NODE_LEFT = 291, IDC_ALIGN_NODE_RIGHT, IDC_ALIGN_NODE_TOP, IDC_ALIGN_NODE_BOTTOM };
constexpr int IDC_CHECK_ALIGN_CONTROL = 1093;

kvt::DialogTemplate MakeTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDC_EDITPOINT_ALIGH", 250, 154, {}};
    t.controls.push_back({CtrlKind::Button, IDC_ALIGN_NODE_LEFT, 10, 10, 110, 30, L"IDC_ALIGN_LEFT_32837"});
    t.controls.push_back({CtrlKind::Button, IDC_ALIGN_NODE_RIGHT, 130, 10, 110, 30, L"IDC_ALIGN_RIGHT_32838"});
    t.controls.push_back({CtrlKind::Button, IDC_ALIGN_NODE_TOP, 10, 50, 110, 30, L"IDC_ALIGN_TOP_32840"});
    t.controls.push_back({CtrlKind::Button, IDC_ALIGN_NODE_BOTTOM, 130, 50, 110, 30, L"IDC_ALIGN_BOTTOM_32841"});
    t.controls.push_back(
        {CtrlKind::CheckBox, IDC_CHECK_ALIGN_CONTROL, 10, 86, 230, 20, L"IDC_CHECK_ALIGH_EDITPOINT_CONTROL"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 130, 114, 110, 28, L"IDCANCEL"});
    return t;
}
}  // namespace

BEGIN_MESSAGE_MAP(CDlgAlignEditPoint, CDialog)
ON_BN_CLICKED(IDC_ALIGN_NODE_LEFT, OnLeft)
ON_BN_CLICKED(IDC_ALIGN_NODE_RIGHT, OnRight)
ON_BN_CLICKED(IDC_ALIGN_NODE_TOP, OnTop)
ON_BN_CLICKED(IDC_ALIGN_NODE_BOTTOM, OnBottom)
END_MESSAGE_MAP()

CDlgAlignEditPoint::CDlgAlignEditPoint(CWnd* pParent) : CDialog(IDD_DLG_ALIGN_EDITPOINT, pParent)
{
    if (!kvt::FindDialogTemplate(IDD_DLG_ALIGN_EDITPOINT))
        kvt::RegisterDialogTemplate(IDD_DLG_ALIGN_EDITPOINT, MakeTemplate());
}

BOOL CDlgAlignEditPoint::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* box = static_cast<CButton*>(GetDlgItem(IDC_CHECK_ALIGN_CONTROL)))
        box->SetCheck(m_bAlignControl ? 1 : 0);
    return TRUE;
}

void CDlgAlignEditPoint::Choose(int side)
{
    m_nSide = side;
    if (auto* box = static_cast<CButton*>(GetDlgItem(IDC_CHECK_ALIGN_CONTROL)))
        m_bAlignControl = box->GetCheck() != 0;
    EndDialog(IDOK);
}
