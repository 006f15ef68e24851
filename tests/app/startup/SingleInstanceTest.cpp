#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SingleInstance.h"
#include "TempProgramFolder.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

TEST(SingleInstanceTest, ASecondStartHandsItsFileToTheFirstAsUtf16)
{
    kvt::EnsureApplication();
    TempProgramFolder folder;
    CSingleInstance first(L"Test ident v5.2");
    ASSERT_EQ(CSingleInstance::kFirst, first.Acquire(L""));

    // Before the first instance listens (no window yet) a second start is refused.
    CSingleInstance early(L"Test ident v5.2");
    EXPECT_EQ(CSingleInstance::kRunning, early.Acquire(L"/x.qdx"));

    std::vector<std::wstring> received;
    ASSERT_TRUE(first.Listen([&](const std::wstring& p) { received.push_back(p); }));
    const std::wstring path = L"/data/图纸/a𝄞.qdx";  // a character outside the BMP, too
    std::atomic<int> result{-1};
    std::thread second([&] {
        CSingleInstance other(L"Test ident v5.2");
        result = other.Acquire(path);
    });
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return result.load() >= 0; }, 20000));
    second.join();
    EXPECT_EQ(CSingleInstance::kHandedOver, result.load());
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ(path, received[0]);

    // The lock goes with its holder: then a new start is the first again.
    first.Release();
    CSingleInstance next(L"Test ident v5.2");
    EXPECT_EQ(CSingleInstance::kFirst, next.Acquire(L""));
}

TEST(SingleInstanceTest, HandOverMessageCountsUtf16CodeUnitsWithoutTerminator)
{
    const std::string msg = CSingleInstance::EncodePath(L"a𝄞");
    ASSERT_EQ(4u + 6u, msg.size());
    EXPECT_EQ(6, (unsigned char)msg[0]);
    EXPECT_EQ('a', msg[4]);
    EXPECT_EQ(0, msg[5]);
}

}  // namespace
