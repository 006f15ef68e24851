/*
 * Checks the shortcut table against three users of it: a manager that registers each row's
 * function and binds its key, the naming code that turns a key and its modifiers into text, and
 * the gate that decides whether a pressed shortcut may act. A last check covers the key codes
 * translated from Qt, which need names of their own. The rows are looked up by function id, and
 * the manager's registrations live in a static map that outlasts a single test.
 */
#include "FrameShortCuts.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>

#include <set>

#include "KeyState.h"
#include "ShortCutMgr.h"
#include "VirtualKeys.h"

namespace {

TEST(FrameShortCutsTest, FortySixFunctionsEachOnceWithFreeFactoryKeys)
{
    const auto& rows = FrameShortCutTable();
    ASSERT_EQ(46u, rows.size());
    std::set<tagFuncUID> ids;
    for (const auto& row : rows)
        EXPECT_TRUE(ids.insert(row.uid).second) << row.uid;
    const auto& order = FrameDefaultShortCutOrder();
    ASSERT_EQ(46u, order.size());
    // Equal sizes alone would let a repeated id hide a missing one. With 46 entries in the order
    // and 46 distinct ids in the table, equal sets mean that the order names each function exactly
    // once.
    EXPECT_EQ(ids, std::set<tagFuncUID>(order.begin(), order.end()));

    // Every factory key binds in a manager: none is taken twice.
    BaseShortCutMgr::s_mapShortCutFun.clear();
    // The static map is emptied before this manager fills it and again at the end, so
    // registrations do not carry over between tests.
    ShortCutMgr mgr;
    for (const auto& row : rows)
        ASSERT_EQ(0, mgr.RegisterFunc(
                         row.uid, [] { return true; }, row.pszDescKey));
    // Binding starts only after every function is registered, and follows the default order rather
    // than the table's.
    for (tagFuncUID uid : order) {
        const tagFrameShortCut* row = FindFrameShortCut(uid);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(0, mgr.SetShortCut(uid, row->wKey, row->bCtrl, row->bShift, row->bAlt, row->bDisableWhileEdit))
            << row->uid;
    }
    std::vector<tagShortCut> set;
    // The count includes functions whose factory key has an empty name, such as 0x2001 and 0x5005.
    EXPECT_EQ(46, mgr.GetShortCuts(set));
    BaseShortCutMgr::s_mapShortCutFun.clear();
}

TEST(FrameShortCutsTest, FactoryKeysOfTheTable)
{
    struct Case {
        tagFuncUID uid;
        const wchar_t* name;
        bool edit;
    } cases[] = {
        {0x0001, L"F2", false},         {0x0002, L"F1", false},       {0x0006, L"F3", false},
        {0x1FFF, L"Ctrl+Alt+R", false}, {0x2001, L"", false},         {0x5003, L"Ctrl+Alt+S", false},
        {0x5005, L"", false},           {0x8003, L"F9", false},       {0xA150, L"F5", false},
        {0x9002, L"Delete", true},      {0x9024, L"Shift+Up", true},  {0x9028, L"C", true},
        {0x9029, L"Ctrl+Right", true},  {0x9030, L"Ctrl+Left", true}, {0xA100, L"Space", true},
        {0xA106, L"Ctrl+R", false},     {0xA107, L"Ctrl+T", false},   {0x9031, L"Ctrl+D", true},
    };
    for (const Case& c : cases) {
        const tagFrameShortCut* row = FindFrameShortCut(c.uid);
        ASSERT_NE(nullptr, row);
        const WORD mod = BaseShortCutMgr::GetModifierFromKeys(row->bCtrl, row->bShift, row->bAlt);
        EXPECT_STREQ(c.name, BaseShortCutMgr::GetKeyAndModifierName(row->wKey, mod)) << c.uid;
        EXPECT_EQ(c.edit, row->bDisableWhileEdit) << c.uid;
    }
}

TEST(FrameShortCutsTest, GateRefusesWithoutRightAndWhileMarking)
{
    // -1 run, 0 not handled, 1 consumed without acting.
    struct Case {
        tagFuncUID uid;
        bool right;
        int state;
        bool moveWhileMarking;
        // The result depends on the row as well as the state: without the right, 0x9002 is
        // consumed (1), 0xA100 is passed on (0) and 0x1FFF still runs (-1). In state 1 the move
        // flag lets 0x9020 run but not 0x9024, while both run in state 2.
        int expected;
    } cases[] = {
        {0x9002, false, 0, false, 1}, {0x9002, true, 0, false, -1},  {0x9002, true, 2, false, 1},
        {0x9020, true, 1, false, 1},  {0x9020, true, 1, true, -1},   {0x9020, true, 2, false, -1},
        {0x9024, true, 1, true, 1},   {0x9024, true, 2, false, -1},  {0xA100, false, 0, false, 0},
        {0xA100, true, 1, false, -1}, {0xA206, true, 1, false, 1},   {0xA204, true, 1, false, -1},
        {0x0001, false, 0, false, 1}, {0x501F, false, 1, false, -1}, {0x1FFF, false, 0, false, -1},
    };
    for (const Case& c : cases) {
        const tagFrameShortCut* row = FindFrameShortCut(c.uid);
        ASSERT_NE(nullptr, row);
        EXPECT_EQ(c.expected, FrameShortCutGateResult(*row, c.right, c.state, c.moveWhileMarking))
            << std::hex << c.uid << " right " << c.right << " state " << c.state;
    }
}

TEST(FrameShortCutsTest, KeysOfTheWindowLayerHaveNames)
{
    // Every key the window layer hands on has a display name.
    const int qtKeys[] = {Qt::Key_A,    Qt::Key_Z,        Qt::Key_0,      Qt::Key_9,
                          Qt::Key_F1,   Qt::Key_F12,      Qt::Key_Delete, Qt::Key_Space,
                          Qt::Key_Left, Qt::Key_PageDown, Qt::Key_Escape, Qt::Key_Return};
    for (int qtKey : qtKeys) {
        const int vk = kvt::QtKeyToVk(qtKey);
        ASSERT_NE(0, vk) << qtKey;
        EXPECT_STRNE(L"", VirtualKeyName(static_cast<WORD>(vk))) << vk;
    }
    EXPECT_STREQ(L"F12", VirtualKeyName(0x7B));
    EXPECT_STREQ(L"", VirtualKeyName(0xFF));
    // A key without a name falls back to its hexadecimal code here, although VirtualKeyName gives
    // an empty string for it.
    EXPECT_STREQ(L"0xFF", BaseShortCutMgr::GetKeyAndModifierName(0xFF, 0));
}

}  // namespace
