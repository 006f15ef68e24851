/*
 * Checks the Windows-style clock calls against a clock that the tests can freeze at a moment or
 * shift by an offset. Local time, UTC and Unix seconds are compared exactly with a frozen moment,
 * while tick counts and the last test run on the real clock and so allow a margin. Both settings
 * outlive a single call, so the fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "SysTime.h"

namespace {

struct RealClockAfterTest : ::testing::Test {
    ~RealClockAfterTest() override
    {
        kvt::SetClockForTests(nullptr);
        kvt::SetClockOffsetForTests(0);
    }
};

SYSTEMTIME Local(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = mo;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    return st;
}

TEST_F(RealClockAfterTest, SeamSetsLocalTimeAndTime64)
{
    // Starting from local fields keeps the expected date and hour the same in whatever time zone
    // the machine uses.
    const int64_t moment = kvt::LocalTimeToUtcMs(Local(2026, 2, 28, 23, 59, 58));
    kvt::SetClockForTests(moment + 250);
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wYear, 2026);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 28);
    EXPECT_EQ(st.wDayOfWeek, 6) << "a Saturday";
    EXPECT_EQ(st.wHour, 23);
    EXPECT_EQ(st.wSecond, 58);
    EXPECT_EQ(st.wMilliseconds, 250);
    __int64 t = 0;
    EXPECT_EQ(_time64(&t), moment / 1000);
    EXPECT_EQ(t, moment / 1000);

    // 23:59:58.250 plus 3 s gives 00:00:01.250 on 1 March, since 2026 has no 29 February.
    kvt::SetClockOffsetForTests(3000);  // past midnight into March
    GetLocalTime(&st);
    EXPECT_EQ(st.wMonth, 3);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wSecond, 1);
    EXPECT_EQ(_time64(nullptr), moment / 1000 + 3);
}

TEST_F(RealClockAfterTest, SystemTimeIsUtc)
{
    // 3723004 ms is 3600000 + 120000 + 3000 + 4.
    kvt::SetClockForTests(int64_t(86400) * 1000 * 365 + 3723004);  // 1971-01-01 01:02:03.004 UTC
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 1971);
    EXPECT_EQ(st.wMonth, 1);
    EXPECT_EQ(st.wDay, 1);
    EXPECT_EQ(st.wHour, 1);
    EXPECT_EQ(st.wMinute, 2);
    EXPECT_EQ(st.wSecond, 3);
    EXPECT_EQ(st.wMilliseconds, 4);
}

TEST_F(RealClockAfterTest, TickCountsAdvanceAndFollowTheOffset)
{
    ULONGLONG t0 = GetTickCount64();
    EXPECT_LE(static_cast<DWORD>(GetTickCount() - static_cast<DWORD>(t0)), 5000u);
    kvt::SetClockOffsetForTests(60000);
    ULONGLONG t1 = GetTickCount64();
    EXPECT_GE(t1 - t0, 60000u);
    EXPECT_LT(t1 - t0, 70000u);
}

TEST_F(RealClockAfterTest, RealClockIsNow)
{
    __int64 t = _time64(nullptr);
    EXPECT_GT(t, int64_t(1700000000));
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_LT(std::llabs(kvt::LocalTimeToUtcMs(st) - kvt::NowUtcMs()), 5000);
}

}  // namespace
