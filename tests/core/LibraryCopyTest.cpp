/*
 * Asks a shared library that holds its own copy of the core where its program folder is and which
 * logger it uses, and compares the answers with the program's own. The second test logs through
 * the library in a child process that is killed, then reads the day's file from the parent.
 */
#include <gtest/gtest.h>

#include "CodePage.h"
#include "CoreTestFolder.h"
#include "Files.h"
#include "Logger.h"
#include "ModuleFolder.h"

extern "C" void ProbeCoreProgramFolder(wchar_t* buffer, int size);
extern "C" const void* ProbeLoggerInstance();
extern "C" void ProbeLogInFolder(const wchar_t* folder, const wchar_t* text);

namespace {

TEST(LibraryCopyTest, TheLibraryCopyUsesTheFolderOfItsOwnFile)
{
    wchar_t folder[1024] = {};
    ProbeCoreProgramFolder(folder, 1024);
    const std::wstring library = kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&ProbeCoreProgramFolder));
    ASSERT_FALSE(library.empty());
    // The slash is kept: /a/b/lib.so must give /a/b/.
    EXPECT_EQ(std::wstring(folder), library.substr(0, library.rfind(L'/') + 1));
    EXPECT_EQ(CoreProgramFolder().str(), kvt::ProgramFolder());
    EXPECT_NE(CoreProgramFolder().str(), std::wstring(folder)) << "the probe library lies in a folder of its own";

    // Separate copies: the program's test seam and run log are not the library's.
    SetCoreProgramFolderForTests(L"/nonexistent/program");
    ProbeCoreProgramFolder(folder, 1024);
    EXPECT_EQ(std::wstring(folder), library.substr(0, library.rfind(L'/') + 1));
    SetCoreProgramFolderForTests(L"");
    EXPECT_NE(ProbeLoggerInstance(), static_cast<const void*>(CLogger::Instance()));
}

// The network-card library's run log, too, has its line in the file when it
// returns.
TEST(LibraryCopyTest, TheLibraryCopysLineIsInTheFileWhenTheProcessIsKilled)
{
    kvttest::TestProgramFolder folder("kvtcopy");
    const std::wstring path = folder.Path().str();
    ASSERT_TRUE(coretest::RunInChildThenKill([&path] { ProbeLogInFolder(path.c_str(), L"card 10.0.0.7 is online"); }));
    std::string all;
    std::error_code ec;
    // The clock is not set here, so the day folder's name is not known and each one is read. With
    // the error code a missing Log gives no entries instead of throwing.
    for (const auto& day : std::filesystem::directory_iterator(folder.At("Log"), ec))
        all += coretest::ReadBytes((day.path() / "run.log").string());
    EXPECT_NE(all.find("]card 10.0.0.7 is online\r\n"), std::string::npos) << all;
}

}  // namespace
