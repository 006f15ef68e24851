/*
 * Asks for one gap value. The caller's m_fGap fills the edit box at the start, and the data
 * exchange reads the box back into it and checks its range.
 */
#include "DialogAutoConn.h"

#include <cfloat>

#include "DialogTemplate.h"
#include "ShortNumberText.h"

IMPLEMENT_DYNAMIC(CDialogAutoConn, CDialogEx)

namespace {

struct CDialogAutoConnTemplate {
    CDialogAutoConnTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_AUTOCONN, {L"DLG_AUTO_CNN_TITLE",
                               300,
                               110,
                               {{CtrlKind::Static, IDC_STATIC_AUTOCONN_GAP, 15, 18, 120, 22, L"IDC_STATIC_AUTODIT"},
                                {CtrlKind::Edit, IDC_EDIT_AUTOCONN_GAP, 140, 15, 100, 24, L""},
                                {CtrlKind::Static, -1, 248, 18, 40, 22, L"IDC_STATIC_MM"},
                                {CtrlKind::Button, IDOK, 110, 65, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                {CtrlKind::Button, IDCANCEL, 200, 65, 80, 28, L"IDCANCEL"}}});
    }
};

}  // namespace

CDialogAutoConn::CDialogAutoConn() : CDialogEx(IDD_DLG_AUTOCONN)
{
    // A function-local static, so the template is registered once, by the first dialog
    // constructed, and before that dialog can be shown.
    static CDialogAutoConnTemplate s_template;
}

BOOL CDialogAutoConn::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetDlgItemText(IDC_EDIT_AUTOCONN_GAP, ShortNumberText(m_fGap));
    return TRUE;
}

void CDialogAutoConn::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_AUTOCONN_GAP, m_fGap);
    // Zero is accepted and negative values are refused; FLT_MAX means there is no practical upper
    // limit.
    DDV_MinMaxFloat(pDX, m_fGap, 0.0f, FLT_MAX);
}
