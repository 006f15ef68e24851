// The USB watcher without cards: it starts where the system gives hot-plug
// events, reports nothing, and stops at once, also when never started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "UsbHotplugWatch.h"

namespace {

TEST(UsbHotplugWatch, StartsAndStopsAtOnceAndReportsNothingWithoutCards)
{
    std::atomic<int> reports{0};
    {
        CUsbHotplugWatch never([&](const CString&, bool) { ++reports; });
        never.Stop();  // never started
        EXPECT_FALSE(never.IsRunning());
    }
    for (int round = 0; round < 3; ++round) {
        CUsbHotplugWatch watch([&](const CString&, bool) { ++reports; });
        if (!watch.Start())
            GTEST_SKIP() << "no USB hot-plug events here";
        EXPECT_TRUE(watch.IsRunning());
        EXPECT_TRUE(watch.Start()) << "a second start keeps the running watcher";
        const auto begin = std::chrono::steady_clock::now();
        watch.Stop();
        EXPECT_FALSE(watch.IsRunning());
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(2));
    }
    EXPECT_EQ(reports.load(), 0);
}

}  // namespace
