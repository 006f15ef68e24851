// Message numbers, dialog templates and control ids of the marking dialogs.
#pragma once

#include "AppMessages.h"

#define IDD_DLG_MARKMGR 136
#define IDD_DLG_MARKMULSTATUS 267
#define IDD_DLG_MARKMCD 300
#define IDD_DLG_MARKSTATUS 1267
#define IDD_DLG_ZDCPAR 1390
#define IDD_DLG_PENPAR 1400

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
#define IDC_MCD_STARTBYIO 1310

#define IDC_MGR_PENLIST 1361
#define IDC_MGR_DEFAULT 1362

#define IDC_MULSTATUS_LIST 1371
#define IDC_MARKSTATUS_TEXT 1381

// Parameter dialog: the seven edits in this order, then the check box.
#define IDC_ZDC_FIELD 1391
#define IDC_ZDC_JUMP_SPEED 1392
#define IDC_ZDC_RED_SPEED 1393
#define IDC_ZDC_OUTLINE_SPEED 1394
#define IDC_ZDC_DOOR_IN 1395
#define IDC_ZDC_FOLLOW_OUT 1396
#define IDC_ZDC_ALARM_OUT 1397
#define IDC_ZDC_INFINITE_RED 1398
#define IDC_ZDC_STOP_OUT 1399

// Pen dialog: name, the five numbers, enable, colour and its chooser.
#define IDC_PEN_NAME 1401
#define IDC_PEN_SPEED 1402
#define IDC_PEN_POWER 1403
#define IDC_PEN_FREQ 1404
#define IDC_PEN_PULSE 1405
#define IDC_PEN_LOOP 1406
#define IDC_PEN_ENABLE 1407
#define IDC_PEN_COLOR 1408
#define IDC_PEN_COLOR_PICK 1409
