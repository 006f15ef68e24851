#include "DlgMarkStatus.h"

#include "BurnwellIds.h"
#include "DialogTemplates.h"
#include "DlgMarkMcd.h"
#include "UiTextSource.h"

namespace {
kvt::DialogTemplate MakeMarkStatusTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_MARKSTATUS_TITLE", 240, 90, {}};
    t.controls = {
        {CtrlKind::Static, IDC_MARKSTATUS_TEXT, 10, 10, 220, 20, L"IDS_MARKSTATUS_REDON"},
        {CtrlKind::Button, IDOK, 40, 50, 70, 24, L"IDS_MCD_MARK"},
        {CtrlKind::Button, IDCANCEL, 130, 50, 70, 24, L"IDS_MCD_STOP"},
    };
    return t;
}
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMarkStatus, CDialog)

CDlgMarkStatus::CDlgMarkStatus(CDlgMarkMcd* owner) : CDialog(IDD_DLG_MARKSTATUS), m_pOwner(owner)
{
    RegisterTemplateOnce(IDD_DLG_MARKSTATUS, MakeMarkStatusTemplate);
}

BOOL CDlgMarkStatus::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CDlgMarkStatus::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(kvt::UiText(L"IDS_MARKSTATUS_TITLE"));
    return TRUE;
}

void CDlgMarkStatus::OnOK()
{
    if (m_pOwner)
        m_pOwner->OnMarkStatusOk();
    DestroyWindow();
}

void CDlgMarkStatus::OnCancel()
{
    if (m_pOwner)
        m_pOwner->OnMarkStatusCancel();
    DestroyWindow();
}

void CDlgMarkStatus::PostNcDestroy()
{
    if (m_pOwner)
        m_pOwner->MarkStatusGone(this);
    delete this;
}
