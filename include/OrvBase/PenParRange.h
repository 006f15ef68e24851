// The values a pen may hold: what a galvo marking card takes. The pen dialog
// and the remote server check against these, so both refuse the same values;
// pens read from files are brought within them. Header-only: the drawing
// library reads pens from documents and links no base library.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>

#include "PenPar.h"

namespace PenParRange {

// Inclusive bounds of one pen value.
struct tagRange {
    double dMin;
    double dMax;
};

inline constexpr tagRange kSpeed{1.0, 20000.0};       // mm/s with the laser on
inline constexpr tagRange kPower{0.0, 100.0};         // percent
inline constexpr tagRange kFreq{1.0, 4000.0};         // kHz
inline constexpr tagRange kPulseWidth{1.0, 65535.0};  // the card keeps it in 16 bits
inline constexpr tagRange kLoop{1.0, 10000.0};        // passes

// True when value is finite and within range.
inline bool Holds(const tagRange& range, double value)
{
    // NaN fails both comparisons.
    return std::isfinite(value) && value >= range.dMin && value <= range.dMax;
}

inline bool IsSpeedValid(double value)
{
    return Holds(kSpeed, value);
}

inline bool IsPowerValid(double value)
{
    return Holds(kPower, value);
}

inline bool IsFreqValid(double value)
{
    return Holds(kFreq, value);
}

inline bool IsPulseWidthValid(double value)
{
    return Holds(kPulseWidth, value) && value == std::floor(value);
}

inline bool IsLoopValid(double value)
{
    return Holds(kLoop, value) && value == std::floor(value);
}

// Every value the card takes from pen holds.
inline bool IsValid(const tagPenPar& pen)
{
    return IsSpeedValid(pen.fSpeed) && IsPowerValid(pen.fPower) && IsFreqValid(pen.fFreq) &&
           IsPulseWidthValid(pen.nPulseWidth) && IsLoopValid(pen.nLoop);
}

// The values Correct changed, one bit each.
enum : unsigned {
    kSpeedCorrected = 1u << 0,
    kPowerCorrected = 1u << 1,
    kFreqCorrected = 1u << 2,
    kPulseWidthCorrected = 1u << 3,
    kLoopCorrected = 1u << 4,
};

namespace detail {

// value within range, or what Correct puts in its place. A bound above zero
// means zero or less is no setting at all (a speed that never ends a mark):
// the default, not the smallest value, which a slow speed would burn with.
template <typename T>
inline void CorrectOne(T& value, const tagRange& range, T fallback, unsigned bit, unsigned& corrected)
{
    const double v = double(value);
    if (Holds(range, v))
        return;
    if (!std::isfinite(v) || (range.dMin > 0 && v <= 0))
        value = fallback;
    else
        value = T(std::clamp(v, range.dMin, range.dMax));
    corrected |= bit;
}

}  // namespace detail

// Brings a pen read from a file within range and says what it changed (0:
// nothing). A value that is no finite number, or a speed, frequency, pulse
// width or pass count of zero or less, takes the new pen's default; any
// other value past a bound takes that bound.
inline unsigned Correct(tagPenPar& pen)
{
    const tagPenPar fresh;
    unsigned corrected = 0;
    detail::CorrectOne(pen.fSpeed, kSpeed, fresh.fSpeed, kSpeedCorrected, corrected);
    detail::CorrectOne(pen.fPower, kPower, fresh.fPower, kPowerCorrected, corrected);
    detail::CorrectOne(pen.fFreq, kFreq, fresh.fFreq, kFreqCorrected, corrected);
    detail::CorrectOne(pen.nPulseWidth, kPulseWidth, fresh.nPulseWidth, kPulseWidthCorrected, corrected);
    detail::CorrectOne(pen.nLoop, kLoop, fresh.nLoop, kLoopCorrected, corrected);
    return corrected;
}

// "speed, power" for the bits of Correct.
inline std::wstring CorrectedNames(unsigned corrected)
{
    static const struct {
        unsigned bit;
        const wchar_t* name;
    } kNames[] = {{kSpeedCorrected, L"speed"},
                  {kPowerCorrected, L"power"},
                  {kFreqCorrected, L"frequency"},
                  {kPulseWidthCorrected, L"pulse width"},
                  {kLoopCorrected, L"passes"}};
    std::wstring out;
    for (const auto& n : kNames)
        if (corrected & n.bit)
            out += (out.empty() ? L"" : L", ") + std::wstring(n.name);
    return out;
}

}  // namespace PenParRange
