// CDlgDeviceManage: how the marking cards are connected (USB or network),
// the cards found, their aliases, cards taken out of use, network cards'
// MAC and IP addresses, the USB driver's udev rule and the network binding
// dialog; OK stores the configuration.
//
// A detection runs on a thread of its own: it collects the cards present,
// compares them with the set the last detection found (kept by the frame)
// and opens the cards again only when the set changed. A second thread
// shows the connected share of the found cards; a 200 ms timer redraws the
// rows. The UI thread never waits for a detection: a Detect during one runs
// after it, and the threads reach the dialog by posted messages only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "DeviceSetupHost.h"
#include "DialogEx.h"

class QProgressBar;
class QTableWidget;

#define IDD_DLG_DEVICEMANAGE 679
#define IDC_DEVICEMANAGE_BOARD_TYPE 2127
#define IDC_DEVICEMANAGE_RADIO_USB 2017
#define IDC_DEVICEMANAGE_RADIO_NET 2018
#define IDC_DEVICEMANAGE_TEST_DEVICE 2035
#define IDC_DEVICEMANAGE_PROGRESS 2129
#define IDC_DEVICEMANAGE_TIPS 2128
#define IDC_DEVICEMANAGE_GRID 2130
#define IDC_DEVICEMANAGE_CHECK_SHOW 2020
#define IDC_DEVICEMANAGE_INSTALL_DRIVER 2094
#define IDC_DEVICEMANAGE_NET_SETTING 2093
#define IDC_DEVICEMANAGE_SAVE_CONFIG 2126
#define IDC_DEVICEMANAGE_OK 2112
#define IDC_DEVICEMANAGE_FIRMWARE 2131

#define WM_DEVMGR_DETECTED 10024
#define WM_DEVMGR_PROGRESS 10025
#define ID_TIMER_DEVLIST 10005

#define DEVTYPE_USB 3
#define DEVTYPE_NET 4

// Cards taken out of use (1) or in use (0): USB by device id, network by
// address. Filled from the system parameters by the first-start guide,
// written back when the configuration is stored.
extern DevSetMap g_mapUsbDevRemoved;
extern DevSetMap g_mapNetDevRemoved;

class CDlgDeviceManage : public CDialogEx {
    DECLARE_DYNAMIC(CDlgDeviceManage)
public:
    explicit CDlgDeviceManage(IDeviceSetupHost* host);
    ~CDlgDeviceManage() override;
    BOOL OnInitDialog() override;

    // Starts a detection, or one more after the running one.
    void Detect();
    bool IsDetecting() const { return m_bDetecting; }
    int GetLastUsbState() const { return m_nLastUsbState; }
    // The grid's cell text (tests and the click handlers).
    CString CellText(int row, int col) const;
    int RowCount() const;
    void OnGridClick(int row, int col);
    void OnGridDblClick(int row, int col);
    // Redraws the rows now (what the timer does).
    void FillList();

protected:
    void OnTimer(UINT_PTR nIDEvent);
    LRESULT OnDetected(WPARAM wParam, LPARAM lParam);
    LRESULT OnProgress(WPARAM wParam, LPARAM lParam);
    void OnRadioUsb();
    void OnRadioNet();
    void OnInstallDriver();
    void OnNetworkSetting();
    void OnFirmwareUpdate();
    void OnSaveConfig();
    void OnOkButton();
    void OnOK() override;
    void OnCancel() override;
    void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    int DevType() const;
    void SwitchType(int type);
    void BuildGrid();
    void BuildColumns();
    void FillUsbList();
    void FillNetList();
    void SetTips(const CString& text, bool red);
    void EnableControls(bool enable);
    // Stores the setup in the configuration file; false (said) when it cannot be written.
    bool StoreConfig();
    DevSetMap CollectDevices(int type, bool boundOnly);
    void DetectThreadProc(int type, int linkMode);
    void ProgressThreadProc();
    void StopThreads();

    IDeviceSetupHost* m_pHost;
    QTableWidget* m_pGrid = nullptr;
    QProgressBar* m_pProgress = nullptr;
    std::mutex m_mtxCollect;  // the vendor library opens devices while it enumerates
    std::mutex m_mtxSets;     // the host's last sets
    DevSetMap m_mapSelected;
    std::thread m_detectThread;
    std::thread m_progressThread;
    std::atomic<bool> m_bDetecting{false};      // from Detect until its result is shown
    std::atomic<bool> m_bThreadRunning{false};  // while the detection thread works
    bool m_bDetectAgain = false;
    std::mutex m_mtxStop;
    std::condition_variable m_cvStop;
    bool m_bStop = false;
    int m_nDevType = DEVTYPE_USB;  // as chosen, stored on OK
    std::atomic<int> m_nProgressType{DEVTYPE_USB};
    bool m_bRebuildColumns = true;
    int m_nColumnsType = 0;
    std::atomic<int> m_nLastUsbState{0};
    CString m_strLastTips;
    bool m_bTipsRed = false;
};
