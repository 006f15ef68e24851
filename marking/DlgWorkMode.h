// CDlgWorkMode: asks at start-up, while the device configuration is not
// confirmed, whether the user sets up the marking cards now (Yes) or not
// (No). It has no close box: Escape answers No.
#pragma once

#include "DialogEx.h"

#define IDD_DLG_WORKMODE 677
#define IDC_WORKMODE_LINE1 2121
#define IDC_WORKMODE_LINE2 2122
#define IDC_WORKMODE_LINE3 2123

class CDlgWorkMode : public CDialogEx {
public:
    CDlgWorkMode();
    BOOL OnInitDialog() override;
};
