// CDlgIOState: the IO monitor. A modeless window that shows, for one chosen
// card, its 8 inputs, 8 outputs and 4 laser-status lines as lamps and logs
// every change of an input or output. While shown, a worker polls the card
// through the marking manager and posts each pass to the window; the window
// alone touches its lamps. Stopping joins the worker (it looks at its stop
// flag between reads, so that takes at most one read).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Dialog.h"
#include "IoStatePass.h"
#include "MarkTypes.h"

class CMarkMgr;

#define IDD_DLG_IOSTATE 329
#define IDC_LIST_IODEV 2023
#define IDC_EDIT_IODEV 2024
#define IDC_STATIC_DEVLIST 2032
#define IDC_STATIC_CURDEV 2033
#define IDC_LAMP_IN0 1227
#define IDC_LAMP_OUT0 1243
#define IDC_STATIC_INPUT_IO 1331
#define IDC_STATIC_OUT_IO 1332
#define IDC_LASER_STATEPORT 1333
#define ID_TIMER_IOLIST 1
// A polling pass for the window: wParam = inputs | outputs << 16, lParam = laser bits.
#define WM_IOSTATE_PASS (WM_USER + 0x4E5)

class CDlgIOState : public CDialog {
    DECLARE_DYNAMIC(CDlgIOState)
public:
    // mgr: the marking manager (not owned); pulsed: the marking dialog's
    // last pulsed output (-1 none), taken and reset by each pass; may be null.
    CDlgIOState(CMarkMgr& mgr, std::atomic<int>* pulsed);
    ~CDlgIOState() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Polling ends before the window goes.
    BOOL DestroyWindow() override;

    // Refills the card list and starts polling when it is not running.
    BOOL StartMonitor();
    // Ends polling (joined) and the list timer.
    void StopMonitor();
    void SelectDevice(int index);
    void ShowInputs(WORD value);
    void ShowOutputs(WORD value);
    void ShowLaserStates(WORD value);

    CString GetCurrentDevice() const;
    bool IsPolling() const { return m_thread.joinable(); }
    // The words the lamps show now.
    WORD GetShownInputs() const { return m_wIn; }
    WORD GetShownOutputs() const { return m_wOut; }
    WORD GetShownLaser() const { return m_wLaser; }
    // The close box: hides the window; hooked by the frame to clear its check.
    std::function<void()> m_onClosed;
    // Each pass's output word once shown: a lamp lit for one pass can be
    // over before anyone looks at the dialog.
    std::function<void(WORD out)> m_onOutputsShown;

protected:
    void OnTimer(UINT_PTR nIDEvent);
    void OnClose();
    void OnOK() override {}
    void OnCancel() override {}
    void OnListClick();
    LRESULT OnSetPorts(WPARAM wParam, LPARAM lParam);
    LRESULT OnPass(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void Poll();
    void FillRow(int row, const tagDevPar& dev);
    void ShowLamps(int firstId, int count, WORD value, WORD& shown);

    CMarkMgr& m_mgr;
    std::atomic<int>* m_pPulsed;
    std::vector<tagDevPar> m_vecDevs;
    mutable std::mutex m_mtx;  // guards the current card and the stop flag
    std::condition_variable m_cv;
    CString m_strDevId;
    bool m_bStop = false;
    bool m_bNewCard = true;
    tagIoPassState m_pass;  // the worker's
    std::thread m_thread;
    WORD m_wIn = 0, m_wOut = 0, m_wLaser = 0;
};
