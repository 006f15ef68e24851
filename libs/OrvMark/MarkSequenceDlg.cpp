/*
 * Holds what a dialog needs to run a mark sequence: a card to mark on, a timer to poll by and a
 * status line. EndRun closes a run by killing the timer, dropping the sequence, then logging and
 * showing the result.
 */
#include "MarkSequenceDlg.h"

#include "Logger.h"
#include "MarkSequence.h"

namespace {
const UINT kRunPollMs = 20;
}

CMarkSequenceDlg::CMarkSequenceDlg(UINT nIDTemplate, CWnd* pParent, int nStatusId, const wchar_t* pszRunName)
    : CDialogEx(nIDTemplate, pParent), m_nStatusId(nStatusId), m_pszRunName(pszRunName)
{
}

CMarkSequenceDlg::~CMarkSequenceDlg()
{
    if (m_pSeq)
        m_pSeq->Stop();
}

void CMarkSequenceDlg::SetCard(CMarkMgr* mgr, const CString& devId)
{
    m_pMarkMgr = mgr;
    m_strDevId = devId;
}

void CMarkSequenceDlg::SetStatus(const CString& text)
{
    m_strStatus = text;
    // Before the window exists the text is just kept in m_strStatus.
    if (m_hWnd)
        SetDlgItemText(m_nStatusId, text);
}

void CMarkSequenceDlg::StartPolling()
{
    SetTimer(kRunTimer, kRunPollMs, nullptr);
}

void CMarkSequenceDlg::EndRun(const CString& status)
{
    if (m_hWnd)
        KillTimer(kRunTimer);
    m_bRunning = false;
    m_pSeq.reset();
    CLogger::Instance()->Log(1, L"%s: %s", m_pszRunName, status.GetString());
    SetStatus(status);
    Refresh();
}

void CMarkSequenceDlg::OnCancel()
{
    StopMarking();
    CDialogEx::OnCancel();
}
