/*
 * Watches the cards' inputs and acts on their running jobs. Cycle reads a card's input word once,
 * then takes fault, door, stop and pause in that order, so a stop made by an earlier check is seen
 * by the later ones, which ask the marker again whether it is busy. StopCard carries out the
 * stops, and results leave through the hooks, which may be left empty. Nothing is remembered from
 * one pass to the next.
 */
#include "IoMonitor.h"

#include "Logger.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkSafety.h"

using namespace kvt::marking;

CIoMonitor::CIoMonitor(CMarkMgr& mgr, Hooks hooks) : m_mgr(mgr), m_hooks(std::move(hooks)) {}

// A fault goes through StopMarkOnFault, the door and stop inputs through StopMark. Either way the
// marker is then flagged finished, if the card still has one, before onStopped is told.
void CIoMonitor::StopCard(const CString& id, bool bFault)
{
    if (bFault)
        m_mgr.StopMarkOnFault(id);
    else
        m_mgr.StopMark(id, 1);
    if (CMarkAdaptor* ad = m_mgr.GetAdaptorById(id))
        if (CMarker* marker = ad->m_pMarker)
            marker->m_bFinished = true;
    if (m_hooks.onStopped)
        m_hooks.onStopped();
}

bool CIoMonitor::AnyCardBusy() const
{
    for (const tagDevPar& dev : m_mgr.GetAllDevices(1, 0)) {
        const CMarkAdaptor* ad = m_mgr.GetAdaptorById(dev.strDevID);
        const CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
        if (marker && marker->IsBusy())
            return true;
    }
    return false;
}

void CIoMonitor::Cycle()
{
    const std::vector<tagDevPar> devs = m_mgr.GetAllDevices(1, 0);
    // The index is handed to setState, so it counts skipped cards too: with the second of three
    // cards lacking parameters, the third still reports as 2.
    for (size_t i = 0; i < devs.size(); ++i) {
        const CString& id = devs[i].strDevID;
        tagZdcPar par;
        if (id.IsEmpty() || !m_mgr.CopyZdcParByDev(id, par))
            continue;
        const WORD inputs = m_mgr.GetInPortState(id, false);
        CMarkAdaptor* ad = m_mgr.GetAdaptorById(id);
        CMarker* marker = ad ? ad->m_pMarker.load() : nullptr;
        const tagMarkJobInfo* job = marker ? marker->GetCurJob() : nullptr;
        const bool busy = marker && marker->IsBusy();
        // Red light and jobs with nMode1 or nMode2 set don't count as real marks. Without a
        // current job this is false, so the door check leaves the card alone.
        const bool realMark = busy && job && job->nRedLight == 0 && job->nMode1 == 0 && job->nMode2 == 0;

        if (!par.wFaultCheckOff && busy && marker->m_nRunKind != 2 && marker->IsCardFault()) {
            CLogger::Instance()->Log(1, L"card %s reported a fault: the mark failed", id.GetString());
            StopCard(id, true);
            if (m_hooks.notify)
                m_hooks.notify(WM_MARK_ERROR, CString());
            continue;
        }

        int stopInput = -1;
        const tagDevIoState state = EvalDoorStop(par, inputs, &stopInput);
        // The red light may trace with the door open; a real mark may not.
        if (!state.bDoorClosed && realMark) {
            CLogger::Instance()->Log(3, L"card %s door open: mark stopped", id.GetString());
            StopCard(id);
            if (m_hooks.notify)
                m_hooks.notify(WM_DOOR_OPEN, CString());
        }
        // IsBusy is asked afresh because the door branch may just have stopped the mark. realMark
        // is not asked, so a stop input ends the red light as well.
        if (!state.bStopReleased && marker && marker->IsBusy()) {
            CLogger::Instance()->Log(3, L"card %s stop input %d: mark stopped", id.GetString(), stopInput);
            StopCard(id);
            // The machine hears of the stop on the card's stop output.
            if (par.nStopOut >= 0 && m_mgr.SetStopMarkIoOutPut_pulsePeri(id, par.nStopOut, kStopOutPulseMs) &&
                m_hooks.onPulsed)
                m_hooks.onPulsed(par.nStopOut);
            if (m_hooks.notify)
                m_hooks.notify(WM_STOP_MARK_NOTICE, state.strStopText);
        }
        // An nPauseLevel of 0 makes a low input the active one, and other values a high one.
        // m_nPaused is compared first, so a held input doesn't send PauseMark again on the next
        // pass.
        if (par.nPauseInEnable && par.nPauseIn >= 0 && marker && marker->IsBusy()) {
            const bool active = IsInputAtLevel(inputs, par.nPauseIn, par.nPauseLevel == 0 ? 0 : 1);
            if (active && realMark && !marker->m_nPaused)
                m_mgr.PauseMark(id, true);
            else if (!active && marker->m_nPaused)
                m_mgr.PauseMark(id, false);
        }
        if (m_hooks.setState)
            m_hooks.setState(int(i), state);
    }
}
