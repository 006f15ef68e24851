// The values a marking-card parameter set may hold, by their key in
// "config/ZdcPar.cfg" (numbered keys by their stem: "LASER_STATUS" for
// "LASER_STATUS2"). The file reader, the set's dialogs and the remote server
// check against this one table, so all refuse the same values. Header only:
// the marking manager reads the file below the library that holds the
// dialogs.
#pragma once

#include <climits>
#include <cmath>
#include <cwchar>

namespace ZdcParRange {

// Inclusive bounds of one value; bWhole: an integer.
struct tagKeyRange {
    const wchar_t* szKey;
    double dMin;
    double dMax;
    bool bWhole;
};

namespace detail {
inline constexpr double kIntMin = INT_MIN;
inline constexpr double kIntMax = INT_MAX;

// Inputs and outputs are bits of the card's 16-bit words, -1 for none.
inline constexpr tagKeyRange kTable[] = {
    {L"OPTIMIZE_ORDER", 0, 1, true},
    {L"REDLIGHT_IN", -1, 15, true},
    {L"START_IN", -1, 15, true},
    {L"EDGE_ONLY", 0, 1, true},
    {L"START_DISABLED", 0, 1, true},
    {L"FOLLOW_OUT", -1, 15, true},
    {L"FOLLOW_IN", -1, 15, true},
    {L"IN_FILTER_MS", 0, 60000, true},
    {L"REDLIGHT_LEVEL", 0, 1, true},
    {L"START_LEVEL", 0, 1, true},
    {L"FOLLOW_OUT_INVERT", 0, 1, true},
    {L"FOLLOW_IN_INVERT", 0, 1, true},
    {L"PAUSE_IN_ENABLE", 0, 1, true},
    {L"DOOR_IN", -1, 15, true},
    {L"IO_FILTER_MS", 0, 60000, true},
    {L"DOOR_LEVEL", 0, 1, true},
    {L"PAUSE_IN", -1, 15, true},
    {L"PAUSE_LEVEL", 0, 1, true},
    {L"ALARM_OUT", -1, 15, true},
    {L"STOP_OUT", -1, 15, true},
    {L"ALARM_NORMAL_LEVEL", 0, 1, true},
    {L"LASER_STATUS", 0, 1, true},
    {L"FAULT_CHECK_OFF", 0, 65535, true},
    {L"STOP_IN_HIGH", 0, 255, true},
    {L"STOP_IN_LOW", 0, 255, true},
    // The laser source's switches mean "on" whenever they are not 0.
    {L"LASER_HOLD", kIntMin, kIntMax, true},
    {L"LASER_CTRL", kIntMin, kIntMax, true},
    {L"LASER_EXT", kIntMin, kIntMax, true},
    {L"LASER_SHT", kIntMin, kIntMax, true},
    {L"LASER_DIO", kIntMin, kIntMax, true},
    {L"LASER_QSW", kIntMin, kIntMax, true},
    {L"LASER_PORT", 0, 7, true},      // position among COM1 to COM8
    {L"LASER_BAUD", 0, 10, true},     // index into the rate table
    {L"LASER_DATABITS", 0, 4, true},  // 4 to 8 bits
    {L"LASER_STOPBITS", 0, 2, true},
    {L"LASER_PARITY", 0, 4, true},
    {L"INFINITE_REDLIGHT", 0, 1, true},
    {L"MOVE_WHILE_MARKING", 0, 1, true},
    // The red-light outline: traced paths, one box or a box per shape.
    {L"OUTLINETYPE", 0, 2, true},
    {L"CONTAINS", 0, 1, true},
    {L"SPEED", 1, 100000, false},  // mm/s
    {L"OFFSETX", -2000, 2000, false},
    {L"OFFSETY", -2000, 2000, false},
    {L"SCALEX", 0.01, 100, false},
    {L"SCALEY", 0.01, 100, false},
    {L"FIELD_SIZE", 1, 2000, false},        // mm
    {L"JUMP_SPEED", 1, 100000, false},      // mm/s
    {L"REDLIGHT_SPEED", 1, 100000, false},  // mm/s
    {L"CALIB_ENABLE", 0, 1, true},
    {L"CALIB_GRID", 1, 1000, false},    // mm from the centre
    {L"CALIB_MX", -1000, 1000, false},  // measured points, mm
    {L"CALIB_MY", -1000, 1000, false},
    {L"CALIB_CX", -1e9, 1e9, false},  // polynomial coefficients
    {L"CALIB_CY", -1e9, 1e9, false},
};

}  // namespace detail

// The range of key; null when the table holds no such key.
inline const tagKeyRange* Find(const wchar_t* key)
{
    if (!key)
        return nullptr;
    for (const tagKeyRange& r : detail::kTable)
        if (std::wcscmp(r.szKey, key) == 0)
            return &r;
    return nullptr;
}

// True when value is finite, within range and whole where it must be.
inline bool Holds(const tagKeyRange& range, double value)
{
    // NaN fails both comparisons.
    return std::isfinite(value) && value >= range.dMin && value <= range.dMax &&
           (!range.bWhole || value == std::floor(value));
}

// The same by key; false for a key the table does not hold.
inline bool Holds(const wchar_t* key, double value)
{
    const tagKeyRange* r = Find(key);
    return r && Holds(*r, value);
}

}  // namespace ZdcParRange
