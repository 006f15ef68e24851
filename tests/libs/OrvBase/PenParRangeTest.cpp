/*
 * Checks the limits on pen values in two steps. The first test runs a table of single values
 * through the check for each quantity, mostly at a bound and just past it. The second asks about a
 * whole pen: it starts from the default pen, which must be valid, and spoils one field at a time.
 * Were the defaults refused, the later refusals would prove nothing about the spoiled field.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PenPar.h"
#include "PenParRange.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
// NaN compares false with everything, so a check that only asks whether a value is below the
// minimum or above the maximum would let it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// Bounds are taken, anything past them, not finite or too small to tell from
// zero is refused.
TEST(PenParRangeTest, EachValueHoldsOnlyWithinItsRange)
{
    // One row per value, so a new limit needs only new rows. Pulse width must also be a whole
    // number: 2.5 lies between 1 and 65535 and is still refused. Its 2 to the power of 40 does not
    // fit a 32-bit integer, so the range has to be tested before any conversion.
    struct {
        bool (*check)(double);
        const char* name;
        double value;
        bool valid;
    } cases[] = {
        {PenParRange::IsSpeedValid, "speed", 1, true},
        {PenParRange::IsSpeedValid, "speed", 20000, true},
        {PenParRange::IsSpeedValid, "speed", 20000.5, false},
        {PenParRange::IsSpeedValid, "speed", 0, false},
        {PenParRange::IsSpeedValid, "speed", 1e-300, false},
        {PenParRange::IsSpeedValid, "speed", -5, false},
        {PenParRange::IsSpeedValid, "speed", kInf, false},
        {PenParRange::IsSpeedValid, "speed", kNaN, false},
        {PenParRange::IsPowerValid, "power", 0, true},
        {PenParRange::IsPowerValid, "power", 100, true},
        {PenParRange::IsPowerValid, "power", 100.01, false},
        {PenParRange::IsPowerValid, "power", 1e9, false},
        {PenParRange::IsPowerValid, "power", -kInf, false},
        {PenParRange::IsFreqValid, "frequency", 1, true},
        {PenParRange::IsFreqValid, "frequency", 4000, true},
        {PenParRange::IsFreqValid, "frequency", -1, false},
        {PenParRange::IsFreqValid, "frequency", 0.5, false},
        {PenParRange::IsFreqValid, "frequency", kNaN, false},
        {PenParRange::IsPulseWidthValid, "pulse width", 1, true},
        {PenParRange::IsPulseWidthValid, "pulse width", 65535, true},
        {PenParRange::IsPulseWidthValid, "pulse width", 65536, false},
        {PenParRange::IsPulseWidthValid, "pulse width", 0, false},
        {PenParRange::IsPulseWidthValid, "pulse width", 2.5, false},
        {PenParRange::IsPulseWidthValid, "pulse width", std::ldexp(1.0, 40), false},
        {PenParRange::IsLoopValid, "passes", 1, true},
        {PenParRange::IsLoopValid, "passes", 10000, true},
        {PenParRange::IsLoopValid, "passes", 0, false},
        {PenParRange::IsLoopValid, "passes", 10001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(c.value), c.valid) << c.name << " " << c.value;
}

TEST(PenParRangeTest, APenIsValidOnlyWhenEveryCardValueIs)
{
    tagPenPar pen;
    EXPECT_TRUE(PenParRange::IsValid(pen)) << "the defaults are a pen the card takes";
    // Each call spoils a fresh default pen, so exactly one field is wrong and nothing carries over
    // from the call before.
    const auto broken = [](void (*spoil)(tagPenPar&)) {
        tagPenPar p;
        spoil(p);
        return PenParRange::IsValid(p);
    };
    EXPECT_FALSE(broken([](tagPenPar& p) { p.fSpeed = 0; }));
    EXPECT_FALSE(broken([](tagPenPar& p) { p.fPower = 101; }));
    EXPECT_FALSE(broken([](tagPenPar& p) { p.fFreq = std::numeric_limits<float>::infinity(); }));
    EXPECT_FALSE(broken([](tagPenPar& p) { p.nPulseWidth = 0x7fffffff; }));
    EXPECT_FALSE(broken([](tagPenPar& p) { p.nLoop = 0; }));
}
