// Device-change notices of WM_DEVICECHANGE: the events and the header every
// notice record starts with. One home for the program, the marking side and
// the USB driver utility.
#pragma once

#include "WinTypes.h"

#define DBT_DEVICEARRIVAL 0x8000u
#define DBT_DEVICEREMOVECOMPLETE 0x8004u
#define DBT_DEVTYP_DEVICEINTERFACE 0x00000005u

struct DEV_BROADCAST_HDR {
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};
