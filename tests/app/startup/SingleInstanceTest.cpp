#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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

// A private runtime folder inside `root` whose hand-over socket's path is
// `length` bytes long (0: `root` itself), named in KVT_RUNTIME_DIR.
std::string RuntimeFolderFor(const std::string& root, size_t length)
{
    std::string dir = root;
    mkdir(dir.c_str(), 0700);
    const size_t name = std::string("/Test_ident_v5.2.sock").size();
    while (length && dir.size() + name < length) {
        size_t step = std::min<size_t>(60, length - name - dir.size());
        if (length - name - dir.size() - step == 1)
            --step;  // a folder of one byte more would be a lone slash
        dir += "/" + std::string(step - 1, 'r');
        mkdir(dir.c_str(), 0700);
    }
    setenv("KVT_RUNTIME_DIR", dir.c_str(), 1);
    return dir;
}

// Socket addresses hold 107 bytes of path: the hand-over works at any length
// of the runtime folder, and only its user may reach the socket.
TEST(SingleInstanceTest, HandOverWorksWhateverTheRuntimeFolderLength)
{
    kvt::EnsureApplication();
    TempProgramFolder folder;
    for (const size_t length : {size_t(0), size_t(107), size_t(108), size_t(150), size_t(400)}) {
        SCOPED_TRACE(length);
        RuntimeFolderFor(folder.DirPath().toStdString() + "/r" + std::to_string(length), length);
        CSingleInstance first(L"Test ident v5.2");
        ASSERT_EQ(CSingleInstance::kFirst, first.Acquire(L""));
        if (length) {
            ASSERT_EQ(length, first.GetSocketPath().size());
        }
        ASSERT_TRUE(first.Listen([](const std::wstring& p) { return p == L"/d/a.qdx"; })) << first.GetCause();
        struct stat st {};
        ASSERT_EQ(0, stat(first.GetSocketPath().c_str(), &st));
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(0600u, st.st_mode & 0777);

        std::atomic<int> result{-1};
        std::thread second([&] { result = CSingleInstance(L"Test ident v5.2").Acquire(L"/d/a.qdx"); });
        ASSERT_EQ(WAIT_OBJECT_0, kvt::WaitWhilePumping([&] { return result.load() >= 0; }, 20000));
        second.join();
        EXPECT_EQ(CSingleInstance::kHandedOver, result.load());

        first.Release();
        EXPECT_NE(0, stat(first.GetSocketPath().c_str(), &st)) << "the socket file stays behind";
    }
    unsetenv("KVT_RUNTIME_DIR");
}

// A holder that cannot listen says why; a later start hears that it cannot
// hand over, and why, instead of only that a program runs.
TEST(SingleInstanceTest, AHolderThatCannotListenTellsLaterStartsWhy)
{
    kvt::EnsureApplication();
    TempProgramFolder folder;
    CSingleInstance first(L"Test ident v5.2");
    ASSERT_EQ(CSingleInstance::kFirst, first.Acquire(L""));
    // Something that is not a socket stands where the socket goes.
    ASSERT_EQ(0, mkdir(first.GetSocketPath().c_str(), 0700));
    EXPECT_FALSE(first.Listen({}));
    EXPECT_NE(std::string::npos, first.GetCause().find(first.GetSocketPath())) << first.GetCause();

    CSingleInstance later(L"Test ident v5.2");
    EXPECT_EQ(CSingleInstance::kNoHandOver, later.Acquire(L"/d/a.qdx"));
    EXPECT_EQ(first.GetCause(), later.GetCause());

    // The next holder's note is its own: none while it starts.
    first.Release();
    rmdir(first.GetSocketPath().c_str());
    CSingleInstance next(L"Test ident v5.2");
    ASSERT_EQ(CSingleInstance::kFirst, next.Acquire(L""));
    CSingleInstance early(L"Test ident v5.2");
    EXPECT_EQ(CSingleInstance::kRunning, early.Acquire(L"/d/a.qdx"));
    EXPECT_EQ("", early.GetCause());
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
