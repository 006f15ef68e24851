/*
 * Asks for a dash length and a gap. The constructor registers the control layout once, and
 * DoDataExchange carries both numbers between the edit boxes and the members, in either direction.
 */
#include "DialogToDotted.h"

#include <cfloat>

#include "DialogTemplate.h"

IMPLEMENT_DYNAMIC(CDialogToDotted, CDialogEx)

namespace {

struct CDialogToDottedTemplate {
    CDialogToDottedTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(
            IDD_DLG_TODOTTED, {L"DLG_TRAN_TITLE",
                               300,
                               140,
                               {{CtrlKind::Static, IDC_STATIC_LINELEN, 15, 18, 140, 22, L"IDC_STATIC_LINELEN"},
                                {CtrlKind::Edit, IDC_EDIT_LINELEN, 160, 15, 120, 24, L""},
                                {CtrlKind::Static, IDC_STATIC_LINEINTER, 15, 52, 140, 22, L"IDC_STATIC_LINEINTER"},
                                {CtrlKind::Edit, IDC_EDIT_LINEGAP, 160, 49, 120, 24, L""},
                                {CtrlKind::Button, IDOK, 110, 95, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                {CtrlKind::Button, IDCANCEL, 200, 95, 80, 28, L"IDCANCEL"}}});
    }
};

}  // namespace

CDialogToDotted::CDialogToDotted() : CDialogEx(IDD_DLG_TODOTTED)
{
    static CDialogToDottedTemplate s_template;
}

void CDialogToDotted::DoDataExchange(CDataExchange* pDX)
{
    CDialogEx::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_EDIT_LINELEN, m_fLineLength);
    // Each range check directly follows the exchange of its own control, because a failed DDV
    // check in MFC returns the focus to the control exchanged last. The lower bound keeps zero and
    // negative lengths out; FLT_MAX leaves the top open.
    DDV_MinMaxFloat(pDX, m_fLineLength, 0.01f, FLT_MAX);
    DDX_Text(pDX, IDC_EDIT_LINEGAP, m_fLineGap);
    DDV_MinMaxFloat(pDX, m_fLineGap, 0.01f, FLT_MAX);
}
