/*
 * Shows a modeless list with one row per marking device: its ID, state, progress and mark count.
 * OnSetTimer starts a periodic refresh, and each tick rebuilds the rows from the owner's mark
 * manager until no device is busy. Closing destroys the window, after which the object clears the
 * pointers to itself and deletes itself, so it must be created with new.
 */
#include "DlgMarkMulStatus.h"

#include "BurnwellIds.h"
#include "DialogTemplates.h"
#include "DlgMarkMcd.h"
#include "ListBox.h"
#include "UiTextSource.h"

namespace {
const UINT_PTR kRefreshTimer = 1;
const UINT kRefreshMs = 200;

kvt::DialogTemplate MakeMarkMulStatusTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_MULSTATUS_TITLE", 320, 220, {}};
    t.controls = {
        {CtrlKind::ListBox, IDC_MULSTATUS_LIST, 6, 6, 308, 176, L""},
        {CtrlKind::Button, IDCANCEL, 244, 188, 70, 24, L"IDS_BTN_CLOSE"},
    };
    return t;
}

// The language key of a card state.
const wchar_t* StateKey(int state)
{
    switch (state) {
        case MARK_STATE_PREPARING:
            return L"IDS_MCD_PREPARING";
        case MARK_STATE_MARKING:
            return L"IDS_MCD_MARKING";
        case MARK_STATE_PAUSED:
            return L"IDS_MCD_PAUSED";
        case MARK_STATE_FINISHED:
            return L"IDS_MCD_FINISHED";
        case MARK_STATE_CANCELLED:
            return L"IDS_MCD_STOPPED";
        case MARK_STATE_ERROR:
            return L"IDS_MCD_ERROR";
        // A state without a case of its own reads as idle.
        default:
            return L"IDS_MCD_IDLE";
    }
}
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMarkMulStatus, CDialog)

BEGIN_MESSAGE_MAP(CDlgMarkMulStatus, CDialog)
ON_WM_TIMER()
END_MESSAGE_MAP()

CDlgMarkMulStatus::CDlgMarkMulStatus(CDlgMarkMcd* owner) : CDialog(IDD_DLG_MARKMULSTATUS), m_pOwner(owner)
{
    RegisterTemplateOnce(IDD_DLG_MARKMULSTATUS, MakeMarkMulStatusTemplate);
}

BOOL CDlgMarkMulStatus::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CDlgMarkMulStatus::OnInitDialog()
{
    CDialog::OnInitDialog();
    UpdateTaskList();
    return TRUE;
}

void CDlgMarkMulStatus::UpdateTaskList()
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MULSTATUS_LIST));
    CMarkMgr* mgr = m_pOwner ? m_pOwner->GetMarkMgr() : nullptr;
    // Returning before ResetContent leaves the old rows standing when there is no list or manager
    // to read from.
    if (!list || !mgr)
        return;
    list->ResetContent();
    for (const tagDevPar& d : mgr->GetAllDevices(1, 1)) {
        tagMarkerState st;
        mgr->GetMarkState(d.strDevID, st);
        CString row;
        row.Format(L"%s  %s  %d%%  %s %d", d.strDevID.GetString(), kvt::UiText(StateKey(st.nState)).GetString(),
                   st.nProgress, kvt::UiText(L"IDS_MULSTATUS_COUNT").GetString(), st.nMarkCount);
        list->AddString(row);
    }
}

void CDlgMarkMulStatus::OnSetTimer()
{
    m_nRefreshCount = 0;
    SetTimer(kRefreshTimer, kRefreshMs, nullptr);
}

void CDlgMarkMulStatus::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRefreshTimer)
        return;
    ++m_nRefreshCount;
    UpdateTaskList();
    CMarkMgr* mgr = m_pOwner ? m_pOwner->GetMarkMgr() : nullptr;
    bool busy = false;
    if (mgr)
        for (const tagDevPar& d : mgr->GetAllDevices(1, 1)) {
            tagMarkerState st;
            // Relies on the order of the state constants: everything from preparing to paused
            // counts as busy, so a paused job keeps the refresh running. Once one device is busy,
            // the others are not queried.
            busy = busy || (mgr->GetMarkState(d.strDevID, st) && st.nState >= MARK_STATE_PREPARING &&
                            st.nState <= MARK_STATE_PAUSED);
        }
    // Rows were updated above, so the final state is on display before the ticks end. A later job
    // needs OnSetTimer again.
    if (!busy)
        KillTimer(kRefreshTimer);
}

void CDlgMarkMulStatus::OnClose()
{
    KillTimer(kRefreshTimer);
    DestroyWindow();
}

void CDlgMarkMulStatus::OnCancel()
{
    // The base class would only end a modal loop, which hides a modeless dialog without destroying
    // it.
    OnClose();
}

void CDlgMarkMulStatus::PostNcDestroy()
{
    // Each pointer is cleared only if it still refers to this dialog, so one already set to a
    // newer dialog survives.
    if (m_pOwner && m_pOwner->m_pDlgMulStatus == this)
        m_pOwner->m_pDlgMulStatus = nullptr;
    if (m_ppHolder && *m_ppHolder == this)
        *m_ppHolder = nullptr;
    // No member may be touched after this.
    delete this;
}
