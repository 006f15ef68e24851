// The job runner of one card: a worker thread that runs the submitted job
// pass by pass on the card, with the state, stop, pause and mark count.
// Its flags are read and written by the program without locks of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "MarkCard.h"
#include "MarkJob.h"

// Read-only view of the job a marker holds.
struct tagMarkJobInfo {
    std::atomic<int> nRedLight{0};
    std::atomic<int> nMode1{0};
    std::atomic<int> nMode2{0};
};

class CMarker : private IMarkPassControl {
public:
    // card: not owned; outlives the marker.
    explicit CMarker(CMarkCard* card);
    ~CMarker();
    CMarker(const CMarker&) = delete;
    CMarker& operator=(const CMarker&) = delete;

    // Called on the runner thread when a job ends, before waiters return.
    // Set before the first job.
    void SetEndHandler(std::function<void(int endState, const CMarkJob& job)> fn) { m_onEnd = std::move(fn); }
    // Hands a job over; false when a job is still running or the marker is closed.
    bool Submit(std::unique_ptr<CMarkJob> job, unsigned long long* jobSeq = nullptr);
    // Waits until job jobSeq has ended (finished, stopped, error) or the
    // marker is closed; returns its end state.
    int WaitJobEnd(unsigned long long jobSeq);
    // bFault: the card reported a fault, and the job ends as failed
    // (MARK_STATE_ERROR) instead of stopped.
    void Stop(bool bFault = false);
    void SetPause(bool pause);
    // Stops, ends the worker and releases every waiter; no job afterwards.
    void Close();

    int GetState() const { return m_nState.load(); }
    int GetMarkCount() const { return m_nMarkCount.load(); }
    void ClearMarkCount() { m_nMarkCount = 0; }
    int GetProgress() const { return m_nProgress.load(); }
    // Mark-clock time since the current job was handed over, or the time the
    // last job took once it ended; 0 before the first job.
    double GetElapsedMs() const;
    // Null while the marker has never had a job.
    const tagMarkJobInfo* GetCurJob() const { return m_bHasJob.load() ? &m_jobInfo : nullptr; }
    bool IsBusy() const { return !m_bFinished.load() && GetCurJob() != nullptr; }
    bool IsCardFault() const { return m_pCard->IsFault(); }
    // The parameter set of the current job (copy), or defaults.
    tagZdcPar GetZdcPar() const;

    // True once the current job has ended; the program sets it too after a stop.
    std::atomic<bool> m_bFinished{true};
    // Non-zero: the running job holds still (set by the program or SetPause).
    std::atomic<int> m_nPaused{0};
    // 1 mark, 2 red light.
    std::atomic<int> m_nRunKind{0};

private:
    bool IsStopRequested() const override;
    bool IsPauseRequested() const override;
    void OnPaused(bool paused) override;
    void OnPassStarted() override;
    void SetProgress(int percent) override;
    void WaitTick(int ms) override;

    void ThreadProc();
    // Runs the passes; returns the end state.
    int RunJob(CMarkJob& job);

    CMarkCard* m_pCard;
    std::function<void(int, const CMarkJob&)> m_onEnd;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread m_thread;
    std::unique_ptr<CMarkJob> m_pPending;
    std::unique_ptr<CMarkJob> m_pLastJob;
    bool m_bClosed = false;
    bool m_bThreadDone = false;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bStopFault{false};  // the stop was for a card fault
    tagZdcPar m_zdcCur;
    unsigned long long m_nSubmitted = 0;
    unsigned long long m_nEnded = 0;
    int m_nLastEndState = MARK_STATE_INVALID;
    tagMarkJobInfo m_jobInfo;
    std::atomic<bool> m_bHasJob{false};
    std::atomic<int> m_nState{MARK_STATE_INVALID};
    std::atomic<int> m_nMarkCount{0};
    std::atomic<int> m_nProgress{0};
    std::atomic<double> m_dJobStartMs{0.0};
    std::atomic<double> m_dJobEndMs{0.0};
    std::atomic<bool> m_bJobEnded{true};
};
