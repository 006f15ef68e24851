// One pass over the device tree: a row per node of the card with its text
// and colour, and the verdict that the status line and start button show.
#pragma once

#include <string>
#include <vector>

#include "ColorRef.h"
#include "UsbDeviceTree.h"

struct tagCardRow {
    CString strText;
    COLORREF clrText = 0;
    CString strInfName;    // the node's package name, empty when it has none
    std::wstring devInst;  // the node
    // The parts of the text, as the program's run log writes them.
    CString strDesc, strProblem, strState, strConfig;
};

enum {
    CARDSCAN_NO_LIST = -1,  // the tree cannot be read
    CARDSCAN_NO_CARD = 0,   // no node, or none is plugged in
    CARDSCAN_USABLE = 1,
    CARDSCAN_ABNORMAL = 2,
};

#define CARD_ROW_BLACK RGB(0, 0, 0)
#define CARD_ROW_BLUE RGB(0, 0, 255)
#define CARD_ROW_RED RGB(255, 0, 0)

// The install-state text; bNotPlugged is set for a node that is gone.
CString InstallStateText(const tagDevProperty& state, bool& bNotPlugged);
// The configuration text.
CString ConfigFlagsText(const tagDevProperty& config);
// Reads every node of the card in list order into rows (emptied first).
int ScanCardNodes(const CUsbDeviceTree& tree, std::vector<tagCardRow>& rows);
