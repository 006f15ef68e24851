/*
 * Builds the marking manager with an adaptor for each slot, whose job ends come back to OnJobEnd,
 * and starts the pulse thread last. The destructor joins that thread before it detaches the cards.
 */
#include "LeftDocs.h"
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

CMarkMgr::CMarkMgr()
{
    for (int i = 0; i < MAX_MARK_DEVICES; ++i) {
        m_adaptors[i] = std::make_unique<CMarkAdaptor>(
            i, [this](CMarkAdaptor& ad, int endState, const CMarkJob& job) { OnJobEnd(ad, endState, job); });
        m_pAdaptor[i] = m_adaptors[i].get();
    }
    ForgetPortWords();
    LoadZdcPars();
    m_pulseThread = std::thread([this] { PulseThreadProc(); });
}

CMarkMgr::~CMarkMgr()
{
    {
        std::lock_guard<std::mutex> lock(m_pulseMutex);
        m_bPulseQuit = true;
        m_pulseCv.notify_all();
    }
    m_pulseThread.join();
    DetachAll();
    // Comes after DetachAll, which remembers the slots' documents once more.
    CLeftDocs::Forget(this);
}

void CMarkMgr::SetNetProvider(IMarkNetProvider* provider)
{
    std::lock_guard<std::mutex> lock(g_netMutex);
    g_pNetProvider = provider;
}
