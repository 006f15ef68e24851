/*
 * Collects the settings for an offset: whether to delete the old shape, whether to use arc
 * transitions, and the distance. The template is registered by the first dialog constructed, and
 * the data exchange then carries the values between controls and members.
 */
#include "DialogOffset.h"

#include "DialogTemplate.h"
#include "FrameIds.h"

IMPLEMENT_DYNAMIC(CDialogOffset, CDialogEx)

namespace {

struct CDialogOffsetTemplate {
    CDialogOffsetTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_OFFSET,
            {L"MENU_EDIT_OFFSET",
             260,
             118,
             {{CtrlKind::CheckBox, IDC_CHECK_DELETE_OLD, 10, 10, 240, 22, L"IDC_DELETE_OLD"},
              {CtrlKind::CheckBox, IDC_CHECK_ARC_TRANSITION, 10, 38, 240, 22, L"IDC_CIRCULAR_ARC_TRANSITION"},
              {CtrlKind::Static, IDC_STATIC_OFFSET_LENGTH, 10, 72, 90, 22, L"IDC_OFFSET_LENGTH"},
              {CtrlKind::Edit, IDC_EDIT_OFFSET_LENGTH, 105, 69, 100, 24, L""},
              {CtrlKind::Static, IDC_STATIC_OFFSET_MM, 212, 72, 40, 22, L"IDC_OFFSET_MM"},
              {CtrlKind::CheckBox, IDC_CHECK_OFFSET_IN, 10, 96, 240, 22, L"IDC_OFFSET_IN"}}});
    }
};

}  // namespace

CDialogOffset::CDialogOffset() : CDialogEx(IDD_DLG_OFFSET)
{
    static CDialogOffsetTemplate s_template;
}

BOOL CDialogOffset::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The side of the click says in or out: the box has nothing to add.
    if (CWnd* in = GetDlgItem(IDC_CHECK_OFFSET_IN))
        in->ShowWindow(SW_HIDE);
    return TRUE;
}

void CDialogOffset::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_CHECK_DELETE_OLD, m_bDeleteOld);
    DDX_Check(pDX, IDC_CHECK_OFFSET_IN, m_bOffsetIn);
    DDX_Check(pDX, IDC_CHECK_ARC_TRANSITION, m_bArcTransition);
    DDX_Text(pDX, IDC_EDIT_OFFSET_LENGTH, m_fOffsetLength);
    // Beyond the work area's size an offset means nothing.
    DDV_MinMaxFloat(pDX, m_fOffsetLength, 0.001f, 10000.0f);
}
