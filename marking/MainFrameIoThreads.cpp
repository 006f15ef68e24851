// The main frame's three polling threads: the IO-state thread (start and
// red-light inputs), the IO monitor (fault, door, stop and pause inputs)
// and the laser-alarm thread. Each ends soon after the run flag is cleared.
#include <algorithm>
#include <map>

#include "BaseDoc.h"
#include "DlgMarkMcd.h"
#include "FrameMarkState.h"
#include "IoInputWatch.h"
#include "IoMonitor.h"
#include "Kernel.h"
#include "LaserAlarm.h"
#include "Logger.h"
#include "MainFrame.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkSafety.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "ParaMgr.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

// The IO monitor's pause while a card runs a job: how soon a door opened or
// a stop input pressed stops it.
const int kMonitorMs = 50;
// Its pause while no card runs one: the door and stop state shown is
// refreshed; a job handed to a card wakes it at once.
const int kMonitorIdleMs = 1000;

// Waits up to ms, woken at once by the stop; false once the frame stops running.
bool Idle(const CMainFrame* frame, int ms)
{
    if (frame->m_bRun)
        WaitForSingleObject(frame->m_hWorkerStop, DWORD(ms));
    return frame->m_bRun != 0;
}

// Idle, also woken when a card takes a job.
bool IdleUntilJob(const CMainFrame* frame, int ms)
{
    if (frame->m_bRun) {
        const HANDLE events[] = {frame->m_hWorkerStop, frame->m_hJobSubmitted};
        WaitForMultipleObjects(2, events, FALSE, DWORD(ms));
    }
    return frame->m_bRun != 0;
}

// What one IO-state cycle reads of the UI side, taken on the UI thread.
struct tagIoView {
    bool bHaveDialog = false;
    bool bMultiCard = false;
    bool bStartByIO = false;
    int nContinuousMark = 0;
    HWND hDialog = nullptr;
    CString strActiveDoc;  // empty without an active document
    bool bActiveHasShapes = false;
    bool bActiveDocOnly = false;  // IO starts mark the active document only
    int nMasterCard = 0;          // master-card mode
    int nMasterParam = 0;
};

tagIoView TakeIoView(CMainFrame* frame)
{
    return kvt::OnUi<tagIoView>([frame] {
        tagIoView v;
        // A frame on its way out keeps its dialog and documents to itself.
        if (!frame->m_bRun || !frame->m_hWnd)
            return v;
        if (CDlgMarkMcd* dlg = frame->GetMarkMcdDlg()) {
            v.bHaveDialog = true;
            v.bMultiCard = dlg->m_nMultiCardMode != 0;
            v.bStartByIO = dlg->m_bStartByIO != 0;
            v.nContinuousMark = dlg->GetContinuousMark();
            v.hDialog = dlg->m_hWnd;
        }
        if (auto* doc = dynamic_cast<CBaseDoc*>(frame->GetActiveDoc())) {
            v.strActiveDoc = doc->GetPathName().IsEmpty() ? CString(L"?") : doc->GetPathName();
            v.bActiveHasShapes = !doc->GetShapeVector().empty();
        }
        if (const CParaMgr* par = frame->m_pParaMgr) {
            v.bActiveDocOnly = par->m_SysPar.bIoMarkActiveDoc != 0;
            v.nMasterCard = par->m_SysPar.bMasterCard;
            v.nMasterParam = par->m_SysPar.nMasterParam;
        }
        return v;
    });
}

bool HasActiveDoc(CMainFrame* frame)
{
    return kvt::OnUi<bool>([frame] { return frame->m_bRun && frame->m_hWnd && frame->GetActiveDoc(); });
}

// The card's outputs 0-7 go to 0 for its new parameter set; the laser-alarm
// output shows the laser's lines again at once (they have not changed, so
// the laser-alarm thread would not set it).
void ResetOutputs(CMainFrame* frame, CMarkMgr* mgr, const CString& id, const tagZdcPar& par)
{
    for (int port = 0; port < 8; ++port)
        mgr->SetPortOutput(id, port, 0, -1);
    if (frame->m_bLaserAlarmEnable)
        kvt::marking::ShowLaserAlarm(*mgr, id, par);
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(WM_RESET_DEVICE_LIST, 0, 0);
}

// The card has a start, red-light or follow input to watch.
bool WatchesInputs(const tagZdcPar& par)
{
    return (par.nStartIn >= 0 && !par.nStartDisabled) || par.nRedLightIn >= 0 || par.nFollowOut >= 0;
}

void Follow(CMarkMgr* mgr, CIoInputWatch& watch, int slot, const CString& id, const tagZdcPar& par, WORD in)
{
    const int level = watch.FollowOutput(slot, par, in, mgr->GetOutPortState(id, true));
    if (level >= 0)
        mgr->SetIoOutput(id, level);
}

// One cycle of the IO-state thread; returns the pause before the next.
int IoStateCycle(CMainFrame* frame, CIoInputWatch& watch, tagMarkCtlData& ctl)
{
    CMarkMgr* mgr = frame->GetMarkMgr();
    if (!mgr || !frame->m_bDevicesPresent || !frame->m_bIoMarkEnable)
        return 1000;
    const tagIoView view = TakeIoView(frame);
    if (!view.bHaveDialog)
        return 1000;
    if (!view.bMultiCard) {
        ctl.bMultiCard = 0;
        const CString id = frame->GetCurDevID();
        const int slot = mgr->GetDeviceByID(id);
        if (slot < 0)
            return 1000;
        // Without an active drawing the outputs a host set stay as they are.
        if (view.strActiveDoc.IsEmpty())
            return 1000;
        tagZdcPar par;
        if (!mgr->CopyZdcParByDev(id, par))
            return 200;
        if (watch.ParSetChanged(slot, par.strName))
            ResetOutputs(frame, mgr, id, par);
        // Nothing to read: a look a second for a changed parameter set.
        if (!WatchesInputs(par))
            return 1000;
        const WORD in = mgr->GetInPortState(id, false);
        Follow(mgr, watch, slot, id, par, in);
        const tagIoInputResult r = watch.Poll(slot, id, par, in, view.bStartByIO);
        if (r.bStart) {
            // Single-card mode always marks the active document.
            kvt::PostToUiThread([frame] {
                if (frame->m_pParaMgr)
                    frame->m_pParaMgr->m_SysPar.bIoMarkActiveDoc = 1;
            });
        }
        if (r.bStart && view.bActiveHasShapes) {
            CString why;
            if (kvt::marking::MayMarkOnCard(*mgr, id, why)) {
                frame->m_pMarkState->NotePassed(id);
                kvt::PostToUiThread([frame] {
                    // A dialog that took the hold since the input was read marks nothing.
                    if (frame->m_bIoMarkEnable)
                        frame->SendMessage(WM_COMMAND, ID_LASER_MARK, 0);
                });
            } else if (frame->m_pMarkState->NoteRefused(id)) {
                kvt::PostToUiThread([why] { AfxMessageBox(why, MB_OK | MB_ICONHAND); });
            }
        }
        if (r.bRedLight && view.hDialog)
            kvt::PostToUiThread([frame, dialog = view.hDialog] {
                // As for the start: a dialog that took the hold since the
                // input was read traces nothing under it.
                if (frame->m_bIoMarkEnable && ::IsWindow(dialog))
                    ::SendMessageW(dialog, WM_COMMAND, ID_MARKMCD_REDLIGHT, 0);
            });
        // Inputs idle: a slower poll.
        return (in & 0xFF) ? 10 : 100;
    }
    ctl.bMultiCard = 1;
    std::vector<tagIoMarkRequest> starts, reds;
    const std::vector<tagDevPar> devs = mgr->GetAllDevices(1, 1);
    // In master-card mode only the master's start input counts; it starts every card.
    const tagDevPar* master = nullptr;
    if (view.nMasterCard) {
        auto it = std::find_if(devs.begin(), devs.end(), [](const tagDevPar& d) { return d.nMaster != 0; });
        master = it == devs.end() ? nullptr : &*it;
    }
    bool watched = false;
    for (size_t i = 0; i < devs.size() && int(i) < CIoInputWatch::kSlots; ++i) {
        const CString& id = devs[i].strDevID;
        tagZdcPar par;
        if (!mgr->CopyZdcParByDev(id, par))
            continue;
        if (watch.ParSetChanged(int(i), par.strName))
            ResetOutputs(frame, mgr, id, par);
        watched = watched || WatchesInputs(par);
        // Every card is polled, idle ones (all inputs 0) included: an idle
        // card must not hide the cards after it.
        const WORD in = mgr->GetInPortState(id, false);
        if (par.nFollowIn >= 0)
            Follow(mgr, watch, int(i), id, par, in);
        const tagIoInputResult r = watch.Poll(int(i), id, par, in, view.bStartByIO);
        if (r.bStart && !view.nMasterCard)
            starts.push_back({id, par.nOptimizeOrder});
        else if (r.bStart && master == &devs[i])
            for (const tagDevPar& d : devs)
                starts.push_back({d.strDevID, par.nOptimizeOrder});
        if (r.bRedLight)
            reds.push_back({id, par.nOptimizeOrder});
    }
    if (!reds.empty()) {
        ctl.nRepeat = 1;
        ctl.nRedLight = 1;
        ctl.nContinuous = 1;
        ctl.nMasterCard = ctl.nMasterParam = 0;
        frame->SendMessage(WM_IO_MARK, reinterpret_cast<WPARAM>(&reds), reinterpret_cast<LPARAM>(&ctl));
    }
    if (!starts.empty()) {
        ctl.nRepeat = 1;
        ctl.nRedLight = 0;
        ctl.nContinuous = view.nContinuousMark;
        ctl.nMasterCard = view.nMasterCard;
        ctl.nMasterParam = view.nMasterParam;
        frame->SendMessage(WM_IO_MARK, reinterpret_cast<WPARAM>(&starts), reinterpret_cast<LPARAM>(&ctl));
    }
    return watched ? 10 : 1000;
}

}  // namespace

unsigned CMainFrame::IoStateThreadProc(void* pFrame)
{
    auto* frame = static_cast<CMainFrame*>(pFrame);
    CIoInputWatch watch;
    tagMarkCtlData ctl;
    ctl.nMarkFlag = 20;
    ctl.nStartIndex = -1;
    ctl.dDelay = -0.1;
    while (frame->m_bRun) {
        int pause = 1000;
        try {
            pause = IoStateCycle(frame, watch, ctl);
        } catch (...) {
            pause = 1000;
        }
        if (!Idle(frame, pause))
            break;
    }
    CLogger::Instance()->Log(3, L"main frame io test thread exit");
    return 0;
}

unsigned CMainFrame::IoTestThreadProc(void* pFrame)
{
    auto* frame = static_cast<CMainFrame*>(pFrame);
    CMarkMgr* mgr = frame->GetMarkMgr();
    if (!mgr)
        return 0;
    CIoMonitor::Hooks hooks;
    hooks.notify = [frame](UINT message, const CString& text) {
        if (message == WM_STOP_MARK_NOTICE)
            frame->m_pMarkState->SetStopNotice(text);
        frame->PostMessage(message, 0, 0);
    };
    hooks.setState = [frame](int index, const tagDevIoState& state) { frame->SetDevIoState(index, state); };
    hooks.onPulsed = [frame](int output) {
        // The IO monitor's window lights the pulse.
        if (CDlgMarkMcd* dlg = frame->GetMarkMcdDlg())
            dlg->m_nPulsedOutIndex = output;
    };
    hooks.onStopped = [frame] {
        frame->m_bAutoSaveAllowed = 1;
        if (CDlgMarkMcd* dlg = frame->GetMarkMcdDlg(); dlg && dlg->m_nAutoRedLightRunning)
            dlg->EndAutoRedLightThread();
    };
    CIoMonitor monitor(*mgr, hooks);
    while (frame->m_bRun) {
        if (frame->m_bIOStopEnable)
            monitor.Cycle();
        // A job submitted after this look sets the event, which ends the wait.
        const bool running = monitor.AnyCardBusy();
        if (!(running ? Idle(frame, kMonitorMs) : IdleUntilJob(frame, kMonitorIdleMs)))
            break;
    }
    return 0;
}

unsigned CMainFrame::LaserAlarmThreadProc(void* pFrame)
{
    auto* frame = static_cast<CMainFrame*>(pFrame);
    CMarkMgr* mgr = frame->GetMarkMgr();
    // Per card: expected pattern, status and output level of the last pass.
    std::map<CString, int> expected, status, level;
    while (frame->m_bRun && mgr) {
        // Nothing to guard without a drawing: the thread idles.
        if (!frame->m_bLaserAlarmEnable || !HasActiveDoc(frame)) {
            Idle(frame, 1000);
            continue;
        }
        const std::vector<tagDevPar> devs = mgr->GetAllDevices(1, 0);
        bool watched = false;
        for (const tagDevPar& dev : devs) {
            tagZdcPar par;
            if (dev.strDevID.IsEmpty() || !mgr->CopyZdcParByDev(dev.strDevID, par))
                continue;
            const int pattern = kvt::marking::ExpectedLaserLines(par);
            int state = 0;
            if (par.nAlarmOut >= 0) {
                state = mgr->GetLaserStateAll(dev.strDevID) & 0xF;
                const CString& id = dev.strDevID;
                if (!expected.count(id) || expected[id] != pattern || status[id] != state ||
                    level[id] != par.nAlarmNormalLevel)
                    mgr->SetAlarmIoOutput(id, kvt::marking::LaserAlarmLevel(par, state));
            }
            expected[dev.strDevID] = pattern;
            status[dev.strDevID] = state;
            level[dev.strDevID] = par.nAlarmNormalLevel;
            if (par.nAlarmOut < 0)
                continue;
            watched = true;
            if (!Idle(frame, std::max(10, par.nIoFilterMs)))
                break;
        }
        // No alarm output wired: a look a second for a card or parameter set that has one.
        if (!watched)
            Idle(frame, 1000);
    }
    return 0;
}
