/*
 * Supplies wall-clock time, tick counts and calendar conversion behind Windows-style functions.
 * Wall-clock readers go through NowUtcMs and tick readers through TickOf, and both add the same
 * test offset from one shared state. Calendar fields are then worked out from UTC milliseconds
 * since 1970.
 */
#include "SysTime.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>

namespace {

// lock guards source only; the two numbers are atomic, so reading ticks takes no lock.
struct ClockSeam {
    std::mutex lock;
    std::function<int64_t()> source;
    std::atomic<int64_t> offsetMs{0};
    std::atomic<int64_t> frozenTickMs{-1};  // -1: the ticks run
};

ClockSeam& Seam()
{
    static ClockSeam* seam = new ClockSeam;  // read by threads that may outlive main
    return *seam;
}

// Rounds towards minus infinity where C++ division rounds towards zero: -1500 by 1000 gives -2,
// not -1.
int64_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

void FromTm(const std::tm& tm, int ms, SYSTEMTIME& out)
{
    out.wYear = static_cast<WORD>(tm.tm_year + 1900);
    out.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out.wDay = static_cast<WORD>(tm.tm_mday);
    out.wHour = static_cast<WORD>(tm.tm_hour);
    out.wMinute = static_cast<WORD>(tm.tm_min);
    out.wSecond = static_cast<WORD>(tm.tm_sec);
    out.wMilliseconds = static_cast<WORD>(ms);
}

void Convert(int64_t utcMs, SYSTEMTIME& out, bool local)
{
    // Flooring keeps ms within 0 to 999 before 1970 too: for -1, secs is -1 and ms is 999.
    time_t secs = static_cast<time_t>(FloorDiv(utcMs, 1000));
    int ms = static_cast<int>(utcMs - static_cast<int64_t>(secs) * 1000);
    std::tm tm{};
    if (local)
        localtime_r(&secs, &tm);
    else
        gmtime_r(&secs, &tm);
    FromTm(tm, ms, out);
}

}  // namespace

namespace kvt {

int64_t NowUtcMs()
{
    ClockSeam& seam = Seam();
    std::function<int64_t()> source;
    {
        std::lock_guard<std::mutex> guard(seam.lock);
        // Copied under the lock but called outside it, so a source may itself call
        // SetClockForTests without a deadlock.
        source = seam.source;
    }
    int64_t now =
        source
            ? source()
            : std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                  .count();
    return now + seam.offsetMs.load();
}

void SetClockForTests(std::function<int64_t()> nowUtcMs)
{
    std::lock_guard<std::mutex> guard(Seam().lock);
    // An empty function brings back the system clock.
    Seam().source = std::move(nowUtcMs);
}

void SetClockForTests(int64_t fixedUtcMs)
{
    SetClockForTests([fixedUtcMs] { return fixedUtcMs; });
}

void SetClockOffsetForTests(int64_t offsetMs)
{
    Seam().offsetMs.store(offsetMs);
}

void FreezeTicksForTests(bool freeze)
{
    int64_t at = -1;
    if (freeze) {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        // Stored without the offset, which TickOf adds on reading, so frozen ticks can still be
        // moved by the offset.
        at = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    Seam().frozenTickMs.store(at);
}

void UtcMsToSystemTime(int64_t utcMs, SYSTEMTIME& out)
{
    Convert(utcMs, out, false);
}

void UtcMsToLocalTime(int64_t utcMs, SYSTEMTIME& out)
{
    Convert(utcMs, out, true);
}

int64_t LocalTimeToUtcMs(const SYSTEMTIME& local)
{
    std::tm tm{};
    tm.tm_year = local.wYear - 1900;
    tm.tm_mon = local.wMonth - 1;
    tm.tm_mday = local.wDay;
    tm.tm_hour = local.wHour;
    tm.tm_min = local.wMinute;
    tm.tm_sec = local.wSecond;
    // Lets mktime decide whether daylight saving time applies on that date.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm)) * 1000 + local.wMilliseconds;
}

}  // namespace kvt

void GetLocalTime(SYSTEMTIME* st)
{
    if (st)
        kvt::UtcMsToLocalTime(kvt::NowUtcMs(), *st);
}

void GetSystemTime(SYSTEMTIME* st)
{
    if (st)
        kvt::UtcMsToSystemTime(kvt::NowUtcMs(), *st);
}

namespace {
ULONGLONG TickOf(clockid_t clock)
{
    const ClockSeam& seam = Seam();
    int64_t ms = seam.frozenTickMs.load(std::memory_order_relaxed);
    if (ms < 0) {
        timespec ts{};
        clock_gettime(clock, &ts);
        ms = static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    ms += seam.offsetMs.load();
    // A negative offset larger than the tick count would wrap to a huge unsigned value, so it
    // stops at 0.
    return static_cast<ULONGLONG>(ms < 0 ? 0 : ms);
}
}  // namespace

ULONGLONG GetTickCount64()
{
    return TickOf(CLOCK_MONOTONIC);
}

// Cheaper to read but updated in larger steps, so it can lag behind GetTickCount64; don't subtract
// one from the other.
ULONGLONG GetTickCount64Coarse()
{
    return TickOf(CLOCK_MONOTONIC_COARSE);
}

DWORD GetTickCount()
{
    // Keeps the low 32 bits, which wrap after about 49.7 days; measure intervals by unsigned
    // subtraction.
    return static_cast<DWORD>(GetTickCount64());
}

__int64 _time64(__int64* t)
{
    __int64 secs = FloorDiv(kvt::NowUtcMs(), 1000);
    if (t)
        *t = secs;
    return secs;
}
