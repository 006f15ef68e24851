// CPellwickDlg: the driver utility's dialog. Lists every node of the USB
// card with its driver state, removes nodes and the card's rule, runs the
// vendor installer or installs a rule package by hand, follows cards that
// come and go, and starts the main program of its folder.
#pragma once

#include <string>
#include <vector>

#include "ColorListBox.h"
#include "ComboBox.h"
#include "DialogEx.h"
#include "UsbDeviceTree.h"

class CPellwickDlg : public CDialogEx {
public:
    explicit CPellwickDlg(CWnd* pParent = nullptr);

    // The folder searched for the installer and the main program (the
    // program's own folder unless set).
    void SetProgramFolder(const CString& strFolder) { m_strProgramFolder = strFolder; }

    // Rebuilds the list, the status line and the start button.
    void ScanDevices();
    void EnableButtons(bool bEnable);
    // One step of the device watch: a change of the card's nodes since the
    // last step arrives as WM_DEVICECHANGE.
    void PollDeviceChanges();

    const CString& GetStatusText() const { return m_strStatus; }
    CColorListBox& GetDeviceList() { return m_lstDevices; }
    CComboBox& GetOsVersionList() { return m_cmbOsVersion; }

    // The row list: package name and node of each list row.
    struct tagRowRef {
        CString strInfName;
        std::wstring devInst;
    };
    const std::vector<tagRowRef>& GetRows() const { return m_vecRows; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam);
    LRESULT OnSysCommandMsg(WPARAM wParam, LPARAM lParam);
    LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
    void OnTimer(UINT_PTR nIDEvent);
    void OnBtnScan();
    void OnBtnInstall();
    void OnBtnUninstall();
    void OnBtnManualInstall();
    void OnBtnStartSoftware();
    DECLARE_MESSAGE_MAP()

private:
    void AddSystemMenuItem();
    CString SearchFolder() const;

    CColorListBox m_lstDevices;
    CComboBox m_cmbOsVersion;
    CString m_strStatus;
    std::vector<tagRowRef> m_vecRows;
    CUsbDeviceTree m_tree;
    CString m_strProgramFolder;
    std::wstring m_strSnapshot;
};
