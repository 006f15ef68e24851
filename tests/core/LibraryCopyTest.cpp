#include <gtest/gtest.h>

#include "CodePage.h"
#include "Files.h"
#include "Logger.h"
#include "ModuleFolder.h"

extern "C" void ProbeCoreProgramFolder(wchar_t* buffer, int size);
extern "C" const void* ProbeLoggerInstance();

namespace {

TEST(LibraryCopyTest, TheLibraryCopyUsesTheFolderOfItsOwnFile)
{
    wchar_t folder[1024] = {};
    ProbeCoreProgramFolder(folder, 1024);
    const std::wstring library = kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&ProbeCoreProgramFolder));
    ASSERT_FALSE(library.empty());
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

}  // namespace
