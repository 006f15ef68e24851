/*
 * Runs mark jobs one at a time on a worker thread. Submit parks a job in m_pPending and wakes
 * ThreadProc, which takes it through its passes in RunJob, reports the end and raises m_nEnded.
 * The marker is also the control object of each pass, through which the card asks for stop and
 * pause and reports progress. Comparing m_nSubmitted with m_nEnded shows whether a job is under
 * way, and lets WaitJobEnd wait for one by its number.
 */
#include "Marker.h"

#include <algorithm>
#include <chrono>

#include "MarkClock.h"
#include "UiThread.h"

namespace {
const int kTickMs = 2;  // real-time poll while a pass runs

// Waits for pred under lock. On the UI thread the window messages keep
// flowing, so a runner that sends to a window meanwhile cannot deadlock.
template <typename Pred>
void WaitPumping(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, Pred pred)
{
    if (kvt::IsUiThread()) {
        // The caller's lock is released first because pred takes the same mutex at each check; it
        // is held again on return, as after cv.wait.
        std::mutex* m = lock.mutex();
        lock.unlock();
        kvt::WaitWhilePumping(
            [&] {
                std::lock_guard<std::mutex> g(*m);
                return pred();
            },
            INFINITE);
        lock.lock();
        return;
    }
    cv.wait(lock, pred);
}
}  // namespace

CMarker::CMarker(CMarkCard* card) : m_pCard(card)
{
    m_thread = std::thread([this] { ThreadProc(); });
}

CMarker::~CMarker()
{
    Close();
}

bool CMarker::Submit(std::unique_ptr<CMarkJob> job, unsigned long long* jobSeq)
{
    if (!job)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    // One job at a time: with 3 submitted and 2 ended, the third is still under way and a new one
    // is refused.
    if (m_bClosed || m_nSubmitted != m_nEnded)
        return false;
    m_zdcCur = job->m_zdc;
    m_jobInfo.nRedLight = job->m_ctl.nRedLight;
    m_jobInfo.nMode1 = job->m_ctl.nMode1;
    m_jobInfo.nMode2 = job->m_ctl.nMode2;
    m_nRunKind = job->IsRedLight() ? 2 : 1;
    m_bStop = false;
    m_bStopFault = false;
    m_nPaused = 0;
    m_nProgress = 0;
    m_dJobStartMs = CMarkClock::NowMs();
    m_bJobEnded = false;
    m_nState = MARK_STATE_PREPARING;
    m_bFinished = false;
    m_bHasJob = true;
    m_pPending = std::move(job);
    ++m_nSubmitted;
    if (jobSeq)
        *jobSeq = m_nSubmitted;
    m_cv.notify_all();
    return true;
}

int CMarker::WaitJobEnd(unsigned long long jobSeq)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    WaitPumping(lock, m_cv, [&] { return m_nEnded >= jobSeq || m_bClosed; });
    // The state is that of the job that ended last, so ask before submitting another. A close
    // before the end counts as cancelled.
    return m_nEnded >= jobSeq ? m_nLastEndState : MARK_STATE_CANCELLED;
}

void CMarker::Stop(bool bFault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The fault flag is set before the stop flag, since RunJob reads it once the stop has ended
    // the pass.
    if (bFault)
        m_bStopFault = true;
    m_bStop = true;
    m_cv.notify_all();
}

void CMarker::SetPause(bool pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nPaused = pause ? 1 : 0;
    m_cv.notify_all();
}

void CMarker::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bClosed && !m_thread.joinable())
            return;
        m_bClosed = true;
        m_bStop = true;
        m_cv.notify_all();
    }
    if (m_thread.joinable()) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Waits for the thread's last step before joining, because join itself pumps no messages
        // and the end callback may still need the UI thread.
        WaitPumping(lock, m_cv, [&] { return m_bThreadDone; });
        lock.unlock();
        m_thread.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nEnded != m_nSubmitted) {
        // A job handed over but never started.
        m_pPending.reset();
        m_nEnded = m_nSubmitted;
        m_nLastEndState = MARK_STATE_CANCELLED;
        m_nState = MARK_STATE_CANCELLED;
        m_bFinished = true;
    }
    m_cv.notify_all();
}

tagZdcPar CMarker::GetZdcPar() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_zdcCur;
}

bool CMarker::IsStopRequested() const
{
    return m_bStop.load();
}

bool CMarker::IsPauseRequested() const
{
    return m_nPaused.load() != 0;
}

void CMarker::OnPaused(bool paused)
{
    m_nState = paused ? MARK_STATE_PAUSED : MARK_STATE_MARKING;
}

void CMarker::OnPassStarted()
{
    m_nState = m_nPaused ? MARK_STATE_PAUSED : MARK_STATE_MARKING;
}

void CMarker::SetProgress(int percent)
{
    m_nProgress = percent;
}

void CMarker::WaitTick(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A stop cuts the wait short; a change of pause does not and is seen at the next tick.
    m_cv.wait_for(lock, std::chrono::milliseconds(ms > 0 ? ms : kTickMs), [&] { return m_bStop.load(); });
}

void CMarker::ThreadProc()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // A job still pending at Close passes this wait too and goes through RunJob with the stop
        // flag already set.
        m_cv.wait(lock, [&] { return m_pPending || m_bClosed; });
        if (!m_pPending)
            break;  // closed with nothing to run
        std::unique_ptr<CMarkJob> job = std::move(m_pPending);
        // The job runs unlocked, so that Stop, SetPause and Submit can get in meanwhile. The end
        // callback also comes before m_nEnded rises, so a Submit made from it is refused.
        lock.unlock();
        int endState = RunJob(*job);
        if (m_onEnd)
            m_onEnd(endState, *job);
        lock.lock();
        m_pLastJob = std::move(job);
        m_nLastEndState = endState;
        // The end time is stored before the flag that makes GetElapsedMs use it.
        m_dJobEndMs = CMarkClock::NowMs();
        m_bJobEnded = true;
        m_nState = endState;
        m_bFinished = true;
        ++m_nEnded;
        m_cv.notify_all();
        if (m_bClosed)
            break;
    }
    m_bThreadDone = true;
    m_cv.notify_all();
}

double CMarker::GetElapsedMs() const
{
    const double start = m_dJobStartMs.load();
    // Submit stores the new start before it clears m_bJobEnded, so for a moment the old end can
    // lie before the new start; that reads as 0.
    return std::max(0.0, (m_bJobEnded.load() ? m_dJobEndMs.load() : CMarkClock::NowMs()) - start);
}

int CMarker::RunJob(CMarkJob& job)
{
    // The state turns to marking when the card starts its pass (OnPassStarted).
    const bool endless = job.IsRedLight() || job.m_ctl.nContinuous != 0;
    const int passes = job.m_ctl.nRepeat > 1 ? job.m_ctl.nRepeat : 1;
    for (int pass = 0; endless || pass < passes; ++pass) {
        if (pass > 0 && job.m_fnNextPass) {
            // The next values of the documents; a stop is looked at there.
            const int next = job.m_fnNextPass(job, *this);
            if (next != MARK_STATE_MARKING)
                return next;
        }
        int r = m_pCard->RunPass(job, *this);
        if (r == CMarkCard::PASS_STOPPED)
            return m_bStopFault ? MARK_STATE_ERROR : MARK_STATE_CANCELLED;
        // A result other than done or stopped ends the job at once, without the remaining passes.
        if (r != CMarkCard::PASS_DONE)
            return MARK_STATE_ERROR;
        if (job.IsRedLight())
            continue;
        ++m_nMarkCount;
        // A run that ends in a later pass has marked these whole.
        if (endless || pass + 1 < passes)
            job.m_vecMarkedTexts = job.m_vecTexts;
    }
    return MARK_STATE_FINISHED;
}
