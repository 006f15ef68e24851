// The values a pen may hold: what a galvo marking card takes. The pen dialog
// and the remote server check against these, so both refuse the same values.
#pragma once

struct tagPenPar;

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
bool Holds(const tagRange& range, double value);

bool IsSpeedValid(double value);
bool IsPowerValid(double value);
bool IsFreqValid(double value);
bool IsPulseWidthValid(double value);
bool IsLoopValid(double value);
// Every value the card takes from pen holds.
bool IsValid(const tagPenPar& pen);

}  // namespace PenParRange
