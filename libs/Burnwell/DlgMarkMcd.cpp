/*
 * Runs marking, red light and status display for one card or all cards from a single panel. A mark
 * first ends the current card's red light, collects its documents and hands them to the manager's
 * DoMark; the notice set in SetMarkMgr then starts the status timer through FollowStatus, which
 * runs until the card has looked idle twice. A background thread can keep idle cards lit, but its
 * starts are made on the UI thread. m_mutex guards the current card, the list of lit cards and the
 * mark-after-red flag; m_markMutex orders starts and is taken first where both are held.
 */
#include "DlgMarkMcd.h"

#include <mutex>

#include "BurnwellIds.h"
#include "Button.h"
#include "DialogTemplates.h"
#include "DlgMarkMulStatus.h"
#include "DlgMarkStatus.h"
#include "DlgZdcPar.h"
#include "FieldRefusalText.h"
#include "IniFile.h"
#include "Kernel.h"
#include "Lang.h"
#include "ListBox.h"
#include "MarkHost.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "SimCard.h"
#include "UiTextSource.h"
#include "UiThread.h"

namespace {
const UINT_PTR kStatusTimer = 1;        // status and count of the current card
const UINT_PTR kMarkAfterRedTimer = 2;  // mark once the red light has ended
const UINT kStatusMs = 200;
const UINT kMarkAfterRedMs = 50;
const DWORD kAutoRedPollMs = 100;

kvt::DialogTemplate MakeTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"", 600, 90, {}};
    t.controls = {
        {CtrlKind::ListBox, IDC_MCD_DEVLIST, 4, 4, 160, 82, L""},
        {CtrlKind::Button, IDC_MCD_MARK, 170, 4, 70, 24, L"IDS_MCD_MARK"},
        {CtrlKind::Button, IDC_MCD_REDLIGHT, 245, 4, 70, 24, L"IDS_MCD_REDLIGHT"},
        {CtrlKind::Button, IDC_MCD_STOP, 320, 4, 70, 24, L"IDS_MCD_STOP"},
        {CtrlKind::Button, IDC_MCD_PARAM, 395, 4, 70, 24, L"IDS_MCD_PARAM"},
        {CtrlKind::Button, IDC_MCD_REFRESH, 470, 4, 70, 24, L"IDS_MCD_REFRESH"},
        {CtrlKind::CheckBox, IDC_MCD_AUTOREDLIGHT, 170, 32, 110, 20, L"IDS_MCD_AUTOREDLIGHT"},
        {CtrlKind::CheckBox, IDC_MCD_MULTI, 285, 32, 100, 20, L"IDS_MCD_MULTI"},
        {CtrlKind::CheckBox, IDC_MCD_CONTINUOUS, 390, 32, 100, 20, L"IDS_MCD_CONTINUOUS"},
        {CtrlKind::Edit, IDC_MCD_COUNT, 495, 32, 60, 20, L"0"},
        {CtrlKind::CheckBox, IDC_MCD_STARTBYIO, 560, 32, 110, 20, L"IDS_MCD_STARTBYIO"},
        // Two lines: the longer refusals wrap in English.
        {CtrlKind::Static, IDC_MCD_STATUS, 170, 56, 380, 30, L"IDS_MCD_READY"},
    };
    return t;
}

// "m:ss.s" of a mark's time.
CString ElapsedText(double ms)
{
    // Rounds to tenths before splitting, so that a carry reaches the minutes: 59,960 ms gives 600
    // tenths and "1:00.0", not "0:60.0". 83,460 ms gives 835 tenths and "1:23.5".
    const long long tenths = static_cast<long long>(ms / 100.0 + 0.5);
    CString text;
    text.Format(L"%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

bool SameId(const CString& a, const CString& b)
{
    return a.CompareNoCase(b) == 0;
}

// A document without shapes counts as nothing to mark, so a list of empty documents gives false
// just as an empty list does.
bool HasShapes(const std::vector<tagDocShape>& docs)
{
    for (const tagDocShape& doc : docs)
        if (!doc.vecShapes.empty())
            return true;
    return false;
}

// The child window that hears of a lost card: the current card's marks stop
// and the list is built again.
class CDeviceLostWnd : public CWnd {
public:
    explicit CDeviceLostWnd(CDlgMarkMcd* dlg) : m_pDlg(dlg) {}

protected:
    LRESULT OnDeviceLost(WPARAM, LPARAM)
    {
        // The stop comes before the rebuild, because the rebuild may make another card the current
        // one.
        m_pDlg->StopMark(nullptr, kvt::UiText(L"IDS_MCD_DEVICE_LOST"), 0);
        m_pDlg->ResetDeviceList();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    CDlgMarkMcd* m_pDlg;
};

BEGIN_MESSAGE_MAP(CDeviceLostWnd, CWnd)
ON_MESSAGE(WM_MARKMCD_DEVICE_LOST, OnDeviceLost)
END_MESSAGE_MAP()
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMarkMcd, CDialog)

BEGIN_MESSAGE_MAP(CDlgMarkMcd, CDialog)
ON_WM_TIMER()
ON_MESSAGE(WM_MARKMCD_NOTIFY, OnMarkMcdNotify)
ON_MESSAGE(WM_MARKMCD_SETTIMER, OnMarkMcdSetTimer)
ON_COMMAND(ID_MCD_REDLIGHT, OnBnClickedMultiRedlight)
ON_BN_CLICKED(IDC_MCD_MARK, OnMarkClicked)
ON_BN_CLICKED(IDC_MCD_REDLIGHT, OnBnClickedMultiRedlight)
ON_BN_CLICKED(IDC_MCD_STOP, OnStopClicked)
ON_BN_CLICKED(IDC_MCD_PARAM, OnBnClickedBtnParam)
ON_BN_CLICKED(IDC_MCD_REFRESH, OnBnClickedBtnRefresh)
ON_BN_CLICKED(IDC_MCD_AUTOREDLIGHT, OnAutoRedClicked)
ON_BN_CLICKED(IDC_MCD_MULTI, OnMultiClicked)
ON_BN_CLICKED(IDC_MCD_CONTINUOUS, OnContinuousClicked)
ON_BN_CLICKED(IDC_MCD_STARTBYIO, OnStartByIOClicked)
ON_LBN_SELCHANGE(IDC_MCD_DEVLIST, OnDevSelChanged)
END_MESSAGE_MAP()

CDlgMarkMcd::CDlgMarkMcd(CMarkMgr* mgr) : CDialog(IDD_DLG_MARKMCD), m_pMarkMgr(nullptr)
{
    RegisterTemplateOnce(IDD_DLG_MARKMCD, MakeTemplate);
    SetMarkMgr(mgr);
}

// The submit notice goes first, so that later jobs no longer call this dialog. Then the red-light
// thread, which holds a plain pointer to it, is told to end and waited for before the status
// windows and the dialog's own window are destroyed.
CDlgMarkMcd::~CDlgMarkMcd()
{
    if (m_pMarkMgr)
        m_pMarkMgr->SetJobSubmitNotice(this, nullptr);
    EndAutoRedLightThread();
    ReleaseAutoThread();
    if (m_pDlgMulStatus)
        m_pDlgMulStatus->OnClose();
    if (m_pDlgStatus)
        m_pDlgStatus->DestroyWindow();
    if (m_deviceLost)
        m_deviceLost->DestroyWindow();
    if (m_hWnd)
        DestroyWindow();
}

BOOL CDlgMarkMcd::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CDlgMarkMcd::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_deviceLost = std::make_unique<CDeviceLostWnd>(this);
    RECT r{0, 0, 1, 1};
    // The pointer is set only when the window really exists, so a failed Create leaves it as it
    // was.
    if (m_deviceLost->Create(nullptr, L"", WS_CHILD, r, this, 0))
        m_pDeviceLostWnd = m_deviceLost.get();
    m_bFollowing = false;  // a window made again has no timer yet
    // From here on the submit notice can reach the dialog. This must stand before
    // RebuildDeviceList in no particular order, but m_bFollowing has to be reset first, since the
    // rebuild calls FollowStatus.
    m_hStatusWnd = m_hWnd;
    RebuildDeviceList();
    return TRUE;
}

void CDlgMarkMcd::PostNcDestroy()
{
    // With the handle cleared, a submit notice that still arrives does nothing.
    m_hStatusWnd = nullptr;
    m_pDeviceLostWnd = nullptr;
}

// ---- Devices ----

void CDlgMarkMcd::SetMarkMgr(CMarkMgr* mgr)
{
    // The manager being left must drop its notice, or it would keep calling into this dialog.
    if (m_pMarkMgr && m_pMarkMgr != mgr)
        m_pMarkMgr->SetJobSubmitNotice(this, nullptr);
    m_pMarkMgr = mgr;
    // Whoever gave a card the job (this dialog, the IO inputs, a host), the
    // status follows it; nothing polls while the cards are idle.
    if (mgr)
        mgr->SetJobSubmitNotice(this, [this] {
            // The notice only reads the atomic handle and posts. The posted call carries the
            // handle instead of the dialog's pointer and looks the dialog up again, so one
            // destroyed in the meantime is simply not found.
            const HWND h = m_hStatusWnd.load();
            if (!h)
                return;
            kvt::PostToUiThread([h] {
                if (auto* dlg = dynamic_cast<CDlgMarkMcd*>(CWnd::FromHandle(h)))
                    dlg->FollowStatus();
            });
        });
    // Without a window there is no list to fill yet; OnInitDialog does it later.
    if (m_hWnd)
        ResetDeviceList();
}

// Keeps the current card if it is still listed, otherwise takes the first, or none when there are
// no cards. With cards A and B and B current, losing B makes A current. The current card is
// updated even when the list box does not exist.
void CDlgMarkMcd::RebuildDeviceList()
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MCD_DEVLIST));
    std::vector<tagDevPar> devs;
    if (m_pMarkMgr)
        devs = m_pMarkMgr->GetAllDevices(1, 1);
    int sel = devs.empty() ? -1 : 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (size_t i = 0; i < devs.size(); ++i)
            if (SameId(devs[i].strDevID, m_strCurDevID))
                sel = static_cast<int>(i);
        m_strCurDevID = sel >= 0 ? devs[sel].strDevID : CString();
    }
    if (!list)
        return;
    // The list's own selection notices are not the user's choice.
    m_bFillingList = true;
    list->ResetContent();
    for (const tagDevPar& d : devs) {
        CString row = d.strDevID;
        if (!d.strAlias.IsEmpty())
            row = d.strAlias + L" (" + d.strDevID + L")";
        list->AddString(row);
    }
    list->SetCurSel(sel);
    m_bFillingList = false;
    FollowStatus();  // the current card may be another one
}

// Goes through the UI thread when there is a window. Without one, or when the call cannot be
// handed over, the rebuild runs directly on the calling thread.
void CDlgMarkMcd::ResetDeviceList()
{
    if (!m_hWnd || !kvt::RunOnUiThread([this] { RebuildDeviceList(); }))
        RebuildDeviceList();
}

void CDlgMarkMcd::OnDevSelChanged()
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MCD_DEVLIST));
    if (!list || !m_pMarkMgr || m_bFillingList)
        return;
    // A list row is matched to a card by position only, so this must ask for the devices with the
    // same arguments as RebuildDeviceList. The range check covers a device list that has become
    // shorter since the fill.
    std::vector<tagDevPar> devs = m_pMarkMgr->GetAllDevices(1, 1);
    const int sel = list->GetCurSel();
    if (sel >= 0 && sel < static_cast<int>(devs.size())) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strCurDevID = devs[sel].strDevID;
    }
    RefreshStatus();
    FollowStatus();
}

// Returns a copy made under the lock, so callers can go on using it after another thread has
// changed the current card.
CString CDlgMarkMcd::GetCurDevID()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strCurDevID;
}

void CDlgMarkMcd::SelectDevice(const CString& id)
{
    if (!m_pMarkMgr || id.IsEmpty() || m_pMarkMgr->GetDeviceByID(id) < 0)
        return;
    {
        // The lock ends with this block because RebuildDeviceList takes m_mutex itself; holding it
        // across ResetDeviceList would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_strCurDevID = id;
    }
    // The list shows it (a card it does not list yet falls back to the first).
    ResetDeviceList();
}

void CDlgMarkMcd::OnBnClickedBtnRefresh()
{
    if (m_pMarkMgr)
        m_pMarkMgr->ReInitDevices(L"", true, MARK_DEV_USB, nullptr);
    ResetDeviceList();
}

// The cards a red light command applies to: all of them in multi-card mode, otherwise the current
// one. Empty without a manager or a current card, which the callers' loops take as nothing to do.
std::vector<CString> CDlgMarkMcd::TargetDevices()
{
    std::vector<CString> ids;
    if (!m_pMarkMgr)
        return ids;
    if (m_nMultiCardMode) {
        for (const tagDevPar& d : m_pMarkMgr->GetAllDevices(1, 1))
            ids.push_back(d.strDevID);
    } else {
        CString id = GetCurDevID();
        if (!id.IsEmpty())
            ids.push_back(id);
    }
    return ids;
}

// A card without an adaptor or marker counts as idle. redLight becomes true only for a red light
// that is running now; for an idle card it is set to false, whatever its last job was.
bool CDlgMarkMcd::IsBusy(const CString& id, bool* redLight)
{
    CMarkAdaptor* ad = m_pMarkMgr ? m_pMarkMgr->GetAdaptorById(id) : nullptr;
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    const bool busy = marker && marker->IsBusy();
    if (redLight)
        *redLight = busy && marker->GetCurJob() && marker->GetCurJob()->nRedLight != 0;
    return busy;
}

// ---- Marking ----

namespace {
// Clears the mark-start flag however the start ends.
struct MarkStartGuard {
    std::atomic<bool>& flag;
    ~MarkStartGuard() { flag = false; }
};
}  // namespace

BOOL CDlgMarkMcd::OnBnClickedButtonMark(bool)
{
    // Re-entered from the nested loop of a key-input question (a timer or a
    // click): the start already running owns the cards.
    if (m_bMarkStarting)
        return FALSE;
    if (m_nMultiCardMode)
        return DoMulMark();
    const CString id = GetCurDevID();
    if (!m_pMarkMgr || id.IsEmpty()) {
        ShowStatus(kvt::UiText(L"IDS_MCD_NODEVICE"));
        return FALSE;
    }
    {
        // The mark lock is not held across DoMark: it may ask the operator
        // for text, and the auto red light's stop takes this lock.
        std::lock_guard<std::mutex> markLock(m_markMutex);
        bool red = false;
        // A running mark is left alone and the new start refused, while a red light gives way to
        // it. The wait is bounded: 1000 rounds of 2 ms, about two seconds, after which the start
        // goes on in any case.
        if (IsBusy(id, &red)) {
            if (!red)
                return FALSE;  // already marking
            StopRedLight({id});
            for (int i = 0; i < 1000 && IsBusy(id); ++i)
                Sleep(2);  // the red light ends at its next tick
        }
        // Set while the mark lock is still held. An automatic red light start checks this flag
        // under the same lock, so it either came earlier and was seen by IsBusy above, or it sees
        // the flag and lights nothing.
        m_bMarkStarting = true;
    }
    MarkStartGuard guard{m_bMarkStarting};
    tagDevDocs dd;
    dd.strDevID = id;
    dd.vecDocShapes = TakeCardDocs(id);
    // No document, or none with a shape: a pass would mark nothing yet count.
    if (!HasShapes(dd.vecDocShapes)) {
        ShowStatus(CLang::Instance()->GetString(L"IDS_MARK_NOTHING"));
        return FALSE;
    }
    tagMarkCtlData ctl;
    ctl.nContinuous = m_nContinuousMark;
    const BOOL ok = m_pMarkMgr->DoMark({dd}, &ctl, nullptr, false);
    // 10 has no case of its own in SetMarkStatus and so shows the error text.
    SetMarkStatus(ok ? 1 : 10);
    if (!ok)
        TellFieldRefusals({id});
    return ok;
}

std::vector<tagDocShape> CDlgMarkMcd::TakeCardDocs(const CString& id)
{
    // A set that asks for it marks each drawing's shapes nearest first; the
    // frame collects them (reading dynamic files again) and orders them.
    IMarkHost* host = m_pMarkMgr->GetHost();
    // The ordered way needs a host, the UI thread and a set with nOptimizeOrder; if one is
    // lacking, the documents are taken in their stored order. The callers have checked m_pMarkMgr.
    tagZdcPar zdc;
    if (host && kvt::IsUiThread() && m_pMarkMgr->CopyZdcParByDev(id, zdc) && zdc.nOptimizeOrder) {
        std::vector<tagDevDocs> ordered;
        host->GetOrderedShapeList(-1, &ordered, m_bSelShapesOnly != 0);
        // The host returns the lists of all cards, from which only this card's is kept. If it has
        // none, the empty result makes the caller report that there is nothing to mark.
        for (tagDevDocs& dd : ordered)
            if (SameId(dd.strDevID, id))
                return std::move(dd.vecDocShapes);
        return {};
    }
    // Has to run before the backup, which is what gets marked; changes made afterwards would not
    // be in this job.
    if (m_fnPrepareShapes)
        m_fnPrepareShapes(id);
    return m_pMarkMgr->BackupAllDocFromDev(id);
}

// Gathers one line per card that refused a field and shows them in one message. Without a refusal
// nothing is shown, so a failure of another kind leaves just the status text.
void CDlgMarkMcd::TellFieldRefusals(const std::vector<CString>& ids)
{
    CString text;
    for (const CString& id : ids) {
        tagFieldRefusal r;
        if (m_pMarkMgr && m_pMarkMgr->TakeFieldRefusal(id, r))
            text += (text.IsEmpty() ? L"" : L"\n") + FieldRefusalText(id, r);
    }
    if (text.IsEmpty())
        return;
    ShowStatus(kvt::UiText(L"IDS_MCD_ERROR"));
    AfxMessageBox(text, MB_OK | MB_ICONHAND);
}

// Starts all idle cards that have something to mark with a single DoMark call. Busy cards are left
// out, whether they are marking or showing a red light, and so are cards without shapes.
BOOL CDlgMarkMcd::DoMulMark()
{
    if (!m_pMarkMgr)
        return FALSE;
    {
        // Waits for a red light start in progress; later automatic starts see the flag and do
        // nothing until the guard clears it.
        std::lock_guard<std::mutex> markLock(m_markMutex);
        m_bMarkStarting = true;
    }
    MarkStartGuard guard{m_bMarkStarting};
    std::vector<tagDevDocs> list;
    for (const tagDevPar& d : m_pMarkMgr->GetAllDevices(1, 1)) {
        if (IsBusy(d.strDevID))
            continue;
        tagDevDocs dd;
        dd.strDevID = d.strDevID;
        dd.vecDocShapes = TakeCardDocs(d.strDevID);
        if (HasShapes(dd.vecDocShapes))
            list.push_back(dd);
    }
    if (list.empty()) {
        ShowStatus(CLang::Instance()->GetString(L"IDS_MARK_NOTHING"));
        return FALSE;
    }
    tagMarkCtlData ctl;
    ctl.bMultiCard = 1;
    ctl.nContinuous = m_nContinuousMark;
    const BOOL ok = m_pMarkMgr->DoMark(list, &ctl, nullptr, false);
    SetMarkStatus(ok ? 1 : 10);
    if (!ok) {
        std::vector<CString> ids;
        for (const tagDevDocs& dd : list)
            ids.push_back(dd.strDevID);
        TellFieldRefusals(ids);
    }
    if (!m_pDlgMulStatus) {
        m_pDlgMulStatus = new CDlgMarkMulStatus(this);  // deletes itself with its window
        if (!m_pDlgMulStatus->Create(IDD_DLG_MARKMULSTATUS, GetParent())) {
            // The window was never made, so the dialog cannot delete itself with it and is deleted
            // here.
            delete m_pDlgMulStatus;
            m_pDlgMulStatus = nullptr;
            return ok;
        }
    }
    m_pDlgMulStatus->ShowWindow(SW_SHOW);
    m_pDlgMulStatus->UpdateTaskList();
    m_pDlgMulStatus->OnSetTimer();
    return ok;
}

// Lights the idle cards among ids and notes them in m_vecRedCards. Skipping busy cards lets the
// automatic thread call this again and again without restarting a lit card. Both callers hold
// m_markMutex. An empty list returns before the manager is used, so it may be null then.
bool CDlgMarkMcd::StartRedLight(const std::vector<CString>& ids)
{
    std::vector<tagDevDocs> list;
    for (const CString& id : ids) {
        if (IsBusy(id))
            continue;
        if (m_fnPrepareShapes)
            m_fnPrepareShapes(id);
        tagDevDocs dd;
        dd.strDevID = id;
        dd.vecDocShapes = m_pMarkMgr->BackupAllDocFromDev(id);
        list.push_back(dd);
    }
    if (list.empty())
        return false;
    tagMarkCtlData ctl;
    ctl.nRedLight = 1;
    ctl.nContinuous = 1;
    if (!m_pMarkMgr->DoMark(list, &ctl, nullptr, false))
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const tagDevDocs& dd : list)
        m_vecRedCards.push_back(dd.strDevID);
    return true;
}

// Stops red light jobs only; a card that is marking goes on. Each id leaves m_vecRedCards even if
// its light had already ended. The argument must not be m_vecRedCards itself, as entries are
// erased from that while ids is walked.
void CDlgMarkMcd::StopRedLight(const std::vector<CString>& ids)
{
    for (const CString& id : ids) {
        bool red = false;
        if (IsBusy(id, &red) && red)
            m_pMarkMgr->StopMark(id, 1);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    // Walks the lit cards backwards, so an erase does not shift entries still to be visited: with
    // three entries i runs 2, 1, 0. Repeated entries of the same card all go.
    for (const CString& id : ids)
        for (size_t i = m_vecRedCards.size(); i-- > 0;)
            if (SameId(m_vecRedCards[i], id))
                m_vecRedCards.erase(m_vecRedCards.begin() + i);
}

// Works as a switch over all target cards: if even one is lit, the click turns the light off; only
// when none is lit does it start. With one of three cards lit, the click puts that one out and
// does not light the other two.
void CDlgMarkMcd::OnBnClickedMultiRedlight()
{
    if (!m_pMarkMgr)
        return;
    const std::vector<CString> ids = TargetDevices();
    bool anyRed = false;
    for (const CString& id : ids) {
        bool red = false;
        IsBusy(id, &red);
        anyRed = anyRed || red;
    }
    std::lock_guard<std::mutex> markLock(m_markMutex);
    if (anyRed) {
        StopRedLight(ids);
        if (m_pDlgStatus)
            m_pDlgStatus->DestroyWindow();
        SetMarkStatus(0);
        return;
    }
    if (!StartRedLight(ids))
        return;
    SetMarkStatus(2);
    // The status window belongs to single-card mode, and a window already open is kept instead of
    // making a second.
    if (!m_nMultiCardMode && !m_pDlgStatus) {
        m_pDlgStatus = new CDlgMarkStatus(this);  // deletes itself with its window
        if (m_pDlgStatus->Create(IDD_DLG_MARKSTATUS, nullptr)) {
            m_pDlgStatus->m_bContinueRedLight = static_cast<BYTE>(m_bContinueRedLight != 0);
            m_pDlgStatus->ShowWindow(SW_SHOW);
        } else {
            delete m_pDlgStatus;
            m_pDlgStatus = nullptr;
        }
    }
}

void CDlgMarkMcd::OnMarkStatusOk()
{
    // Red light ends; the mark follows once the card is idle.
    StopRedLight(TargetDevices());
    OnMarkMcdSetTimer(0, 0);
}

void CDlgMarkMcd::OnMarkStatusCancel()
{
    StopRedLight(TargetDevices());
    SetMarkStatus(0);
}

// Compares first, so that a late call from an older window does not drop the pointer to a newer
// one.
void CDlgMarkMcd::MarkStatusGone(CDlgMarkStatus* dlg)
{
    if (m_pDlgStatus == dlg)
        m_pDlgStatus = nullptr;
}

// A null or empty devId is passed on as an empty id and also clears the list of lit cards. A
// non-empty text is shown instead of the ready status, which is how a lost card is reported.
void CDlgMarkMcd::StopMark(const wchar_t* devId, LPCTSTR text, int)
{
    if (m_pMarkMgr)
        m_pMarkMgr->StopMark(devId ? CString(devId) : CString(), 1);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Withdraws a mark still waiting for the red light to end; otherwise the timer would start
        // it right after this stop.
        m_bMarkAfterRed = false;
        if (!devId || !*devId)
            m_vecRedCards.clear();
    }
    if (text && *text)
        ShowStatus(text);
    else
        SetMarkStatus(0);
    // The red light's status window tells the same as the pane.
    if (m_pDlgStatus && (!devId || !*devId || SameId(devId, GetCurDevID())))
        m_pDlgStatus->DestroyWindow();
}

// The current card's parameter set, edited on a copy and stored on OK.
void CDlgMarkMcd::OnBnClickedBtnParam()
{
    const CString id = GetCurDevID();
    tagZdcPar set;
    if (!m_pMarkMgr || !m_pMarkMgr->CopyZdcParByDev(id, set))
        return;
    CDlgZdcPar dlg(set, this);
    if (dlg.DoModal() != IDOK) {
        RefreshStatus();
        return;
    }
    // The set takes the values even when the file cannot be written: they
    // hold for this run, which the message says.
    const bool saved = m_pMarkMgr->SaveZdcPar(dlg.m_zdc);
    // The output switch follows the edited values only if this card's set is the manager's current
    // set, compared by address. Editing another set leaves it as it is.
    tagZdcPar* cur = m_pMarkMgr->m_pCurZdcPar;
    if (cur && m_pMarkMgr->GetZdcParByDev(id) == cur)
        m_pMarkMgr->EnableInfiniteRedlightOut(dlg.m_zdc.nInfiniteRedLight != 0);
    if (!saved)
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_ZDCPAR_NOT_SAVED"), MB_OK | MB_ICONHAND);
    RefreshStatus();
}

// ---- Auto and continuous red light ----

DWORD CDlgMarkMcd::AutoRedLightThreadProc(LPVOID param)
{
    CDlgMarkMcd* dlg = static_cast<CDlgMarkMcd*>(param);
    while (dlg->m_nAutoRedLightRunning) {
        // The shapes belong to the documents on the UI thread: the red light
        // is copied from them there, never beside an edit that frees them.
        kvt::RunOnUiThread([dlg] {
            // EndAutoRedLightThread clears the running flag and then takes this lock, so no start
            // follows once it has the lock. The flag is tested again here because it may have been
            // cleared while the call waited for the UI thread.
            std::lock_guard<std::mutex> markLock(dlg->m_markMutex);
            if (dlg->m_nAutoRedLightRunning && !dlg->m_bMarkStarting)
                dlg->StartRedLight(dlg->TargetDevices());  // idle cards only
        });
        Sleep(kAutoRedPollMs);
    }
    return 0;
}

void CDlgMarkMcd::SetAutoRedLight(int on)
{
    m_bAutoRedLight = on ? 1 : 0;
    // Keeps the check box in step when the mode is set by code and not by a click.
    if (CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MCD_AUTOREDLIGHT)))
        check->SetCheck(m_bAutoRedLight);
    if (!on) {
        EndAutoRedLightThread();
        ReleaseAutoThread();
        return;
    }
    if (m_nAutoRedLightRunning)
        return;
    // Drops the handle of an earlier thread before a new one takes its place.
    ReleaseAutoThread();
    // Set before the thread is created, since its loop tests the flag first and would end at once
    // on 0. Taken back if no thread could be made, so that a later call can try again.
    m_nAutoRedLightRunning = 1;
    m_hAutoRedLightThread = CreateThread(nullptr, 0, AutoRedLightThreadProc, this, 0, nullptr);
    if (!m_hAutoRedLightThread)
        m_nAutoRedLightRunning = 0;
}

void CDlgMarkMcd::EndAutoRedLightThread()
{
    // The exchange lets only one caller do the stopping; a further call, or one while the mode is
    // off, returns without touching any red light.
    if (!m_nAutoRedLightRunning.exchange(0))
        return;
    // Once the thread's current start is done, it starts nothing more.
    std::lock_guard<std::mutex> markLock(m_markMutex);
    std::vector<CString> cards;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A copy, because StopRedLight takes m_mutex itself and erases from the list. It also
        // holds cards lit by the button or the outline preview, so their lights end too.
        cards = m_vecRedCards;
    }
    if (m_pMarkMgr)
        StopRedLight(cards);
}

// Waits for an ended thread (bounded) and drops its handle.
void CDlgMarkMcd::ReleaseAutoThread()
{
    if (!m_hAutoRedLightThread)
        return;
    // Pumping: the thread may be waiting for its start on the UI thread.
    const HANDLE h = m_hAutoRedLightThread;
    // Checks the thread without blocking, for at most five seconds in all. The running flag must
    // be cleared beforehand: closing the handle does not end the thread, and with the flag still
    // set the wait would run its full time.
    kvt::WaitWhilePumping([h] { return WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }, 5000);
    CloseHandle(m_hAutoRedLightThread);
    m_hAutoRedLightThread = nullptr;
}

// Puts out the lit cards but does not touch the automatic thread; if that is running, it lights
// idle cards again on its next round.
void CDlgMarkMcd::EndAutoRedContinueMode()
{
    m_bContinueRedLight = 0;
    std::vector<CString> cards;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        cards = m_vecRedCards;
    }
    if (m_pMarkMgr)
        StopRedLight(cards);
}

void CDlgMarkMcd::OnAutoRedClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MCD_AUTOREDLIGHT));
    SetAutoRedLight(check && check->GetCheck() ? 1 : 0);
}

void CDlgMarkMcd::OnMultiClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MCD_MULTI));
    m_nMultiCardMode = check && check->GetCheck() ? 1 : 0;
}

void CDlgMarkMcd::OnContinuousClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MCD_CONTINUOUS));
    m_nContinuousMark = check && check->GetCheck() ? 1 : 0;
}

// The cards' start inputs mark only while this is checked.
void CDlgMarkMcd::OnStartByIOClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MCD_STARTBYIO));
    m_bStartByIO = check && check->GetCheck() ? 1 : 0;
}

// ---- Status ----

void CDlgMarkMcd::SetMarkStatus(int status)
{
    // Callers pass 0 for ready, 1 for marking and 2 for red light; any other value shows as an
    // error.
    m_nMarkStatus = status;
    switch (status) {
        case 0:
            ShowStatus(kvt::UiText(L"IDS_MCD_READY"));
            break;
        case 1:
            ShowStatus(kvt::UiText(L"IDS_MCD_MARKING"));
            break;
        case 2:
            ShowStatus(kvt::UiText(L"IDS_MCD_REDLIGHT"));
            break;
        default:
            ShowStatus(kvt::UiText(L"IDS_MCD_ERROR"));
            break;
    }
}

void CDlgMarkMcd::ShowStatus(const CString& text)
{
    if (m_hWnd)
        SetDlgItemText(IDC_MCD_STATUS, text);
}

// Looks at the marker's job whether or not it is still running, unlike the red light flag of
// IsBusy. RefreshStatus needs this to keep an ended red light from being shown as a finished mark
// with a duration.
bool CDlgMarkMcd::LastJobWasRedLight(const CString& id)
{
    CMarkAdaptor* ad = m_pMarkMgr ? m_pMarkMgr->GetAdaptorById(id) : nullptr;
    CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
    const tagMarkJobInfo* job = marker ? marker->GetCurJob() : nullptr;
    return job && job->nRedLight != 0;
}

void CDlgMarkMcd::RefreshStatus()
{
    const CString id = GetCurDevID();
    if (!m_pMarkMgr || id.IsEmpty() || !m_hWnd)
        return;
    tagMarkerState st;
    // If the state cannot be read, the pane keeps its last text and count.
    if (!m_pMarkMgr->GetMarkState(id, st))
        return;
    CString count;
    count.Format(L"%d", st.nMarkCount);
    SetDlgItemText(IDC_MCD_COUNT, count);
    // Indexed by nState, so its order must follow the state values, and the range check below (0
    // to 5) must match its six entries.
    static const wchar_t* const kStates[] = {L"IDS_MCD_READY",  L"IDS_MCD_PREPARING", L"IDS_MCD_MARKING",
                                             L"IDS_MCD_PAUSED", L"IDS_MCD_FINISHED",  L"IDS_MCD_STOPPED"};
    bool red = false;
    const bool busy = IsBusy(id, &red);
    // Tested before the state, so a lit card shows the red light text and not a marking progress.
    if (red) {
        ShowStatus(kvt::UiText(L"IDS_MCD_REDLIGHT"));
        return;
    }
    if (st.nState < 0 || st.nState > 5) {
        ShowStatus(kvt::UiText(L"IDS_MCD_ERROR"));
        return;
    }
    const CString state = kvt::UiText(kStates[st.nState]);
    CString text = state;
    // With the pattern given here, a running job at 40 percent after 83,460 ms reads as its state
    // followed by "40%, 1:23.5 elapsed". Once finished or cancelled it shows the total time
    // instead; other idle states show their name alone.
    if (busy)
        text.Format(kvt::UiFormat(L"IDS_MCD_PROGRESS", L"%s %d%%, %s elapsed"), state.GetString(), st.nProgress,
                    ElapsedText(st.dElapsedMs).GetString());
    else if ((st.nState == MARK_STATE_FINISHED || st.nState == MARK_STATE_CANCELLED) && !LastJobWasRedLight(id))
        text.Format(kvt::UiFormat(L"IDS_MCD_DONE_IN", L"%s, took %s"), state.GetString(),
                    ElapsedText(st.dElapsedMs).GetString());
    // A simulated card's record that could not be written is said here,
    // not only in the run log.
    CString folder;
    // Asked only once the card is idle, so the note follows the job's end. An empty key means
    // there is nothing to report; folder is filled in by the call and goes into the note.
    const CString svgKey = busy ? CString() : SimSvgError(id, folder);
    if (!svgKey.IsEmpty()) {
        CString note;
        note.Format(kvt::UiText(svgKey.GetString()).GetString(), folder.GetString());
        text += L"; " + note;
    }
    ShowStatus(text);
}

CString CDlgMarkMcd::SimSvgError(const CString& id, CString& folder) const
{
    const CSimCard* sim = m_pMarkMgr ? m_pMarkMgr->GetSimCard(id) : nullptr;
    return sim ? sim->GetSvgError(folder) : CString();
}

void CDlgMarkMcd::SaveCurrentMarkCount()
{
    if (!m_pMarkMgr)
        return;
    // Each card has its own key, "MarkCount_" followed by its id. A negative count is not written,
    // so the value stored earlier stays.
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg", 0, 0);
    for (const tagDevPar& d : m_pMarkMgr->GetAllDevices(1, 1)) {
        const int n = m_pMarkMgr->GetMarkCount(d.strDevID);
        if (n >= 0)
            ini.SetInt(L"CDlgMarkMcd", L"MarkCount_" + d.strDevID, n);
    }
    if (ini.IsLoaded())
        ini.Save();
}

void CDlgMarkMcd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kMarkAfterRedTimer) {
        bool go;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            go = m_bMarkAfterRed;
        }
        const CString id = GetCurDevID();
        // StopMark clears the flag to call off the waiting mark; the timer then ends here without
        // marking.
        if (!go || id.IsEmpty()) {
            KillTimer(kMarkAfterRedTimer);
            return;
        }
        // The red light is still running out; the timer goes on and looks again 50 ms later.
        if (IsBusy(id))
            return;
        // Timer and flag are both cleared before the mark starts, because the start can run a
        // nested message loop in which another tick would arrive.
        KillTimer(kMarkAfterRedTimer);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_bMarkAfterRed = false;
        }
        OnBnClickedButtonMark(true);
        return;
    }
    if (nIDEvent != kStatusTimer)
        return;
    RefreshStatus();
    // An idle card's status changes only when it takes a job again (which
    // restarts the timer); the second idle look still shows what the job's
    // end left (its count, its record).
    const CString id = GetCurDevID();
    // A busy look sets the count back to 0. After a job ends, two idle looks 200 ms apart stop the
    // timer; without a current card each look counts as idle.
    m_nIdleLooks = !id.IsEmpty() && IsBusy(id) ? 0 : m_nIdleLooks + 1;
    if (m_nIdleLooks >= 2) {
        KillTimer(kStatusTimer);
        m_bFollowing = false;
    }
}

void CDlgMarkMcd::FollowStatus()
{
    if (!m_hWnd)
        return;
    // Reset even while the timer runs, so a job given just before the last idle look still gets
    // its full two looks.
    m_nIdleLooks = 0;
    // A running timer is left as it is: jobs given in quick succession
    // (continuous marks) must not keep putting its tick off.
    if (!m_bFollowing)
        m_bFollowing = SetTimer(kStatusTimer, kStatusMs, nullptr) != 0;
}

// The outline preview: red light of the current card's documents at the
// parameter set's outline speed.
LRESULT CDlgMarkMcd::OnMarkMcdNotify(WPARAM, LPARAM)
{
    const CString id = GetCurDevID();
    // A copy of the set, so the changed speed below applies to this preview and does not reach the
    // stored set.
    tagZdcPar zdc;
    if (!m_pMarkMgr || !m_pMarkMgr->CopyZdcParByDev(id, zdc) || IsBusy(id))
        return 0;
    if (m_fnPrepareShapes)
        m_fnPrepareShapes(id);
    std::vector<CBaseShape*> shapes;
    std::vector<tagPenPar> pens;
    // MarkManyShape takes one list of shapes and one of pens, so the shapes of all documents are
    // joined. The pens come from the first document that has some and apply to them all.
    for (const tagDocShape& doc : m_pMarkMgr->BackupAllDocFromDev(id)) {
        shapes.insert(shapes.end(), doc.vecShapes.begin(), doc.vecShapes.end());
        if (pens.empty())
            pens = doc.vecPens;
    }
    // An outline speed of 0 or less leaves the set's ordinary red light speed in force.
    if (zdc.fOutlineSpeed > 0.0f)
        zdc.dRedLightSpeed = zdc.fOutlineSpeed;
    tagMarkCtlData ctl;
    ctl.nRedLight = MARK_REDLIGHT_OUTLINE;
    if (m_pMarkMgr->MarkManyShape(id, shapes, pens, zdc, ctl)) {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Noted so that ending the automatic or continuous red light also stops this preview.
        m_vecRedCards.push_back(id);
    }
    return 0;
}

LRESULT CDlgMarkMcd::OnMarkMcdSetTimer(WPARAM, LPARAM)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set before the timer starts, because a tick that finds the flag clear ends the timer
        // without marking.
        m_bMarkAfterRed = true;
    }
    SetTimer(kMarkAfterRedTimer, kMarkAfterRedMs, nullptr);
    return 0;
}
