// Ids, messages and styles of the main frame, its bars and its panes.
#pragma once

#include "CommandIds.h"
#include "UiTypes.h"

// Frame messages and timers.
#include "AppMessages.h"
// The marking dialogs' templates, shown in the frame's panes.
#include "BurnwellIds.h"

// Bars: window ids and toolbar resources.
#define IDR_MAINFRAME 110
#define ID_MENUBAR 59398
#define ID_STATUSBAR AFX_IDW_STATUS_BAR
#define IDW_TOOLBAR_STANDARD 110
#define IDW_TOOLBAR_SORT 379
#define IDR_TOOLBAR_ALIGN 190
#define IDR_TOOLBAR_ASSIST 188
#define IDR_TOOLBAR_ZOOM 141
#define IDR_TOOLBAR_DRAW 139
#define IDR_TOOLBAR_NODEEDIT 277
#define IDR_TOOLBAR_SORT 379
#define ID_INDICATOR_STATUS 380
#define ID_INDICATOR_MOUSE 381
#define ID_INDICATOR_ZOOM 382
// The ids of the user-defined toolbars.
#define ID_USER_TOOLBAR_FIRST 59432
#define ID_USER_TOOLBAR_LAST 59441

// Docking panes: window ids and dialog templates.
#define ID_PANE_OFFSET 128
// The transform pane has no View-menu command: Modify > Transform shows it.
#define ID_PANE_TRANSFORM 46086
#define IDD_DLG_OBJLIST 310
#define IDD_DLG_OBJPROP 135
#define IDD_DLG_OFFSET 128
#define IDD_DLG_TOOLBAR 586

// Pane behaviour flags given at creation.
#define AFX_CBRS_FLOAT 0x4
#define AFX_CBRS_AUTOHIDE 0x8
#define AFX_CBRS_RESIZE 0x10
#define AFX_CBRS_CLOSE 0x20

#ifndef SW_SHOWDEFAULT
#define SW_SHOWDEFAULT 10
#endif
