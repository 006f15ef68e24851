#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "CoreTestFolder.h"
#include "Logger.h"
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
    ASSERT_TRUE(first.Listen([&](const std::wstring& p) {
        received.push_back(p);
        return p.find(L"broken") == std::wstring::npos;
    }));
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

    // A file the first instance could not open: the later start hears so.
    result = -1;
    std::thread third([&] {
        CSingleInstance other(L"Test ident v5.2");
        result = other.Acquire(L"/data/broken.qdx");
    });
    ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return result.load() >= 0; }, 20000));
    third.join();
    EXPECT_EQ(CSingleInstance::kNotOpened, result.load());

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

TEST(SingleInstanceTest, ARefusedRuntimeFolderIsReportedOnStderrAndInTheLog)
{
    TempProgramFolder folder;
    const std::string root = (std::filesystem::temp_directory_path() / "kvtrtXXXXXX").string();
    std::string base = root;
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    const std::string shared = base + "/shared", own = base + "/own";
    mkdir(shared.c_str(), 0700);
    chmod(shared.c_str(), 0755);
    mkdir(own.c_str(), 0700);
    const char* oldKvt = std::getenv("KVT_RUNTIME_DIR");
    const char* oldXdg = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedKvt = oldKvt ? oldKvt : "", savedXdg = oldXdg ? oldXdg : "";
    setenv("KVT_RUNTIME_DIR", shared.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", own.c_str(), 1);

    std::vector<std::string> notes;
    EXPECT_EQ(own, CSingleInstance::RuntimeDir(&notes));
    ASSERT_EQ(1u, notes.size());
    EXPECT_NE(std::string::npos, notes[0].find("KVT_RUNTIME_DIR " + shared + " is ignored: its mode is 0755"));

    testing::internal::CaptureStderr();
    {
        CSingleInstance instance(L"Test ident v5.2");
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, err.find("KVT_RUNTIME_DIR " + shared + " is ignored")) << err;
    const std::string log = coretest::ReadWholeRunLog();
    EXPECT_NE(std::string::npos, log.find("is ignored: its mode is 0755")) << log;

    // A private folder of ours says nothing.
    setenv("KVT_RUNTIME_DIR", own.c_str(), 1);
    notes.clear();
    EXPECT_EQ(own, CSingleInstance::RuntimeDir(&notes));
    EXPECT_TRUE(notes.empty());

    oldKvt ? setenv("KVT_RUNTIME_DIR", savedKvt.c_str(), 1) : unsetenv("KVT_RUNTIME_DIR");
    oldXdg ? setenv("XDG_RUNTIME_DIR", savedXdg.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(base);
}

}  // namespace
