// What a card's start, red-light and follow inputs ask for, poll by poll:
// the kept input bits per card slot and the per-card trigger filter of the
// IO-state thread. Pure: the caller reads the ports and acts.
#pragma once

#include <functional>
#include <map>

#include "String.h"
#include "WinTypes.h"
#include "ZdcPar.h"

struct tagIoInputResult {
    bool bStart = false;         // a start passed the filter
    bool bStartRefused = false;  // at its level, but IO starts are off or the filter held it
    bool bRedLight = false;      // a red light passed (or came with a start)
    bool bRedLightFiltered = false;
};

class CIoInputWatch {
public:
    static constexpr int kSlots = 24;
    // clock: milliseconds (GetTickCount unless a test gives its own).
    explicit CIoInputWatch(std::function<DWORD()> clock = nullptr);

    // One poll of a card's start and red-light inputs; slot keeps its last bits.
    tagIoInputResult Poll(int slot, const CString& id, const tagZdcPar& par, WORD inputs, bool startByIO);
    // The level to set on the follow output now, or -1 to leave it.
    int FollowOutput(int slot, const tagZdcPar& par, WORD inputs, WORD outputs);
    // True once each time the slot's parameter set changes name.
    bool ParSetChanged(int slot, const CString& name);
    // The shared start/red-light filter of a card: true (and renewed) when
    // the filter time has passed since its last trigger.
    bool Filter(const CString& id, int filterMs);

private:
    std::function<DWORD()> m_clock;
    int m_nLastStart[kSlots];
    int m_nLastFollow[kSlots];
    int m_nLastRedWord[kSlots];
    CString m_strLastPar[kSlots];
    std::map<CString, DWORD> m_mapFilter;
};
