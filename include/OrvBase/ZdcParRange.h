// The values a marking-card parameter set may hold, by their key in
// "config/ZdcPar.cfg" (numbered keys by their stem: "LASER_STATUS" for
// "LASER_STATUS2"). The file reader, the set's dialogs and the remote server
// check against this one table, so all refuse the same values.
#pragma once

namespace ZdcParRange {

// Inclusive bounds of one value; bWhole: an integer.
struct tagKeyRange {
    const wchar_t* szKey;
    double dMin;
    double dMax;
    bool bWhole;
};

// The range of key; null when the table holds no such key.
const tagKeyRange* Find(const wchar_t* key);
// True when value is finite, within range and whole where it must be.
bool Holds(const tagKeyRange& range, double value);
// The same by key; false for a key the table does not hold.
bool Holds(const wchar_t* key, double value);

}  // namespace ZdcParRange
