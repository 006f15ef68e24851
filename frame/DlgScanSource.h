// CDlgScanSource: the scanner's settings before a scan: which scanner, its
// mode and its resolution.
#pragma once

#include <vector>

#include "Dialog.h"
#include "Twain.h"

#define IDD_DLG_SCAN_SOURCE 2940
#define IDC_COMBO_SCAN_SOURCE 2941
#define IDC_COMBO_SCAN_MODE 2942
#define IDC_EDIT_SCAN_DPI 2943
#define IDC_STATIC_SCAN_SOURCE 2944
#define IDC_STATIC_SCAN_MODE 2945
#define IDC_STATIC_SCAN_DPI 2946

class CDlgScanSource : public CDialog {
    DECLARE_DYNAMIC(CDlgScanSource)
public:
    explicit CDlgScanSource(CWnd* pParent = nullptr);

    std::vector<tagScanSource> m_vecSources;
    tagScanSettings m_settings;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};
