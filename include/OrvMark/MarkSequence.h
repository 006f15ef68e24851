// Jobs run one after another on one card: each step starts a job (a
// document, an axis move) and the next starts once the card has ended it.
// It has no thread: the owner's timer calls Poll on the UI thread, so the
// window stays usable and a stop takes effect at once.
#pragma once

#include <functional>
#include <vector>

#include "String.h"
#include "WinTypes.h"

class CMarkMgr;

class CMarkSequence {
public:
    enum { SEQ_IDLE, SEQ_RUNNING, SEQ_DONE, SEQ_STOPPED, SEQ_FAILED };
    // start: starts the step's job and returns FALSE when it could not.
    // tag: the owner's note of what the step is.
    struct tagStep {
        std::function<BOOL()> start;
        int nTag = 0;
    };

    CMarkSequence(CMarkMgr& mgr, const CString& devId);

    void Add(std::function<BOOL()> start, int nTag);
    // Starts the first step; false (and the sequence failed) when it could not.
    bool Start();
    // Starts the next step once the card has ended the current one; true
    // while the sequence runs.
    bool Poll();
    // Stops the card's job; no further step starts.
    void Stop();

    int GetState() const { return m_nState; }
    const tagStep& GetStep(size_t i) const { return m_vecSteps[i]; }
    // Called when a step has ended (finished, stopped or failed), with its
    // number and the card's end state (MARK_STATE_*; MARK_STATE_ERROR when
    // it could not start).
    std::function<void(size_t step, int endState)> m_onStepEnd;

private:
    bool StartCurrent();

    CMarkMgr& m_mgr;
    CString m_strDevId;
    std::vector<tagStep> m_vecSteps;
    size_t m_nCur = 0;
    int m_nState = SEQ_IDLE;
};
