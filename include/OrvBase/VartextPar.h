// VARTEXT_PAR: variable texts: items that are fixed text, serial numbers or
// dates, joined into the text of a shape.
#pragma once

#include <vector>

#include "String.h"

#define VARTEXT_ITEM_FIXED 0
#define VARTEXT_ITEM_SERIAL 1
#define VARTEXT_ITEM_DATE 2
#define VARTEXT_ITEM_DATABASE 6

struct tagVarItem {
    int nType = VARTEXT_ITEM_FIXED;
    CString strText;           // fixed text, or the date format ("%Y-%m-%d")
    long long llStart = 1;     // serial: first value
    long long llCurrent = 1;   // serial: current value
    long long llStep = 1;      // serial: added per step
    long long llReset = 0;     // serial: back to start after this value (0: never)
    int nDigits = 0;           // serial: zero-padded width
    int bReset = 0;            // reset request (database items)
};

struct VARTEXT_PAR {
    int nMode = 0; // 0: plain text; otherwise the items make the text
    std::vector<tagVarItem> vecItems;

    // 0 next, 1 previous, 2 back to the start values.
    void VarChangeSn(int mode);
    // The current text; bNow takes dates from the clock.
    CString GetText(int bNow) const;
    VARTEXT_PAR* Clone() const { return new VARTEXT_PAR(*this); } // caller owns the copy
};
