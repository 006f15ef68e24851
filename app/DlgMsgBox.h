// CDlgMsgBox: the top-most "please wait" box (dialog 549). It stays shown
// while any notice is pending: the pending count and the box's visibility
// change together on the UI thread, whichever thread starts or ends a notice.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_MSGBOX 549
#define IDC_STATIC_MSG 2026

class CDlgMsgBox : public CDialogEx {
public:
    CDlgMsgBox();
    ~CDlgMsgBox() override;

    BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr) override;
    BOOL OnInitDialog() override;

    // A notice starts: the text is shown and the box raised (from any thread).
    void BeginNotice(const CString& text);
    // A notice ends: the box hides when no other notice is pending.
    void EndNotice();
    // The notices pending now (read on the UI thread).
    int GetPendingCount() const { return m_nShowCnt; }

    CString m_strText;
    bool m_bInitialized = false;
    bool m_bTopMost = false;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

private:
    int m_nShowCnt = 0;  // changed only on the UI thread
};
