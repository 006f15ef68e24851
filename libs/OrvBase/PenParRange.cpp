/*
 * Checks pen values against fixed ranges whose ends are included; IsValid passes a pen only if its
 * five values pass.
 */
#include "PenParRange.h"

#include <cmath>

#include "PenPar.h"

namespace PenParRange {

bool Holds(const tagRange& range, double value)
{
    // NaN fails both comparisons.
    return std::isfinite(value) && value >= range.dMin && value <= range.dMax;
}

bool IsSpeedValid(double value)
{
    return Holds(kSpeed, value);
}

bool IsPowerValid(double value)
{
    return Holds(kPower, value);
}

bool IsFreqValid(double value)
{
    return Holds(kFreq, value);
}

bool IsPulseWidthValid(double value)
{
    // Comparing with floor demands a whole number: 4.0 passes, 4.5 fails even within the range.
    return Holds(kPulseWidth, value) && value == std::floor(value);
}

bool IsLoopValid(double value)
{
    return Holds(kLoop, value) && value == std::floor(value);
}

bool IsValid(const tagPenPar& pen)
{
    return IsSpeedValid(pen.fSpeed) && IsPowerValid(pen.fPower) && IsFreqValid(pen.fFreq) &&
           IsPulseWidthValid(pen.nPulseWidth) && IsLoopValid(pen.nLoop);
}

}  // namespace PenParRange
