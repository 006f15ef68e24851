// One pass of the IO monitor over every card: a card fault, an open door or
// a held stop input stops the card's running mark (every pass while it
// lasts, so a mark started meanwhile by any road is stopped too), the pause
// input pauses and resumes a real mark through the marking manager, a stop
// input that stops a mark pulses the card's stop output, and
// each card's door and stop state is handed on for the start checks.
#pragma once

#include <functional>
#include <map>

#include "DevIoState.h"
#include "String.h"
#include "WinTypes.h"

class CMarkMgr;

class CIoMonitor {
public:
    struct Hooks {
        // WM_DOOR_OPEN, WM_STOP_MARK_NOTICE (with the stop text) or WM_MARK_ERROR.
        std::function<void(UINT message, const CString& text)> notify;
        // The state of the card at list position index.
        std::function<void(int index, const tagDevIoState& state)> setState;
        // A mark was stopped: automatic saving allowed again, auto red light ended.
        std::function<void()> onStopped;
        // The card's stop output was pulsed (the output's number).
        std::function<void(int output)> onPulsed;
    };
    // How long a stop input drives the card's stop output.
    static constexpr int kStopOutPulseMs = 100;
    CIoMonitor(CMarkMgr& mgr, Hooks hooks);
    void Cycle();
    // True while some card runs a job (a mark or the red light).
    bool AnyCardBusy() const;

private:
    // bFault: the card reported a fault, and its job ends as a failed mark.
    void StopCard(const CString& id, bool bFault = false);

    CMarkMgr& m_mgr;
    Hooks m_hooks;
};
