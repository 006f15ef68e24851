// The serial laser source's power-on at start-up, on a thread of its own: a
// silent or slow source takes tens of seconds to give up, and the window and
// the remote server answer meanwhile.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ZdcPar.h"

class YingNuoLaserCtrl;

class CLaserSourceStart {
public:
    enum State { STATE_STARTING, STATE_ON, STATE_FAILED };
    // Starts at once with the set's serial settings and wanted states;
    // onState is called on the worker thread with each state reached.
    CLaserSourceStart(const tagZdcPar& set, std::function<void(State)> onState);
    // Cancels a sequence still running and waits for its thread.
    ~CLaserSourceStart();
    CLaserSourceStart(const CLaserSourceStart&) = delete;
    CLaserSourceStart& operator=(const CLaserSourceStart&) = delete;

    State GetState() const;

private:
    void Run();
    void Reach(State state);

    std::unique_ptr<YingNuoLaserCtrl> m_pCtrl;
    std::function<void(State)> m_onState;
    mutable std::mutex m_mutex;
    State m_state = STATE_STARTING;
    std::thread m_thread;
};
