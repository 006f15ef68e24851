// Message numbers, dialog templates and control ids of the marking dialogs.
#pragma once

#define WM_MARKMCD_SETTIMER 0x4E2
#define WM_MARKMCD_NOTIFY 0x4E5
#define WM_MARKMCD_DEVICE_LOST 0x4FA

#define IDD_DLG_MARKMGR 136
#define IDD_DLG_MARKMULSTATUS 267
#define IDD_DLG_MARKMCD 300
#define IDD_DLG_MARKSTATUS 1267

// The marking dialog's red-light command (posted by the IO thread).
#define ID_MCD_REDLIGHT 30002

#define IDC_MCD_AUTOREDLIGHT 1179
#define IDC_MCD_COUNT 1088
#define IDC_MCD_DEVLIST 1301
#define IDC_MCD_MARK 1302
#define IDC_MCD_REDLIGHT 1303
#define IDC_MCD_STOP 1304
#define IDC_MCD_PARAM 1305
#define IDC_MCD_REFRESH 1306
#define IDC_MCD_MULTI 1307
#define IDC_MCD_CONTINUOUS 1308
#define IDC_MCD_STATUS 1309

#define IDC_MGR_PENLIST 1361
#define IDC_MGR_DEFAULT 1362

#define IDC_MULSTATUS_LIST 1371
#define IDC_MARKSTATUS_TEXT 1381
