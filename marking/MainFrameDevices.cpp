// The main frame's devices: the first opening of the cards, the current
// card, and the device-change queue fed by USB and network card notices.
#include "AppMessages.h"
#include "DevBroadcast.h"
#include "DlgMarkMcd.h"
#include "DlgMsgBox.h"
#include "Document.h"
#include "FrameDeviceSetup.h"
#include "FrameMarkState.h"
#include "Lang.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkSafety.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "UiThread.h"

namespace {

// With no current parameter set the output is switched off.
void EnableRedLightOut(CMarkMgr* mgr)
{
    const tagZdcPar* cur = mgr->m_pCurZdcPar;
    mgr->EnableInfiniteRedlightOut(cur && cur->nInfiniteRedLight != 0);
}

CString AddressText(const tagIPandHost* address)
{
    CString text;
    if (address)
        text.Format(L"%d.%d.%d.%d", address->szIp[0], address->szIp[1], address->szIp[2], address->szIp[3]);
    return text;
}

}  // namespace

// Needs m_pMarkMgr and the frame's window to exist already. The mark state is made first because
// the device queue lives in it and its tasks lock the mutex held there.
void CMainFrame::StartMarking()
{
    m_pMarkState = std::make_unique<CFrameMarkState>();
    kvt::marking::InstallMarkGate(*m_pMarkMgr);
    // Jobs copy their shapes from lists taken where they are copied: a list
    // kept from earlier may name shapes an edit freed meanwhile.
    m_pMarkMgr->SetBoundShapesSource([this](bool bReread) { return RefreshCardShapes(bReread, false); });
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->SetPrepareShapes([this, dlg](const CString&) {
            // Off the UI thread the refresh is skipped, not passed on.
            if (kvt::IsUiThread())
                RefreshCardShapes(true, dlg->m_bSelShapesOnly != 0);
        });
    m_pMarkMgr->SetNotifyWnd(m_hWnd);
    m_pMarkMgr->SetHost(this);
    m_pMarkState->m_pDeviceQueue = std::make_unique<CDeviceChangeQueue>([this](tagDeviceChangeTask& task) {
        // InitDevices takes the same mutex, so the first opening of the cards and a queued
        // re-initialisation can't overlap.
        std::lock_guard<std::mutex> lock(m_pMarkState->m_mtxDevices);
        // Stays 0 during the re-initialisation and is set again below from the number of cards
        // found.
        m_bDevicesPresent = 0;
        CString name = task.strName;
        name.MakeLower();
        const int n = m_pMarkMgr->ReInitDevices(name, task.nAdded != 0, task.nType, task.pAddress.get());
        if (n > 0)
            EnableRedLightOut(m_pMarkMgr);
        // While the frame closes the cards are re-read, nothing else.
        if (m_pMarkMgr->m_byClosing)
            return;
        // Ends the notice that QueueDeviceChange began for this task.
        if (task.bNotice && m_pDlgWait)
            m_pDlgWait->EndNotice();
        m_bDevicesPresent = n > 0 ? 1 : 0;
        if (task.nAdded)
            ++m_nConnectedCount;
        else if (m_nConnectedCount > 0)
            --m_nConnectedCount;
        // The marking dialog and the current card follow on the UI thread.
        PostMessage(WM_RESET_DEVICE_LIST, 0, 0);
    });
}

// The manager is first cut off from the frame's callbacks. The USB watch then stops before the
// queue, as its notices are what feed it.
void CMainFrame::StopMarking()
{
    if (m_pMarkMgr) {
        m_pMarkMgr->SetBoundShapesSource({});
        m_pMarkMgr->SetHost(nullptr);
    }
    if (m_pMarkState && m_pMarkState->m_pUsbWatch)
        m_pMarkState->m_pUsbWatch->Stop();
    if (m_pMarkState && m_pMarkState->m_pDeviceQueue)
        m_pMarkState->m_pDeviceQueue->Stop();
}

// TRUE means the manager was there to ask, not that a card was found; m_bDevicesPresent tells
// that.
BOOL CMainFrame::InitDevices()
{
    m_bDevicesPresent = 0;
    m_nConnectedCount = 0;
    if (!m_pMarkMgr)
        return FALSE;
    int n = 0;
    {
        // Without a mark state the lock stays empty and nothing is locked. The block ends the lock
        // before the dialog rebuilds its list.
        std::unique_lock<std::mutex> lock;
        if (m_pMarkState)
            lock = std::unique_lock<std::mutex>(m_pMarkState->m_mtxDevices);
        n = m_pMarkMgr->InitDevices(m_nConnectedCount);
    }
    if (n > 0)
        EnableRedLightOut(m_pMarkMgr);
    m_bDevicesPresent = n > 0 ? 1 : 0;
    // The active drawing goes to the first card if it has a path and no card holds it yet.
    if (CDocument* doc = GetActiveDoc();
        doc && !doc->GetPathName().IsEmpty() && n > 0 && m_pMarkMgr->GetDevNoByDocId(doc->GetPathName()).IsEmpty())
        m_pMarkMgr->AssocDocToFirstDev(doc->GetPathName());
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->ResetDeviceList();
    return TRUE;
}

void CMainFrame::OnDeviceManageGuide()
{
    CFrameDeviceSetup::OnDeviceManageGuide(this);
}

// Empty when there is no marking dialog, as the dialog is what keeps the current card.
CString CMainFrame::GetCurDevID() const
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    return dlg ? dlg->GetCurDevID() : CString();
}

void CMainFrame::SelectCurDev(const CString& id)
{
    if (CDlgMarkMcd* dlg = GetMarkMcdDlg())
        dlg->SelectDevice(id);
}

// USB cards come and go as hot-plug events of the watcher's thread; each
// reaches the UI thread as the platform's device notice.
void CMainFrame::RegisterUsbNotification()
{
    // A second call does nothing while a watch exists. After a failed start the watch is dropped,
    // so a later call can try again.
    if (!m_pMarkState || m_pMarkState->m_pUsbWatch)
        return;
    // The handle is captured instead of the frame, which may be gone when the posted call runs;
    // the lookup then yields null and the notice is dropped.
    const HWND hFrame = m_hWnd;
    m_pMarkState->m_pUsbWatch = std::make_unique<CUsbHotplugWatch>([hFrame](const CString& id, bool bArrived) {
        kvt::PostToUiThread([hFrame, id, bArrived] {
            // Sent, not posted: the path points into id, which has to live until the handler
            // returns.
            if (auto* frame = dynamic_cast<CMainFrame*>(CWnd::FromHandle(hFrame)))
                frame->SendMessage(WM_DEVICECHANGE, bArrived ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                                   reinterpret_cast<LPARAM>(id.GetString()));
        });
    });
    if (!m_pMarkState->m_pUsbWatch->Start()) {
        m_pMarkState->m_pUsbWatch.reset();
        // Cards plugged in or pulled out would go unseen: the user is told
        // (the run log says why).
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_USB_NOTICE_FAIL").GetString(), MB_OK | MB_ICONEXCLAMATION);
    }
}

// Takes ownership of pAddress, even when the task can't be queued. A null noticeKey queues the
// change without log line or wait window.
void CMainFrame::QueueDeviceChange(int nType, const CString& name, int nAdded, tagIPandHost* pAddress,
                                   const wchar_t* noticeKey)
{
    tagDeviceChangeTask task;
    task.nType = nType;
    task.strName = name;
    task.nAdded = nAdded;
    task.pAddress.reset(pAddress);
    if (noticeKey) {
        const CString text = CLang::Instance()->GetString(noticeKey);
        CLogger::Instance()->Log(3, L"%s", text.GetString());
        // The wait window is created once and reused. If it can't be created, the change is still
        // queued, just without a notice.
        if (!m_pDlgWait) {
            auto box = std::make_unique<CDlgMsgBox>();
            if (box->Create(IDD_DLG_MSGBOX, nullptr))
                m_pDlgWait = std::move(box);
        }
        if (m_pDlgWait) {
            m_pDlgWait->BeginNotice(text);
            task.bNotice = true;
        }
    }
    // Read before the push, because task may have been moved from afterwards.
    const bool bNotice = task.bNotice;
    if (!m_pMarkState || !m_pMarkState->m_pDeviceQueue || !m_pMarkState->m_pDeviceQueue->Push(std::move(task))) {
        CLogger::Instance()->Log(3, L"device change of %s dropped", name.GetString());
        // No task will end this notice, so it is ended here.
        if (bNotice)
            m_pDlgWait->EndNotice();
    }
}

// Without a queue there is nothing to wait for, and the answer is true.
bool CMainFrame::WaitDeviceChanges(DWORD nTimeoutMs)
{
    return !m_pMarkState || !m_pMarkState->m_pDeviceQueue || m_pMarkState->m_pDeviceQueue->WaitIdle(nTimeoutMs);
}

// Returns whether IO marking was on before; the exchange reads and clears the flag in one step.
bool CMainFrame::SuspendIoMark()
{
    return m_bIoMarkEnable.exchange(0) != 0;
}

void CMainFrame::SetIoMarkEnable(bool bEnable)
{
    m_bIoMarkEnable = bEnable ? 1 : 0;
}

// Holds nest: after two of them the first release takes the count from 2 to 1 and leaves IO
// marking off, and the second reaches 0 and turns it on.
void CMainFrame::HoldIoMark()
{
    ++m_nIoMarkHolds;
    SuspendIoMark();
}

void CMainFrame::ReleaseIoMark()
{
    // A release without a hold changes nothing, so it can't turn IO marking on.
    if (m_nIoMarkHolds > 0 && --m_nIoMarkHolds == 0)
        SetIoMarkEnable(true);
}

// Counterpart of a plain SuspendIoMark. It leaves the hold count alone and does nothing while a
// hold is open, so a device notice can't re-enable input marks behind a special-mark dialog.
void CMainFrame::ResumeIoMark()
{
    if (m_nIoMarkHolds == 0)
        SetIoMarkEnable(true);
}

void CMainFrame::TellDeviceLost()
{
    CDlgMarkMcd* dlg = GetMarkMcdDlg();
    if (dlg && dlg->m_pDeviceLostWnd && dlg->m_pDeviceLostWnd->m_hWnd)
        dlg->m_pDeviceLostWnd->SendMessage(WM_MARKMCD_DEVICE_LOST, 0, 0);
}

// Codes 1 and 2 announce a card, 0 and 3 take one away, and higher ones are refused with 1. The
// unique_ptr frees the record on that early return; otherwise release() hands it on to the queue.
LRESULT CMainFrame::OnUDPDeviceChanged(WPARAM wParam, LPARAM lParam)
{
    // The notice's record is ours from here on, whatever the code.
    std::unique_ptr<tagIPandHost> address(reinterpret_cast<tagIPandHost*>(lParam));
    if (wParam > 3)
        return 1;
    SuspendIoMark();
    const CString ip = AddressText(address.get());
    const int code = int(wParam);
    if (code == 1 || code == 2) {
        if (address)
            CLogger::Instance()->Log(1, L"网络打标卡上线:%s", ip.GetString());
        QueueDeviceChange(4, ip, 1, address.release(), L"IDS_MSG_ADD_NEW_DEV");
    } else {
        // Code 0 means the whole network service stopped, so all adaptors go offline, not just the
        // one at the notice's address.
        if (code == 0) {
            CLogger::Instance()->Log(1, L"网络打标卡服务停止");
            for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor)
                if (ad)
                    ad->m_bOnline = false;
        }
        if (address)
            CLogger::Instance()->Log(1, L"网络打标卡下线:%s", ip.GetString());
        // Stays empty when no usable adaptor has this address; the offline message and the stop
        // are then skipped, but the removal is queued all the same.
        CString id;
        for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor)
            if (ad && ad->m_bUsable && !ip.IsEmpty() && ad->GetAddress().CompareNoCase(ip) == 0) {
                id = ad->GetDevID();
                ad->m_bOnline = false;
                break;
            }
        if (code == 3 && address && !id.IsEmpty())
            PostMessage(WM_CARD_OFFLINE, 0, reinterpret_cast<LPARAM>(new CString(id)));  // the handler frees it
        // The mark is stopped before the removal is queued, so it needn't wait for the queue to
        // get there.
        if (!id.IsEmpty())
            m_pMarkMgr->StopMark(id, 1);
        // The marking pane says its card is gone: the service stopped, or
        // the current card went offline in single-card mode.
        CDlgMarkMcd* dlg = GetMarkMcdDlg();
        if (code == 0 || (dlg && !dlg->m_nMultiCardMode && !id.IsEmpty() && id.CompareNoCase(GetCurDevID()) == 0))
            TellDeviceLost();
        QueueDeviceChange(4, ip, 0, address.release(), L"IDS_MSG_CLEAR_DEV");
    }
    ResumeIoMark();
    CLogger::Instance()->Log(3, L"OnUDPDeviceChanged out...");
    return 0;
}

LRESULT CMainFrame::OnDeviceChange(WPARAM wParam, LPARAM lParam)
{
    // The platform's notice: lParam a wide interface path (the sender's), or null.
    const wchar_t* path = reinterpret_cast<const wchar_t*>(lParam);
    if (!path)
        return 0;
    // 0x8000 is DBT_DEVICEARRIVAL and 0x8004, below, DBT_DEVICEREMOVECOMPLETE. Other events change
    // nothing and return TRUE.
    if (wParam == 0x8000) {
        SuspendIoMark();
        QueueDeviceChange(3, path, 1, nullptr, L"IDS_MSG_ADD_NEW_DEV");
        // An open special-marking dialog keeps input marks off.
        ResumeIoMark();
    } else if (wParam == 0x8004) {
        SuspendIoMark();
        CDlgMarkMcd* dlg = GetMarkMcdDlg();
        // Taken before the removal is queued, since handling that rebuilds the list and may select
        // another card.
        const CString current = GetCurDevID();
        bool bCurrentLost = false;
        for (CMarkAdaptor* ad : m_pMarkMgr->m_pAdaptor)
            if (ad && ad->m_bUsable && ad->GetAddress().CompareNoCase(path) == 0) {
                // The card is gone: its mark ends now, not at the re-initialisation.
                m_pMarkMgr->StopMark(ad->GetDevID(), 1);
                ad->m_bOnline = false;
                bCurrentLost = bCurrentLost || ad->GetDevID().CompareNoCase(current) == 0;
            }
        // In multi-card mode the loss of the current card isn't reported to the marking pane.
        if (bCurrentLost && dlg && !dlg->m_nMultiCardMode)
            TellDeviceLost();
        QueueDeviceChange(3, path, 0, nullptr, L"IDS_MSG_CLEAR_DEV");
        ResumeIoMark();
    }
    return TRUE;
}
