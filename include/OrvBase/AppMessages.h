// The window messages and timer ids whose numbers are fixed between the
// program and the libraries: the libraries send or receive them, so each is
// defined here once.
#pragma once

// Sent and posted between the libraries, the frame and its panes.
#define WM_VIEW_REDRAWSHAPE 0x478
// The property pane's two child windows read the selection again.
#define WM_OBJPROP_REFRESH 0x471
// To the property pane: a value of the selection changed (lParam says which).
#define WM_OBJPROP_NOTIFY 0x4D6
#define WM_VIEW_SETFONTS 0x47E
#define WM_OBJLIST_SYNC 0x46E
#define WM_MARKMCD_SETTIMER 0x4E2
#define WM_IOSTATE_SETPORTS 0x4E4
#define WM_MARKMCD_NOTIFY 0x4E5
#define WM_GLOBAL_SHORTCUT 0x4E6
#define WM_VIEW_PICTUREDIALOG 0x4E6  // the view's meaning of the number
#define WM_UDP_DEVICE_CHANGED 0x4E7
#define WM_SAVE_MODIFIED_DOCS 0x4E8
#define WM_MARKMCD_DEVICE_LOST 0x4FA
#define WM_SET_CUR_DEV 0x5F4
#define WM_IO_MARK 0x800
#define WM_REFRESH_ACTIVE_DOC 0x801
#define WM_DOOR_OPEN 0x802
#define WM_STOP_MARK_NOTICE 0x803
#define WM_MARK_ERROR 0x804
#define WM_CARD_OFFLINE 0x807
#define WM_ZERO_RETURN_FAILED 0x80B
#define WM_RESET_DEVICE_LIST 0x810
#define WM_REPLACE_VECTOR_FILE 0x8B0
#define WM_MARK_DATA 0xBD1
#define WM_MARK_STEPPED 0xBD2
// A continuous mark ended as its next pass was refused; lParam: a heap copy
// of the card's id, which the receiver frees. The refusal is kept for the card.
#define WM_MARK_REFUSED 0xBD3
#define WM_COM_DATA 0xCCF

// The main frame's timers; the remote server also posts WM_TIMER with its
// poll id to have its step run at once.
#define ID_TIMER_AUTOSAVE 112
#define ID_TIMER_CFG_BACKUP 113
#define ID_TIMER_TCP_POLL 1000
