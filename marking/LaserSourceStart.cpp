/*
 * Runs the laser source's power-on sequence on a worker thread, which publishes its progress
 * through Reach, both to GetState and to the callback.
 */
#include "LaserSourceStart.h"

#include "Logger.h"
#include "YingNuoLaserCtrl.h"

CLaserSourceStart::CLaserSourceStart(const tagZdcPar& p, std::function<void(State)> onState)
    : m_pCtrl(std::make_unique<YingNuoLaserCtrl>()), m_onState(std::move(onState))
{
    m_pCtrl->SetParam(p.nLaserExt, p.nLaserSht, p.nLaserDio, p.nLaserQsw, p.nLaserPort, p.nLaserBaud, p.nLaserDataBits,
                      p.nLaserStopBits, p.nLaserParity);
    // Started last, so the worker finds the serial settings already in place.
    m_thread = std::thread([this] { Run(); });
}

CLaserSourceStart::~CLaserSourceStart()
{
    // Cancel has to precede the join, or the destructor would wait for the full sequence.
    m_pCtrl->Cancel();
    if (m_thread.joinable())
        m_thread.join();
}

CLaserSourceStart::State CLaserSourceStart::GetState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

void CLaserSourceStart::Reach(State state)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_state = state;
    }
    // Called after the lock is released, so the callback may itself use GetState without deadlock.
    if (m_onState)
        m_onState(state);
}

void CLaserSourceStart::Run()
{
    Reach(STATE_STARTING);
    CLogger* log = CLogger::Instance();
    if (!m_pCtrl->StartCtrl(0)) {
        log->Log(3, L"CMainFrame StartCtrl FAIL");
        Reach(STATE_FAILED);
        return;
    }
    const bool on = m_pCtrl->OperatorCtrl(true);
    log->Log(3, on ? L"CMainFrame OperatorCtrl SUCCESS" : L"CMainFrame OperatorCtrl FAIL");
    // The control is stopped whether or not the source came on, and before the final state is
    // announced.
    m_pCtrl->StopCtrl();
    Reach(on ? STATE_ON : STATE_FAILED);
}
