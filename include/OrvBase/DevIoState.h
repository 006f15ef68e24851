// The IO state of one device number, written by the IO monitor and read by
// the IO thread and the remote mark commands.
#pragma once

#include "String.h"

struct tagDevIoState {
    bool bDoorClosed = true;    // the security door input is closed
    bool bStopReleased = true;  // the stop input is not active
    CString strStopText;        // the text of the active stop input
};
