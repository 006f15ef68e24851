/*
 * Checks how a toolbar tip is put together: the command's text from the language table, for some
 * commands the key now bound in a ShortCutMgr, then the parenthesised shortcut of the initial tip.
 * The texts come from a small language file loaded once for the suite, and the shortcut registry
 * is static, so the test that fills it empties it before and after.
 */
#include "ToolBarTips.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "CommandIds.h"
#include "CommandTable.h"
#include "Lang.h"
#include "ShortCutMgr.h"

namespace {

namespace fs = std::filesystem;

class ToolBarTipsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running side by side from sharing one file.
        const fs::path file = fs::temp_directory_path() / ("kvt-tips-" + std::to_string(::getpid()) + ".lang");
        std::ofstream(file) << "ID_TOOL_VECTORS_32804=Import vector file\n"
                               "IDC_MOVESHAPE_CENTER_32849=Move to centre\n"
                               "ID_TOOL_PICK_32787=Pick\n";
        ASSERT_EQ(0, CLang::Instance()->LoadLangIni(CString(file.wstring().c_str())));
        // The texts are in memory once loaded, so the file can go at once.
        fs::remove(file);
    }
};

TEST_F(ToolBarTipsTest, TextKeyThenShortcutPart)
{
    // The part from "(" on is kept and the words before it give way to the command's text, so
    // "initial (Ctrl+Q)" becomes "Pick(Ctrl+Q)" without the space.
    struct Case {
        UINT cmd;
        const wchar_t* base;
        const wchar_t* expected;
    } cases[] = {
        {ID_TOOL_PICK, L"initial (Ctrl+Q)", L"Pick(Ctrl+Q)"},
        {ID_TOOL_PICK, L"initial", L"Pick"},
        {ID_TOOL_PICK, L"(Ctrl+Q)", L"Pick"},  // "(" first: no shortcut part
        {ID_SORT_RIGHT_LEFT, L"initial (F4)", L"Other(F4)"},
        {ID_SORT_TOP_BOTTOM, L"", L"Other"},
        {ID_EDIT_PASTE, L"", L"MENU_EDIT_PASTE"},  // a key without text shows the key
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, ToolBarTipText(c.cmd, c.base, nullptr)) << c.cmd << " " << c.base;
}

TEST_F(ToolBarTipsTest, ImportAndCentreNameTheirShortcutKeys)
{
    BaseShortCutMgr::s_mapShortCutFun.clear();
    ShortCutMgr mgr;
    ASSERT_EQ(0, mgr.RegisterFunc(
                     0x5004, [] { return true; }, L"import"));
    ASSERT_EQ(0, mgr.RegisterFunc(
                     0x9028, [] { return true; }, L"centre"));
    ASSERT_EQ(0, mgr.SetShortCut(0x5004, 'B', true, false, false, false));
    ASSERT_EQ(0, mgr.SetShortCut(0x9028, 'C', false, false, false, true));
    EXPECT_STREQ(L"Import vector file Ctrl+B(Ctrl+I)", ToolBarTipText(ID_DRAW_VECTORFILE, L"initial (Ctrl+I)", &mgr));
    EXPECT_STREQ(L"Import vector file Ctrl+B", ToolBarTipText(ID_DRAW_VECTORFILE, L"initial (Ctrl+B)", &mgr));
    EXPECT_STREQ(L"Move to centre C", ToolBarTipText(ID_MOVESHAPE_CENTER, L"initial", &mgr));
    mgr.RemoveShortCut(0x9028);
    // Without a binding the key name is empty, but the space before it stays.
    EXPECT_STREQ(L"Move to centre ", ToolBarTipText(ID_MOVESHAPE_CENTER, L"initial", &mgr));
    BaseShortCutMgr::s_mapShortCutFun.clear();
}

// The 79 buttons of the bars as first laid out, and the Modify and Special
// buttons of the assist bar, each named after its menu item.
TEST_F(ToolBarTipsTest, TableHoldsTheBarsCommands)
{
    const UINT modify[] = {ID_MODI_ARRAY,      ID_MODI_MODIFY,      ID_MODI_OFFSET,        ID_MODI_TRIM,
                           ID_MODI_BREAKCROSS, ID_MODI_AUTOCONNECT, ID_SPECIAL_CHANGE_TEXT};
    int count = 0;
    for (UINT id = 30000; id < 60000; ++id)
        count += ToolBarTipKey(id) != nullptr;
    // The sum is 79 + 7 = 86, so adding or removing a tip in this id range means changing the
    // count here.
    EXPECT_EQ(79 + int(std::size(modify)), count);
    for (UINT id : modify)
        EXPECT_STREQ(FindCommand(id)->pszMenuKey, ToolBarTipKey(id)) << id;
}

}  // namespace
