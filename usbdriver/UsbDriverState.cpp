/*
 * Turns one scan of the card's nodes into a single code. The overload with a tree scans, logs each
 * row and maps the scan result; the one without arguments runs it on a default tree.
 */
#include "UsbDriverState.h"

#include "CardScan.h"
#include "Kernel.h"
#include "Logger.h"

int CheckUsbDriverState(const CUsbDeviceTree& tree)
{
    std::vector<tagCardRow> rows;
    const int scan = ScanCardNodes(tree, rows);
    if (scan == CARDSCAN_NO_LIST) {
        CLogger::Instance()->Log(1, L"SetupDiGetClassDevs fail err=%d", (int)GetLastError());
        return USBDRV_NO_LIST;
    }
    for (const tagCardRow& row : rows)
        CLogger::Instance()->Log(3, L"Desc:%s problem:%s state:%s config:%s", row.strDesc.GetString(),
                                 row.strProblem.GetString(), row.strState.GetString(), row.strConfig.GetString());
    switch (scan) {
        case CARDSCAN_USABLE:
            return USBDRV_USABLE;
        case CARDSCAN_ABNORMAL:
            return USBDRV_NOT_USABLE;
        default:
            // Without rows no node was found; with rows, none of them counted as usable or
            // abnormal.
            return rows.empty() ? USBDRV_NO_NODE : USBDRV_NOT_PLUGGED;
    }
}

int CheckUsbDriverState()
{
    return CheckUsbDriverState(CUsbDeviceTree());
}
