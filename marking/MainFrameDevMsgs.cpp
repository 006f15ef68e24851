// The main frame's device messages (door, stop, fault, card offline,
// current card, marked texts, refused continuous runs) and its card checks.
#include <ctime>
#include <memory>

#include "BurnwellIds.h"
#include "Button.h"
#include "DlgMarkMcd.h"
#include "DlgMarkStatus.h"
#include "Document.h"
#include "FrameCalls.h"
#include "FrameMarkState.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MainFrameShared.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "TcpMark.h"
#include "View.h"

namespace {

using kvt::frame::LangText;

// The marking-status window of the marking dialog closes.
void CloseMarkStatus(CDlgMarkMcd* dlg)
{
    if (CWnd* status = dlg ? dlg->GetMarkStatusWnd() : nullptr; status && status->m_hWnd)
        status->PostMessage(WM_CLOSE, 0, 0);
}

}  // namespace

LRESULT CMainFrame::OnDoorOpen(WPARAM, LPARAM)
{
    CloseMarkStatus(GetMarkMcdDlg());
    AfxMessageBox(LangText(L"IDS_ERR_DOOROPEN"), MB_OK);
    return 0;
}

LRESULT CMainFrame::OnStopMarkMsg(WPARAM, LPARAM)
{
    CloseMarkStatus(GetMarkMcdDlg());
    // The monitor keeps the text; a second stop before this one is shown
    // replaces it (the latest stop is what the operator needs to see).
    const CString text = m_pMarkState ? m_pMarkState->GetStopNotice() : CString();
    if (!text.IsEmpty()) {
        CDlgMarkMcd* dlg = GetMarkMcdDlg();
        CWnd* owner = dlg && dlg->m_hWnd ? static_cast<CWnd*>(dlg) : this;
        owner->MessageBox(text, LangText(L"IDS_STOP_MARK"), MB_ICONHAND);
    }
    return 0;
}

LRESULT CMainFrame::OnMarkError(WPARAM, LPARAM)
{
    AfxMessageBox(LangText(L"IDC_ERROR"), MB_OK);
    return 0;
}

LRESULT CMainFrame::OnMarkRefused(WPARAM, LPARAM lParam)
{
    // A continuous run whose next pass was refused: told as a single mark's
    // refusal is. lParam: a heap copy of the card's id, freed here.
    std::unique_ptr<CString> id(reinterpret_cast<CString*>(lParam));
    if (CDlgMarkMcd* dlg = id ? GetMarkMcdDlg() : nullptr)
        dlg->TellFieldRefusals({*id});
    return 0;
}

LRESULT CMainFrame::OnCardOffline(WPARAM, LPARAM lParam)
{
    // lParam: a heap copy of the card's id, freed here.
    std::unique_ptr<CString> id(reinterpret_cast<CString*>(lParam));
    if (!id || !m_pMarkMgr)
        return 0;
    const CString alias = m_pMarkMgr->LoadAliasName(*id);
    wchar_t stamp[64] = L"";
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    wcsftime(stamp, 64, L"%Y%m%d %X ", &local);
    CString notice = CString(stamp) + L"板卡" + *id;
    if (!alias.IsEmpty())
        notice += L"[" + alias + L"]掉线";
    CLogger::Instance()->Log(1, L"%s", notice.GetString());
    if (m_pParaMgr && m_pParaMgr->m_SysPar.bShowOffline) {
        CDlgMarkMcd* dlg = GetMarkMcdDlg();
        CWnd* owner = dlg && dlg->m_hWnd ? static_cast<CWnd*>(dlg) : this;
        owner->MessageBox(notice, CLang::Instance()->GetString(L"IDS_CARD_OFFLINE_TITLE"), MB_ICONEXCLAMATION);
    }
    return 0;
}

LRESULT CMainFrame::OnZeroReturnFailed(WPARAM, LPARAM)
{
    AfxMessageBox(CLang::Instance()->GetString(L"IDS_ZERO_RETURN_FAILED"), MB_OK);
    return 0;
}

LRESULT CMainFrame::OnResetDeviceList(WPARAM, LPARAM)
{
    // The card current before the list is built again: when it is gone the
    // list takes another one.
    const CString before = GetCurDevID();
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg()) {
        dlg->ResetDeviceList();
        // The automatic red light runs across cards: with one card or none left it ends.
        if (dlg->m_nAutoRedLightRunning && m_pMarkMgr && m_pMarkMgr->GetAllDevices(0, 0).size() <= 1) {
            dlg->EndAutoRedLightThread();
            if (auto* check = static_cast<CButton*>(dlg->GetDlgItem(IDC_MCD_AUTOREDLIGHT)))
                check->SetCheck(BST_UNCHECKED);
        }
    }
    // With the current card gone (or none) the open drawings that no card
    // holds go to the first card (the manager gives them back when their
    // own card returns).
    const bool lost = before.IsEmpty() || (m_pMarkMgr && m_pMarkMgr->GetDeviceByID(before) < 0);
    if (m_pMarkMgr && lost && CParaMgr::Instance()->m_SysPar.bAssocFirstDev)
        for (CDocument* doc : GetAllDocs())
            if (!doc->GetPathName().IsEmpty() && m_pMarkMgr->GetDevNoByDocId(doc->GetPathName()).IsEmpty())
                m_pMarkMgr->AssocDocToFirstDev(doc->GetPathName());
    return 0;
}

LRESULT CMainFrame::OnSetCurDevID(WPARAM, LPARAM lParam)
{
    if (const auto* id = reinterpret_cast<const CString*>(lParam))
        SelectCurDev(*id);
    return 0;
}

LRESULT CMainFrame::OnMarkData(WPARAM, LPARAM lParam)
{
    if (const auto* texts = reinterpret_cast<const std::vector<std::string>*>(lParam))
        CTcpMark::GetInstance()->SendMarkData(std::vector<std::string>(*texts));
    return 0;
}

LRESULT CMainFrame::OnMarkStepped(WPARAM, LPARAM)
{
    // Whatever started the mark, the drawings and the property pane show
    // the values the next one writes.
    m_bRedraw = 1;
    for (CDocument* doc : GetAllDocs())
        for (CView* view : doc->GetViews())
            view->Invalidate(TRUE);
    if (CDialog* prop = m_paneObjProp.GetDialog())
        ObjPropRefresh(prop, GetActiveDoc());
    return 0;
}
