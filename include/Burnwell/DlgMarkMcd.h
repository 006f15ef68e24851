// The multi-card marking dialog of the frame's multi-card pane: the device
// list, mark, red light and stop, auto and continuous red light, the
// multi-card mode, and the status of the current card.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "Dialog.h"
#include "MarkMgr.h"

class CDlgMarkMulStatus;
class CDlgMarkStatus;

class CDlgMarkMcd : public CDialog {
    DECLARE_DYNAMIC(CDlgMarkMcd)
public:
    // mgr: the marking manager (not owned).
    explicit CDlgMarkMcd(CMarkMgr* mgr = nullptr);
    ~CDlgMarkMcd() override;
    BOOL Create(UINT nIDTemplate = 300, CWnd* pParentWnd = nullptr) override;
    // The manager (not owned); an open dialog lists its cards at once.
    void SetMarkMgr(CMarkMgr* mgr);
    // Refills the shapes bound to a card before it marks (the frame's shape lists).
    void SetPrepareShapes(std::function<void(const CString& devId)> fn) { m_fnPrepareShapes = std::move(fn); }

    // Marks the current card's documents (all cards' in multi-card mode).
    BOOL OnBnClickedButtonMark(bool bAllDocs = true);
    // Red light on the current card (every card in multi-card mode); a
    // second call while it runs ends it.
    void OnBnClickedMultiRedlight();
    // Marks every card that has documents bound, all at once.
    BOOL DoMulMark();
    void OnBnClickedBtnParam();
    // 0 ready, 1 marking, 2 red light, other values error.
    void SetMarkStatus(int status);
    // Ends the auto red-light thread; the caller then waits on its handle.
    void EndAutoRedLightThread();
    void EndAutoRedContinueMode();
    void SetAutoRedLight(int on);
    void SaveCurrentMarkCount();
    // The current card: the one the list has selected (any thread).
    CString GetCurDevID();
    // Makes id the current card when the manager knows it; any thread.
    void SelectDevice(const CString& id);
    // Rebuilds the device list from the manager; any thread.
    void ResetDeviceList();
    int GetContinuousMark() const { return m_nContinuousMark; }
    // Stops running marks on devId (null or empty: every card); blocked
    // marking calls return. A non-empty text becomes the status.
    void StopMark(const wchar_t* devId, LPCTSTR text, int mode);
    void OnBnClickedBtnRefresh();

    // Flags the frame, the IO threads and the remote server read or write.
    int m_nMultiCardMode = 0;
    int m_bAutoRedLight = 0;
    int m_bContinueRedLight = 0;
    int m_bSelShapesOnly = 0;
    int m_bStartByIO = 0;
    int m_bMultiDoc = 0;
    std::atomic<int> m_nAutoRedLightRunning{0};  // 1 running, 0 ended
    HANDLE m_hAutoRedLightThread = nullptr;      // waitable until the next start or the dialog's end
    int m_bRemoteMark = 0;
    std::atomic<int> m_nPulsedOutIndex{-1};  // output pulsed last (-1 none)
    RECT m_rcPlacement{0, 0, 0, 0};
    CDlgMarkMulStatus* m_pDlgMulStatus = nullptr;  // deletes itself with its window
    CWnd* m_pDeviceLostWnd = nullptr;              // takes WM_MARKMCD_DEVICE_LOST

    // From the status window.
    void OnMarkStatusOk();
    void OnMarkStatusCancel();
    CDlgMarkStatus* GetMarkStatusWnd() const { return m_pDlgStatus; }
    void MarkStatusGone(CDlgMarkStatus* dlg);
    CMarkMgr* GetMarkMgr() const { return m_pMarkMgr; }
    // Says why the cards' marks were refused (the refusals the manager kept
    // for them, taken): the pane's status and one box, nothing when none was.
    void TellFieldRefusals(const std::vector<CString>& ids);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnMarkMcdNotify(WPARAM wParam, LPARAM lParam);
    LRESULT OnMarkMcdSetTimer(WPARAM wParam, LPARAM lParam);
    void OnMarkClicked() { OnBnClickedButtonMark(true); }
    void OnStopClicked() { StopMark(nullptr, L"", 0); }
    void OnAutoRedClicked();
    void OnMultiClicked();
    void OnContinuousClicked();
    void OnStartByIOClicked();
    void OnDevSelChanged();
    DECLARE_MESSAGE_MAP()

private:
    static DWORD AutoRedLightThreadProc(LPVOID param);
    // Cards the buttons act on: the current one, or all in multi-card mode.
    std::vector<CString> TargetDevices();
    bool StartRedLight(const std::vector<CString>& ids);
    void StopRedLight(const std::vector<CString>& ids);
    bool IsBusy(const CString& id, bool* redLight = nullptr);
    bool LastJobWasRedLight(const CString& id);
    // The text key (taking the folder) of why a simulated card's last pass
    // left no SVG record; empty for other cards and written records.
    CString SimSvgError(const CString& id, CString& folder) const;
    // The documents bound to a card with the shapes to mark (in marking
    // order when the card's set asks for it).
    std::vector<tagDocShape> TakeCardDocs(const CString& id);
    void RefreshStatus();
    void ShowStatus(const CString& text);
    void RebuildDeviceList();
    void ReleaseAutoThread();
    // Shows the current card's status every 200 ms until the card is idle.
    void FollowStatus();

    CMarkMgr* m_pMarkMgr;
    std::function<void(const CString&)> m_fnPrepareShapes;
    std::unique_ptr<CWnd> m_deviceLost;
    CDlgMarkStatus* m_pDlgStatus = nullptr;  // deletes itself with its window
    std::mutex m_mutex;                      // current device, red-light cards
    std::mutex m_markMutex;                  // a mark and the auto red light do not interleave
    // A mark start in progress (its key input may run a nested message loop):
    // the auto red light stays off those cards and a second start is refused.
    std::atomic<bool> m_bMarkStarting{false};
    CString m_strCurDevID;
    std::vector<CString> m_vecRedCards;
    int m_nMarkStatus = 0;
    int m_nContinuousMark = 0;
    bool m_bMarkAfterRed = false;
    bool m_bFillingList = false;
    std::atomic<HWND> m_hStatusWnd{nullptr};  // the window the manager's job notices reach
    // The status timer runs; idle looks in a row (it stops at the second).
    bool m_bFollowing = false;
    int m_nIdleLooks = 0;
};
