// CDlgUpdateFpga: reads a card's FPGA version, flash id and reconfiguration
// status, triggers a reconfiguration, and writes a new application image
// (".rbf") into its configuration flash. The update runs on a thread of its
// own; while it runs the buttons are disabled, the progress bar shows, and
// the dialog cannot be closed.
#pragma once

#include <atomic>
#include <thread>

#include "DialogEx.h"
#include "FpgaUpdater.h"

class CMarkMgr;
class QProgressBar;

#define IDD_DLG_UPDATEFPGA 575
#define IDC_FPGA_DEVICES 2075
#define IDC_FPGA_UPDATE 2074
#define IDC_FPGA_READ_VERSION 2070
#define IDC_FPGA_READ_FLASHID 2071
#define IDC_FPGA_RECONFIG 2035
#define IDC_FPGA_READ_STATUS 2076
#define IDC_FPGA_VERSION 2025
#define IDC_FPGA_FLASHID 2026
#define IDC_FPGA_VERSION_LABEL 2073
#define IDC_FPGA_FLASHID_LABEL 2072
#define IDC_FPGA_GROUP_ADVANCED 2088
#define IDC_FPGA_GROUP_BECAUSE 2089
#define IDC_FPGA_GROUP_STATUS 2090
#define IDC_FPGA_STATUS_LINE 2079
#define IDC_FPGA_PROGRESS 2080

class CDlgUpdateFpga : public CDialogEx {
    DECLARE_DYNAMIC(CDlgUpdateFpga)
public:
    explicit CDlgUpdateFpga(CMarkMgr& mgr, CWnd* pParent = nullptr);
    ~CDlgUpdateFpga() override;
    BOOL OnInitDialog() override;

    void OnReadVersion();
    void OnReadFlashId();
    void OnReadStatus();
    void OnReconfigure();
    void OnUpdateFpga();

    bool IsUpdating() const { return m_bUpdating; }
    CFpgaUpdater::Result LastResult() const { return m_nLastResult; }
    int GetProgress() const;
    bool IsProgressVisible() const;
    // The check box of status bit n (0 to 6).
    static int StatusCheckId(int bit);
    // Pauses of the update (tests pass a clock of their own).
    std::function<void(int ms)> m_sleep;

protected:
    void OnOK() override;
    void OnCancel() override;
    DECLARE_MESSAGE_MAP()

private:
    CString SelectedDevice() const;
    void LoadTexts();
    void EnableControls(bool enable);
    void ShowStatusBits(BYTE status);
    void SetProgress(int percent);
    bool SelectFile(const CString& filter, CString& path);
    CFpgaUpdater Updater(const CString& devId) const;
    void UpdateFpgaThreadProc(CString devId);
    void JoinUpdate();

    CMarkMgr& m_mgr;
    QProgressBar* m_pProgress = nullptr;
    BYTE m_byStatus = 0;
    std::thread m_updateThread;
    std::atomic<bool> m_bUpdating{false};
    std::atomic<CFpgaUpdater::Result> m_nLastResult{CFpgaUpdater::CANCELLED};
};
