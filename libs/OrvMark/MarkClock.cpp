/*
 * Gives a time in milliseconds that either follows the steady clock times a scale or stands still
 * until Advance moves it. One mutex guards the shared state, and a switch of mode carries the
 * current time over.
 */
#include "MarkClock.h"

#include <chrono>
#include <mutex>

namespace {
std::mutex g_clockMutex;
bool g_bManual = false;
double g_dScale = 1.0;
double g_dManualMs = 0.0;
// Real-time base: simulated ms at the moment the scale last changed.
double g_dBaseSimMs = 0.0;
std::chrono::steady_clock::time_point g_baseReal = std::chrono::steady_clock::now();

double RealSinceBaseMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_baseReal).count();
}
}  // namespace

double CMarkClock::NowMs()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_bManual)
        return g_dManualMs;
    return g_dBaseSimMs + RealSinceBaseMs() * g_dScale;
}

void CMarkClock::SetRealTime(double scale)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    // With base 1000, scale 2 and 500 real ms gone by, now is 2000. It becomes the new base, so a
    // new scale counts from here on and does not stretch time already past.
    double now = g_bManual ? g_dManualMs : g_dBaseSimMs + RealSinceBaseMs() * g_dScale;
    g_bManual = false;
    g_dScale = scale > 0.0 ? scale : 1.0;
    g_dBaseSimMs = now;
    g_baseReal = std::chrono::steady_clock::now();
}

void CMarkClock::SetManual()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (!g_bManual)
        g_dManualMs = g_dBaseSimMs + RealSinceBaseMs() * g_dScale;
    g_bManual = true;
}

bool CMarkClock::IsManual()
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    return g_bManual;
}

void CMarkClock::Advance(double ms)
{
    std::lock_guard<std::mutex> lock(g_clockMutex);
    if (g_bManual && ms > 0.0)
        g_dManualMs += ms;
}
