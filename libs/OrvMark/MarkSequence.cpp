/*
 * Runs a list of start callbacks one after another on one card. Start launches the first, and Poll
 * reads the card's mark state and launches the next once the current step has finished. Nothing
 * advances between polls, so the owner has to keep calling Poll until it returns false; m_nState
 * then tells done, stopped and failed apart.
 */
#include "MarkSequence.h"

#include "MarkMgr.h"

CMarkSequence::CMarkSequence(CMarkMgr& mgr, const CString& devId) : m_mgr(mgr), m_strDevId(devId) {}

void CMarkSequence::Add(std::function<BOOL()> start, int nTag)
{
    m_vecSteps.push_back({std::move(start), nTag});
}

bool CMarkSequence::Start()
{
    m_nCur = 0;
    if (m_vecSteps.empty()) {
        m_nState = SEQ_DONE;
        return true;
    }
    m_nState = SEQ_RUNNING;
    return StartCurrent();
}

bool CMarkSequence::StartCurrent()
{
    if (m_vecSteps[m_nCur].start())
        return true;
    m_nState = SEQ_FAILED;
    if (m_onStepEnd)
        m_onStepEnd(m_nCur, MARK_STATE_ERROR);
    return false;
}

bool CMarkSequence::Poll()
{
    if (m_nState != SEQ_RUNNING)
        return false;
    tagMarkerState st;
    if (!m_mgr.GetMarkState(m_strDevId, st)) {
        m_nState = SEQ_FAILED;  // the card went away
        if (m_onStepEnd)
            m_onStepEnd(m_nCur, MARK_STATE_ERROR);
        return false;
    }
    // A paused step counts as busy, so it holds the sequence instead of ending it.
    if (st.nState == MARK_STATE_PREPARING || st.nState == MARK_STATE_MARKING || st.nState == MARK_STATE_PAUSED)
        return true;
    if (m_onStepEnd)
        m_onStepEnd(m_nCur, st.nState);
    if (st.nState != MARK_STATE_FINISHED) {
        m_nState = st.nState == MARK_STATE_CANCELLED ? SEQ_STOPPED : SEQ_FAILED;
        return false;
    }
    if (++m_nCur >= m_vecSteps.size()) {
        m_nState = SEQ_DONE;
        return false;
    }
    return StartCurrent();
}

void CMarkSequence::Stop()
{
    if (m_nState != SEQ_RUNNING)
        return;
    m_mgr.StopMark(m_strDevId, 1);
    m_nState = SEQ_STOPPED;
}
