// Commands and window messages of the frame's marking side.
#pragma once

#include "CommandIds.h"

// The marking dialog's red-light command.
#define ID_MARKMCD_REDLIGHT 30002

#define WM_IO_MARK 0x800
#define WM_DOOR_OPEN 0x802
#define WM_STOP_MARK_NOTICE 0x803
#define WM_MARK_ERROR 0x804
#define WM_CARD_OFFLINE 0x807
#define WM_ZERO_RETURN_FAILED 0x80B
#define WM_RESET_DEVICE_LIST 0x810
