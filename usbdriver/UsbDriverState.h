// Whether the USB card can be used, as the program asks before it opens USB
// cards: the driver utility's reading of the card's nodes, as a code.
#pragma once

#include "UsbDeviceTree.h"

enum {
    USBDRV_USABLE = 0,
    USBDRV_NO_LIST = -1,     // the device tree cannot be read
    USBDRV_NO_NODE = -3,     // no card is plugged in
    USBDRV_NOT_USABLE = -4,  // a card is plugged in but cannot be opened: no udev rule, no permission, a foreign driver
    USBDRV_NOT_PLUGGED = -5,  // only nodes that are gone
};

// One run-log line per node of the card; one of the codes above.
int CheckUsbDriverState(const CUsbDeviceTree& tree);
int CheckUsbDriverState();
