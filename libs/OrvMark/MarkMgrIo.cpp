// The cards' input and output ports, pulses and laser bits.
#include "MarkMgrShared.h"

using namespace kvt::markmgr;

// Reads and switches the cards' 16-bit port words, keeping the last word read per card index, with
// -1 for not known. An output switched on for a limited time is queued with its due time, and
// PulseThreadProc later switches it off through the same SetPortOutput. m_pulseMutex guards that
// queue.
WORD CMarkMgr::ReadPortWord(const CString& id, bool cached, bool inputs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card)
        return 0;
    std::atomic<int>& last = (inputs ? m_nLastIn : m_nLastOut)[ad->GetIndex()];
    // Loaded once, so that the test and the returned value agree even if ForgetPortWords resets
    // the entry in between.
    const int known = last;
    if (cached && known >= 0)
        return static_cast<WORD>(known);
    const WORD word = inputs ? card->GetInPorts() : card->GetOutPorts();
    last = word;
    return word;
}

WORD CMarkMgr::GetInPortState(const CString& id, bool cached)
{
    return ReadPortWord(id, cached, true);
}

WORD CMarkMgr::GetOutPortState(const CString& id, bool cached)
{
    return ReadPortWord(id, cached, false);
}

WORD CMarkMgr::GetLaserStateAll(const CString& id)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    return card ? static_cast<WORD>(card->GetLaserState() & 0x0F) : 0;
}

BOOL CMarkMgr::SetPortOutput(const CString& id, int port, int value, int pulseMs)
{
    CMarkAdaptor* ad = FindAdaptor(id);
    CMarkCard* card = ad ? ad->GetCard() : nullptr;
    if (!card || port < 0 || port > 15)
        return FALSE;
    // Port 3 gives mask 0x0008: the card gets 0x0008, 0x0008 to switch it on and 0x0008, 0 to
    // switch it off.
    const WORD mask = static_cast<WORD>(1u << port);
    if (!card->SetOutPorts(mask, value ? mask : 0))
        return FALSE;
    m_nLastOut[ad->GetIndex()] = card->GetOutPorts();
    // Only switching on queues a pulse end, so the pulse thread's own call with value 0 queues
    // nothing further.
    if (value && pulseMs > 0)
        SchedulePulseOff(id, port, pulseMs);
    return TRUE;
}

BOOL CMarkMgr::SetIoOutput(const CString& id, int level)
{
    tagZdcPar zdc;
    if (!CopyZdcParByDev(id, zdc) || zdc.nFollowOut < 0)
        return FALSE;
    return SetPortOutput(id, zdc.nFollowOut, level ? 1 : 0, -1);
}

BOOL CMarkMgr::SetAlarmIoOutput(const CString& id, int value)
{
    tagZdcPar zdc;
    if (!CopyZdcParByDev(id, zdc) || zdc.nAlarmOut < 0)
        return FALSE;
    return SetPortOutput(id, zdc.nAlarmOut, value ? 1 : 0, -1);
}

BOOL CMarkMgr::SetStopMarkIoOutPut_pulsePeri(const CString& id, int port, int ms)
{
    // A time of zero or less becomes 1 ms, since SetPortOutput would otherwise leave the output on
    // with no end queued.
    return SetPortOutput(id, port, 1, ms > 0 ? ms : 1);
}

void CMarkMgr::SchedulePulseOff(const CString& id, int port, int ms)
{
    std::lock_guard<std::mutex> lock(m_pulseMutex);
    tagPulse p;
    p.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    p.strId = id;
    p.nPort = port;
    m_vecPulses.push_back(p);
    // The thread may be sleeping towards a later due time and has to work out its wait again.
    m_pulseCv.notify_all();
}

void CMarkMgr::PulseThreadProc()
{
    std::unique_lock<std::mutex> lock(m_pulseMutex);
    while (!m_bPulseQuit) {
        auto next = std::chrono::steady_clock::time_point::max();
        for (const tagPulse& p : m_vecPulses)
            next = std::min(next, p.due);
        if (next == std::chrono::steady_clock::time_point::max())
            m_pulseCv.wait(lock);
        else
            m_pulseCv.wait_until(lock, next);
        // A wake may come from a new pulse or from nothing at all, so the due times decide, not
        // the wake.
        const auto now = std::chrono::steady_clock::now();
        std::vector<tagPulse> due;
        for (size_t i = m_vecPulses.size(); i-- > 0;)
            if (m_vecPulses[i].due <= now) {
                due.push_back(m_vecPulses[i]);
                m_vecPulses.erase(m_vecPulses.begin() + i);
            }
        // Unlocked while the cards are written, so that SchedulePulseOff need not wait for them;
        // due is a local copy.
        lock.unlock();
        for (const tagPulse& p : due)
            SetPortOutput(p.strId, p.nPort, 0, -1);
        lock.lock();
    }
}

// After this even a cached read goes to the card.
void CMarkMgr::ForgetPortWords()
{
    for (size_t i = 0; i < m_nLastIn.size(); ++i) {
        m_nLastIn[i] = -1;
        m_nLastOut[i] = -1;
    }
}
