/*
 * Checks the main window's rule functions by calling them directly with plain values, so no window
 * or application object is created. The tests share no state and can run in any order. Only the
 * configuration test touches the disk, through a temporary file it writes, reads back and removes.
 */
#include "MainFrameRules.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CommandIds.h"

namespace {

namespace fs = std::filesystem;

TEST(MainFrameRulesTest, ConfigIniGatesTheDevices)
{
    // The process id in the name keeps test processes running at the same time off each other's
    // file.
    const fs::path ini = fs::temp_directory_path() / ("kvt-config-" + std::to_string(::getpid()) + ".ini");
    struct Case {
        const char* content;  // nullptr: no file
        int expected;
    } cases[] = {
        {nullptr, 1},
        {"[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=1\n", 0},
        {"[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=abc\n", 1},
        {"[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=0\n", 1},
        {"[OnBnClickedCheckCloseMarkMod]\nOnBnClickedCheckCloseMarkMod=-3\n", 0},
        {"[Other]\nOnBnClickedCheckCloseMarkMod=1\n", 1},
    };
    // A missing file, a missing section, non-numeric text and 0 all give 1, while a nonzero number
    // gives 0, even -3.
    for (const Case& c : cases) {
        // Removing the file first gives the nullptr case no file to find, even if an earlier run
        // left one.
        fs::remove(ini);
        if (c.content)
            std::ofstream(ini) << c.content;
        EXPECT_EQ(c.expected, ReadDevicesMayOpen(ini.c_str())) << (c.content ? c.content : "no file");
    }
    fs::remove(ini);
}

TEST(MainFrameRulesTest, DisplayScaleAndStatusPanes)
{
    EXPECT_EQ(1.25f, DpiScaleFor(120, 120));
    EXPECT_EQ(1.5f, DpiScaleFor(144, 144));
    EXPECT_EQ(2.0f, DpiScaleFor(192, 192));
    EXPECT_EQ(1.0f, DpiScaleFor(96, 96));
    // Unequal horizontal and vertical values fall back to 1.0 rather than picking either axis.
    EXPECT_EQ(1.0f, DpiScaleFor(144, 120));
    EXPECT_EQ((std::array<int, 6>{453, 270, 405, 189, 54, 54}), StatusPaneWidths(DpiScaleFor(144, 144)));
    // Fractions are cut off, not rounded: 453 at 1.5 means 302 unscaled, and 302 * 1.25 = 377.5
    // gives 377.
    EXPECT_EQ((std::array<int, 6>{377, 225, 337, 157, 45, 45}), StatusPaneWidths(1.25f));
}

TEST(MainFrameRulesTest, PromptsOnlyForTheTable)
{
    EXPECT_STREQ(L"IDS_READY", FramePromptKey(AFX_IDS_IDLEMESSAGE));
    EXPECT_STREQ(L"ID_FILL_SHAPE_32796", FramePromptKey(ID_MODI_HATCH));
    EXPECT_EQ(nullptr, FramePromptKey(ID_TOOL_PICK));
    EXPECT_EQ(nullptr, FramePromptKey(ID_FILE_CLEAN_RECENT));
    EXPECT_STREQ(L"\u6e05\u9664\u6700\u8fd1\u6587\u4ef6", FramePromptFixedText(ID_FILE_CLEAN_RECENT));
    EXPECT_EQ(nullptr, FramePromptFixedText(AFX_IDS_IDLEMESSAGE));
}

TEST(MainFrameRulesTest, TabCyclesThroughTheDocuments)
{
    // Stepping past either end wraps around, and true steps backwards; with no documents the
    // answer is -1.
    EXPECT_EQ(0, NextDocumentTab(2, 3, false));
    EXPECT_EQ(2, NextDocumentTab(0, 3, true));
    EXPECT_EQ(1, NextDocumentTab(0, 3, false));
    EXPECT_EQ(0, NextDocumentTab(1, 3, true));
    EXPECT_EQ(-1, NextDocumentTab(0, 0, false));
}

TEST(MainFrameRulesTest, HandedOverPathHasNoTerminator)
{
    std::u16string units = u"/tmp/a b/\u4e2d.qdx";
    // cbData counts bytes, two per UTF-16 unit, so these 14 units give 28 with no terminator
    // included.
    COPYDATASTRUCT data{0, static_cast<DWORD>(units.size() * 2), units.data()};
    EXPECT_STREQ(L"/tmp/a b/\u4e2d.qdx", PathFromCopyData(&data));
    data.cbData = 7;  // an odd count drops the half unit
    EXPECT_STREQ(L"/tm", PathFromCopyData(&data));
    data.cbData = 0;
    EXPECT_STREQ(L"", PathFromCopyData(&data));
    EXPECT_STREQ(L"", PathFromCopyData(nullptr));
}

}  // namespace
