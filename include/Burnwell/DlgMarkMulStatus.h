// The multi-device status window: one row per card with its marking state
// and count, refreshed on a timer while cards are busy.
#pragma once

#include "Dialog.h"

class CDlgMarkMcd;
class CMarkMgr;

class CDlgMarkMulStatus : public CDialog {
    DECLARE_DYNAMIC(CDlgMarkMulStatus)
public:
    // owner: the marking dialog (not owned). Created with new; the window
    // deletes itself when destroyed and clears the owner's pointer to it.
    explicit CDlgMarkMulStatus(CDlgMarkMcd* owner);
    BOOL Create(UINT nIDTemplate = 267, CWnd* pParentWnd = nullptr) override;

    // A further pointer to this window that is cleared when it goes (the
    // frame keeps one of its own).
    void SetHolder(CDlgMarkMulStatus** holder) { m_ppHolder = holder; }

    void UpdateTaskList();
    // Refreshes the rows every 200 ms until no card is busy.
    void OnSetTimer();
    // Ends the window.
    void OnClose();

    int m_nRefreshCount = 0;  // refreshes since the timer started

protected:
    BOOL OnInitDialog() override;
    void OnCancel() override;
    void OnTimer(UINT_PTR nIDEvent);
    void PostNcDestroy() override;
    DECLARE_MESSAGE_MAP()

private:
    CDlgMarkMcd* m_pOwner;
    CDlgMarkMulStatus** m_ppHolder = nullptr;
};
