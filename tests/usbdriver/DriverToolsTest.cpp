/*
 * Checks the helper functions of the driver utility: mapping system versions to a list of driver
 * packages, cleaning folder paths, finding and starting programs, and removing a card's device
 * node. Programs are small shell scripts in a FakeSysfs folder that log their own names, so a test
 * can see what ran. Where a function reports by message box, a handler records the box and answers
 * OK. The error code left in GetLastError is checked straight after the failing call.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <filesystem>

#include "CodePage.h"
#include "DriverTools.h"
#include "FakeSysfs.h"
#include "Kernel.h"
#include "MsgBox.h"

namespace {

CString W(const std::string& s)
{
    return CString(kvt::Utf8ToWideStr(s));
}

TEST(DriverToolsTest, VersionCodesAndTheListTheyOffer)
{
    // 4.9 shares code 4 with 5.3, 10.5 counts like 10.0, and 7.0 and 11.0, which fit no other row,
    // give 11.
    struct {
        DWORD major, minor;
        int code;
    } codes[] = {{5, 0, 1}, {5, 1, 2}, {5, 2, 3}, {5, 3, 4},   {4, 9, 4},   {6, 0, 5},  {6, 1, 6},
                 {6, 2, 7}, {6, 3, 8}, {6, 4, 9}, {10, 0, 10}, {10, 5, 10}, {7, 0, 11}, {11, 0, 11}};
    for (const auto& c : codes)
        EXPECT_EQ(OsVersionCode(c.major, c.minor), c.code) << c.major << "." << c.minor;

    // sel is the index to preselect, -1 for an empty list. Codes 10 and 11 give the same six
    // entries.
    struct {
        int code;
        std::vector<const wchar_t*> items;
        int sel;
    } lists[] = {
        {0, {}, -1},
        {2, {L"WinXP"}, 0},
        {5, {L"WinXP", L"Vista"}, 0},
        {6, {L"WinXP", L"Vista", L"Win7"}, 1},
        // A system that reports itself as 6.2 gets Win7 selected.
        {7, {L"WinXP", L"Vista", L"Win7", L"Win8", L"Win81"}, 2},
        {10, {L"WinXP", L"Vista", L"Win7", L"Win8", L"Win81", L"Win10"}, 5},
        {11, {L"WinXP", L"Vista", L"Win7", L"Win8", L"Win81", L"Win10"}, 5},
    };
    for (const auto& l : lists) {
        std::vector<CString> items;
        EXPECT_EQ(GetVersionListItems(l.code, items), l.sel) << l.code;
        ASSERT_EQ(items.size(), l.items.size()) << l.code;
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].str(), l.items[i]);
            // Every offered item has its package below the package folder.
            EXPECT_FALSE(ManualInfSubPath((int)i).IsEmpty());
        }
    }
    EXPECT_EQ(ManualInfSubPath(2).str(), L"Win7/x64/cyusb3.inf");
    EXPECT_EQ(ManualInfSubPath(5).str(), L"Win10/x64/cyusb3.inf");
    // Valid indexes are 0 to 5, for the six entries of the longest list; 6 is one past it and -1
    // is what a list without a selection reports.
    EXPECT_TRUE(ManualInfSubPath(6).IsEmpty());
    EXPECT_TRUE(ManualInfSubPath(-1).IsEmpty());
    // This system's kernel is 4 or later: the newest entry.
    EXPECT_EQ(GetOsVersionCode(), 10);
}

TEST(DriverToolsTest, X64FoldersAreRemovedAsWholeParts)
{
    // Only a part named exactly x64 goes, wherever it stands. A path left with nothing becomes /
    // or . and doubled or closing slashes are dropped too.
    struct {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"/opt/kvt/x64", L"/opt/kvt"},
        {L"/opt/kvt/x64/", L"/opt/kvt"},
        {L"/opt/x64/kvt/x64", L"/opt/kvt"},
        {L"/opt/x64tools/kvt", L"/opt/x64tools/kvt"},
        {L"/opt/kvt_x64/bin", L"/opt/kvt_x64/bin"},
        {L"/x64", L"/"},
        {L"rel/x64/dir", L"rel/dir"},
        {L"x64", L"."},
        {L"/opt//kvt/", L"/opt/kvt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveX64Folders(c.in).str(), c.out) << c.in;
}

TEST(DriverToolsTest, ProgramsAreFoundInOrderWhenExecutable)
{
    FakeSysfs fake;
    const std::string dir = fake.ProgramDir();
    EXPECT_TRUE(FindMainProgram(W(dir)).IsEmpty());
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // Files are added from last choice to first, so each new one must win over those already
    // there: QzlApp.exe, then OrvApp.exe, then KvtApp.
    fake.WriteScript(dir + "/KvtApp");
    EXPECT_EQ(FindMainProgram(W(dir)).str(), kvt::Utf8ToWideStr(dir + "/KvtApp"));
    fake.WriteScript(dir + "/OrvApp.exe");
    EXPECT_EQ(FindMainProgram(W(dir)).str(), kvt::Utf8ToWideStr(dir + "/OrvApp.exe"));
    fake.WriteScript(dir + "/QzlApp.exe");
    EXPECT_EQ(FindMainProgram(W(dir + "/")).str(), kvt::Utf8ToWideStr(dir + "/QzlApp.exe"));
    // One that cannot be run is passed over.
    ::chmod((dir + "/QzlApp.exe").c_str(), 0644);
    EXPECT_EQ(FindMainProgram(W(dir)).str(), kvt::Utf8ToWideStr(dir + "/OrvApp.exe"));
    // Nor is one that others may change.
    ::chmod((dir + "/OrvApp.exe").c_str(), 0777);
    EXPECT_EQ(FindMainProgram(W(dir)).str(), kvt::Utf8ToWideStr(dir + "/KvtApp"));
    ::chmod((dir + "/KvtApp").c_str(), 0775);
    // 0775 lets the group write, which is enough to refuse it. The files exist but none is
    // accepted, hence access denied and not file not found.
    EXPECT_TRUE(FindMainProgram(W(dir)).IsEmpty());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // A folder of the name is not a program.
    std::filesystem::create_directory(dir + "/CypressDriverInstaller.exe");
    EXPECT_TRUE(FindDriverInstaller(W(dir)).IsEmpty());
    // Write sets no execute bit, so this second name is refused until the chmod below.
    FakeSysfs::Write(dir + "/CypressDriverInstaller_1.exe", "#!/bin/sh\n");
    EXPECT_TRUE(FindDriverInstaller(W(dir)).IsEmpty());
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ::chmod((dir + "/CypressDriverInstaller_1.exe").c_str(), 0755);
    EXPECT_EQ(FindDriverInstaller(W(dir)).str(), kvt::Utf8ToWideStr(dir + "/CypressDriverInstaller_1.exe"));
}

TEST(DriverToolsTest, RunProgramWaitsOrReportsTheFailure)
{
    FakeSysfs fake;
    std::vector<kvt::MessageBoxRequest> boxes;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    // No shell reads the name: quotes and spaces stay part of it.
    const std::string script = fake.ProgramDir() + "/it's a \"driver\" installer";
    // The sleep makes the word done appear late: finding it right after the call shows that
    // RunProgram waited for the end.
    fake.WriteScript(script, "sleep 0.2\necho done >> '" + fake.Base() + "/ran'\n");
    EXPECT_TRUE(RunProgram(W(script), true));
    EXPECT_EQ(fake.Ran(), "it's a \"driver\" installer\ndone\n");

    EXPECT_FALSE(RunProgram(W(fake.ProgramDir() + "/missing"), true));
    FakeSysfs::Write(fake.ProgramDir() + "/plain", "x");
    // A failed start is reported even when the caller does not wait. Code 2 is file not found for
    // the missing program, code 5 access denied for this one.
    EXPECT_FALSE(RunProgram(W(fake.ProgramDir() + "/plain"), false));
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"启动失败！code=2");
    EXPECT_EQ(boxes[0].caption, L"INFO");
    EXPECT_EQ(boxes[0].owner, nullptr);
    EXPECT_EQ(boxes[1].text, L"启动失败！code=5");

    // Without waiting the call returns while the program still runs.
    fake.WriteScript(fake.ProgramDir() + "/slow", "sleep 0.3\n");
    EXPECT_TRUE(RunProgram(W(fake.ProgramDir() + "/slow"), false));
    // Collects children until none is left, so the script has ended before fake deletes its
    // folder.
    while (::waitpid(-1, nullptr, 0) > 0) {
    }
    kvt::SetMessageBoxHandler(nullptr);
}

TEST(DriverToolsTest, ProgramFilesFolderMustExist)
{
    FakeSysfs fake;
    fake.SetEnvironment();
    CString folder;
    // SetEnvironment names the pf86 folder, but nothing has made it yet.
    EXPECT_FALSE(GetProgramFilesX86(folder));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    std::filesystem::create_directory(fake.Base() + "/pf86");
    EXPECT_TRUE(GetProgramFilesX86(folder));
    EXPECT_EQ(folder.str(), kvt::Utf8ToWideStr(fake.Base() + "/pf86"));
}

TEST(DriverToolsTest, RemoveCardDeviceReportsEachOutcome)
{
    FakeSysfs fake;
    FakeUsbDevice card;
    fake.AddDevice(card);
    FakeUsbDevice other;
    other.name = "1-2";
    other.product = "1005";
    fake.AddDevice(other);
    const CUsbDeviceTree tree(kvt::Utf8ToWideStr(fake.Root()), CUdevRule(kvt::Utf8ToWideStr(fake.RulesDir())));
    std::vector<std::wstring> texts;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        texts.push_back(r.text + L"|" + r.caption);
        return IDOK;
    });
    // The last argument asks for a message. This call passes false, so five calls leave four
    // texts.
    RemoveCardDevice(nullptr, tree, CARD_HARDWARE_ID, L"1-1", false);
    EXPECT_EQ(FakeSysfs::Read(fake.Root() + "/bus/usb/drivers/usb/unbind"), "1-1");
    // The hardware ID matches in lower case as well. The node can be removed again because the
    // fake keeps its driver link after an unbind.
    RemoveCardDevice(nullptr, tree, L"usb\\vid_04b4&pid_1004&rev_0000", L"1-1", true);
    RemoveCardDevice(nullptr, tree, CARD_HARDWARE_ID, L"1-2", true);  // not the card
    RemoveCardDevice(nullptr, tree, CARD_HARDWARE_ID, L"9-9", true);
    // A driver that refuses the write (here: no file to write to).
    std::filesystem::remove(fake.Root() + "/bus/usb/drivers/usb/unbind");
    // A folder in the file's place cannot be opened for writing even by root, which file
    // permissions would not ensure.
    std::filesystem::create_directory(fake.Root() + "/bus/usb/drivers/usb/unbind");
    RemoveCardDevice(nullptr, tree, CARD_HARDWARE_ID, L"1-1", true);
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"卸载成功！|INFO", L"未找到驱动！|INFO", L"未找到驱动！|INFO",
                                                L"卸载失败！code=5|INFO"}));
    kvt::SetMessageBoxHandler(nullptr);
}

}  // namespace
