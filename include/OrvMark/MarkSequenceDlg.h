// CMarkSequenceDlg: the common part of the dialogs that run a sequence of
// marks on one card from their timer: the card, the open drawings offered,
// the list, the status line, and the end of a run (logged and shown).
#pragma once

#include <memory>

#include "DialogEx.h"
#include "ListCtrl.h"
#include "String.h"

class CDocTemplate;
class CMarkMgr;
class CMarkSequence;

class CMarkSequenceDlg : public CDialogEx {
public:
    ~CMarkSequenceDlg() override;

    // The open drawings of tmpl are offered (not owned).
    void SetDocTemplate(CDocTemplate* tmpl) { m_pTemplate = tmpl; }
    // The card the marks run on.
    void SetCard(CMarkMgr* mgr, const CString& devId);
    bool IsMarking() const { return m_bRunning; }
    virtual void StopMarking() = 0;
    // The line the status shows last.
    CString GetStatusText() const { return m_strStatus; }

protected:
    // nStatusId: the status line's control; pszRunName: the run's name in the run log.
    CMarkSequenceDlg(UINT nIDTemplate, CWnd* pParent, int nStatusId, const wchar_t* pszRunName);

    bool HasCard() const { return m_pMarkMgr && !m_strDevId.IsEmpty(); }
    void SetStatus(const CString& text);
    // The dialog's timer (kRunTimer) polls the sequence from now on.
    void StartPolling();
    // The timer and the sequence go; the status shows and is logged.
    void EndRun(const CString& status);
    // The list and the buttons as the rows and the run are.
    virtual void Refresh() = 0;
    // Closing while a run goes on stops the card first.
    void OnCancel() override;

    static constexpr UINT_PTR kRunTimer = 1;
    CDocTemplate* m_pTemplate = nullptr;
    CMarkMgr* m_pMarkMgr = nullptr;
    CString m_strDevId;
    CListCtrl m_list;
    bool m_bRunning = false;
    std::unique_ptr<CMarkSequence> m_pSeq;

private:
    int m_nStatusId;
    const wchar_t* m_pszRunName;
    CString m_strStatus;
};
