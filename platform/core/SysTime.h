// Time of day and tick counts with the Win32 interface.
//
// Clock seam for tests: every wall-clock reading here (GetLocalTime,
// GetSystemTime, _time64, kvt::NowUtcMs) goes through one source, so a test
// can put the program at any date (run-log day folders, retention) and move
// time on without waiting:
//   kvt::SetClockForTests([&] { return myNowUtcMs; });          // a clock of your own
//   kvt::SetClockForTests(kvt::LocalTimeToUtcMs(someLocalTime)); // a fixed moment
//   kvt::SetClockOffsetForTests(3 * 86400 * 1000LL);             // "three days later"
//   kvt::SetClockForTests(nullptr); kvt::SetClockOffsetForTests(0);  // the real clock again
// The offset also moves GetTickCount/GetTickCount64, so time-outs measured in
// ticks elapse with it. Local time follows the process time zone (TZ).
#pragma once

#include <cstdint>
#include <functional>

#include "WinTypes.h"

void GetLocalTime(SYSTEMTIME* st);
void GetSystemTime(SYSTEMTIME* st);
// Milliseconds since the system started (monotonic); the DWORD form wraps
// after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// GetTickCount64 as of the kernel's last tick (a few milliseconds behind at
// most, never ahead), at a fraction of the cost: for stamps taken on every
// request, such as idle times and once-a-second log periods.
ULONGLONG GetTickCount64Coarse();
// Seconds since 1970-01-01 UTC.
__int64 _time64(__int64* t);

namespace kvt {
// Now, in milliseconds since 1970-01-01 UTC, through the seam.
int64_t NowUtcMs();

// Replaces the wall clock (nullptr = the system clock).
void SetClockForTests(std::function<int64_t()> nowUtcMs);
// Freezes the wall clock at one moment.
void SetClockForTests(int64_t fixedUtcMs);
// Adds an offset to the wall clock and the tick counts (0 = none).
void SetClockOffsetForTests(int64_t offsetMs);
// Holds the tick counts still where they are (false: they run again), so
// that a test's work takes no time on them however slow the machine; the
// offset still moves them.
void FreezeTicksForTests(bool freeze);

// Conversions between UTC milliseconds and SYSTEMTIME.
void UtcMsToSystemTime(int64_t utcMs, SYSTEMTIME& out);
void UtcMsToLocalTime(int64_t utcMs, SYSTEMTIME& out);
int64_t LocalTimeToUtcMs(const SYSTEMTIME& local);
}  // namespace kvt
