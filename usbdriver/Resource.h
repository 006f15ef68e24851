// Resource ids of the driver utility and the registration of its dialog
// templates.
#pragma once

#define IDD_ABOUTBOX 100
#define IDD_PELLWICK_DIALOG 102

#define IDC_LIST_DEVICES 1000
#define IDC_BTN_SCAN 1001
#define IDC_BTN_INSTALL 1002
#define IDC_BTN_UNINSTALL 1003
#define IDC_BTN_START_SOFTWARE 1004
#define IDC_STATIC_STATUS 1005
#define IDC_BTN_MANUAL_INSTALL 1006
#define IDC_COMBO_OS_VERSION 1007
#define IDC_STATIC_ABOUT_VERSION 1008

// The About item of the system menu (commands 16 to 31 are its range).
#define IDM_ABOUTBOX 0x0010

// Registers the templates of the main dialog and the About box.
void RegisterPellwickTemplates();
