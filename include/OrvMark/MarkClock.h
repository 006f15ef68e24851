// The clock simulated cards run their jobs on. Real time (optionally sped
// up) by default; tests switch it to manual and advance it themselves.
#pragma once

#include <cstdint>

class CMarkClock {
public:
    // Milliseconds on the simulation's time line.
    static double NowMs();
    // Real time multiplied by scale (> 0); leaves manual mode.
    static void SetRealTime(double scale = 1.0);
    // Time stands still until Advance is called.
    static void SetManual();
    static bool IsManual();
    static void Advance(double ms);
};
