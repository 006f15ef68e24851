// The USB cards connected now, as the device manager compares them between
// two detections.
#pragma once

#include <map>

#include "String.h"

class CExecutor {
public:
    // Adds one entry per card that opens (vendor 0x04B4, product 0x1004):
    // its device path (the card's device id) -> its index among the USB
    // devices. A card that cannot be opened is logged and left out.
    // Returns the map's size.
    static int GetDevPathMap(std::map<CString, int>& paths);
};
