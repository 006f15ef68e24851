/*
 * Turns a card's input word into a door and stop state, and that state into a yes or no for a real
 * mark. The gate installed in the manager runs this on each request with freshly fetched inputs,
 * and logs the reason when it refuses.
 */
#include "MarkSafety.h"

#include "Lang.h"
#include "Logger.h"
#include "MarkMgr.h"

namespace kvt::marking {

bool IsInputAtLevel(WORD word, int bit, int level)
{
    if (bit < 0 || bit > 15)
        return false;
    const bool set = (word >> bit) & 1u;
    // For word 0x0004 and bit 2, level 0 gives true and level 1 gives false.
    return level == 0 ? set : level == 1 ? !set : false;
}

tagDevIoState EvalDoorStop(const tagZdcPar& par, WORD inputs, int* pStopInput)
{
    tagDevIoState state;
    // A door input outside 0-15 is never active, so such a card counts as closed.
    state.bDoorClosed = !IsInputAtLevel(inputs, par.nDoorIn, par.nDoorLevel);
    int stop = -1;
    for (int k = 0; k < 8 && stop < 0; ++k) {
        const bool bit = (inputs >> k) & 1u;
        // With byStopInLow 0x02, byStopInHigh 0 and inputs 0, bit 1 is the stop.
        if (((par.byStopInHigh >> k) & 1u && bit) || ((par.byStopInLow >> k) & 1u && !bit))
            stop = k;
    }
    if (stop >= 0) {
        state.bStopReleased = false;
        state.strStopText = par.szStopText[stop];
    }
    if (pStopInput)
        *pStopInput = stop;
    return state;
}

CString DoorStopText(const tagDevIoState& state)
{
    // An open door outranks a held stop.
    if (!state.bDoorClosed)
        return CLang::Instance()->GetString(L"IDS_ERR_DOOROPEN");
    if (!state.bStopReleased)
        return state.strStopText.IsEmpty() ? CLang::Instance()->GetString(L"IDS_STOP_MARK") : state.strStopText;
    return CString();
}

bool MayMarkOnCard(CMarkMgr& mgr, const CString& id, CString& why)
{
    tagZdcPar par;
    if (!mgr.GetAdaptorById(id) || !mgr.CopyZdcParByDev(id, par))
        return true;
    const tagDevIoState state = EvalDoorStop(par, mgr.GetInPortState(id, false));
    why = DoorStopText(state);
    return state.bDoorClosed && state.bStopReleased;
}

void InstallMarkGate(CMarkMgr& mgr)
{
    CMarkMgr* p = &mgr;
    mgr.SetMarkGate([p](const CString& id) {
        CString why;
        if (MayMarkOnCard(*p, id, why))
            return true;
        CLogger::Instance()->Log(3, L"mark on %s refused: %s", id.GetString(), why.GetString());
        return false;
    });
}

}  // namespace kvt::marking
