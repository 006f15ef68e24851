// CDlgDJ: the focusing dialog of the focus pane. It reaches the range
// finder's tool on the local machine (starting it from "Tool/" when nothing
// answers), shows the focus position, and moves the head up and down, runs
// an automatic focus search and stops it. Every exchange runs on a thread
// of its own with bounded waits, so the window never waits for the tool.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "Dialog.h"
#include "RangeFinderClient.h"

#define IDD_DLG_DJ 550
#define IDC_STATIC_JD 1450
#define IDC_STATIC_JL 1451
#define IDC_EDIT_JD 1452
#define IDC_EDIT_JL 1453
#define IDC_BUTTON_UP 1454
#define IDC_BUTTON_DOWN 1455
#define IDC_BTN_AUTODJ 1456
#define IDC_BUTTON_STOP 1457

class CDlgDJ : public CDialog {
    DECLARE_DYNAMIC(CDlgDJ)
public:
    CDlgDJ();
    ~CDlgDJ() override;
    BOOL OnInitDialog() override;

    void OnUp();
    void OnDown();
    void OnAutoFocus();
    void OnStop();
    void OnDestroy();

    float GetPosition() const { return m_fPosition; }
    bool IsAutoFocusing() const { return m_bAuto; }
    // True while any exchange of the dialog runs.
    bool IsBusy() const { return m_nThreads > 0; }
    // The process id running the program at path for port in this
    // program's network namespace (0: none); a tool serving another port,
    // or in a namespace of its own, never answers here.
    static int FindToolProcess(const CString& path, int port);
    bool IsToolRunning() const { return FindToolProcess(m_strToolPath, m_client.m_nPort) != 0; }

    // Set before the window is made: the tool, the exchanges' port and
    // times (m_client), and the pause between connection tries after
    // starting the tool.
    CString m_strToolPath;
    CRangeFinderClient m_client;
    int m_nRetryMs = 2000;
    static constexpr float kMinStep = 0.1f, kMaxStep = 1000.0f;

protected:
    // Docked in its pane, never ended: Enter and Escape do nothing.
    void OnOK() override {}
    void OnCancel() override {}
    DECLARE_MESSAGE_MAP()

private:
    void ConnectThreadProc();
    void AutoFocusThreadProc();
    void MoveThreadProc(bool up, float step);
    void StopThreadProc();
    // One kind of exchange: its thread and whether that has ended.
    struct tagSlot {
        std::thread thread;
        std::atomic<bool> running{false};
    };
    // Starts fn on the slot's thread, after the slot's last one ended.
    void Run(tagSlot& slot, std::function<void()> fn);
    CRangeFinderClient Client() const;
    // The typed distance in step; false (said, nothing sent) when it is not
    // a number from kMinStep to kMaxStep.
    bool ReadStep(float& step);
    void ShowPosition(float position);
    void EnableMoves(bool enable);
    void Log(const wchar_t* text) const;
    void StopThreads();

    std::atomic<bool> m_bRun{false};
    std::atomic<bool> m_bAuto{false};
    std::atomic<float> m_fPosition{0.0f};
    std::atomic<int> m_nThreads{0};
    float m_fStep = 5.0f;
    tagSlot m_connectThread, m_autoThread, m_moveThread, m_stopThread;
};
