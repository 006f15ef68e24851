/*
 * Drives ShortCutMgr through binding, dispatch, saving, loading and snapshots, with registered
 * lambdas that record which function ids ran. The function registry is static and shared by the
 * managers, so the fixture empties it before each test, and a test registers an id before it binds
 * a key to it. The bindings, in contrast, belong to one manager, which is why the file tests load
 * into a second one. File contents are set up either by Save or through the shared ini object of
 * CBaseMarkMgr, and DiskInt checks them with a reader of its own.
 */
#include "ShortCutMgr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "BaseMarkMgr.h"
#include "Files.h"
#include "IniFile.h"
#include "TestProgramFolder.h"

namespace {

namespace fs = std::filesystem;

// These are Windows virtual-key codes. Letter keys have the code of their capital letter, so tests
// below pass 'R' directly, and 0x26 is the Up arrow.
const WORD kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kDelete = 0x2E;

class ShortCutMgrTest : public ::testing::Test {
protected:
    // Functions left by an earlier test would hold a pointer to that test's destroyed fixture, so
    // they must be gone before a key can reach them.
    void SetUp() override { BaseShortCutMgr::s_mapShortCutFun.clear(); }
    void TearDown() override
    {
        // One test makes the file read-only. The error_code overload keeps tests that never wrote
        // the file from throwing here.
        std::error_code ec;
        fs::permissions(m_folder.Dir() / "config" / "KvtCAD.cfg", fs::perms::owner_all, ec);
    }
    // Registers a function that counts its calls and answers result.
    void Register(ShortCutMgr& mgr, tagFuncUID uid, bool result = true, const wchar_t* desc = L"desc")
    {
        // A failed ASSERT leaves only this helper, not the calling test. The stored lambda keeps
        // this, so the function may run only while the fixture lives.
        ASSERT_EQ(0, mgr.RegisterFunc(
                         uid,
                         [this, uid, result] {
                             m_calls.push_back(uid);
                             return result;
                         },
                         desc));
    }
    CString ConfigPath() const { return CString((m_folder.Dir() / "config" / "KvtCAD.cfg").wstring().c_str()); }
    // A fresh reader of the file as it is on disk.
    int DiskInt(const wchar_t* section, const wchar_t* key)
    {
        // Parsing anew each time takes the value from the disk and not from an ini object already
        // in memory. The answer -99 marks a missing entry, as no test expects it as a value.
        CIniFile file;
        file.SetPath(ConfigPath());
        file.Parse();
        return file.GetInt(section, key, -99);
    }

    kvttest::TestProgramFolder m_folder{"kvt-shortcut-"};
    // Ids in the order their functions ran. A key press that is refused adds nothing, which tells
    // it from a function that ran and answered false.
    std::vector<tagFuncUID> m_calls;
};

TEST_F(ShortCutMgrTest, RegistrationAndBindingCodes)
{
    ShortCutMgr mgr;
    EXPECT_EQ(SC_ERR_ZERO_ID, mgr.RegisterFunc(
                                  0, [] { return true; }, L"x"));
    EXPECT_EQ(SC_ERR_EMPTY_FUNC, mgr.RegisterFunc(5, std::function<bool()>(), L"x"));
    Register(mgr, 1);
    Register(mgr, 2);
    EXPECT_EQ(0, mgr.SetShortCut(1, kF2, false, false, false, false));
    // A duplicate is the same key with the same modifiers: plain F2 is taken by id 1, while
    // Ctrl+F2 on the next line is still free.
    EXPECT_EQ(SC_ERR_DUPLICATE_KEY, mgr.SetShortCut(2, kF2, false, false, false, false));
    EXPECT_EQ(0, mgr.SetShortCut(2, kF2, true, false, false, false));  // another modifier is free
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, mgr.SetShortCut(9, kF3, false, false, false, false));
    EXPECT_EQ(SC_ERR_ZERO_ID, mgr.SetShortCut(0, kF3, false, false, false, false));
    // No key is never a duplicate.
    EXPECT_EQ(0, mgr.SetShortCut(1, 0, false, false, false, false));
    EXPECT_EQ(0, mgr.SetShortCut(2, 0, false, false, false, false));

    // The registry is shared by every manager.
    ShortCutMgr other;
    EXPECT_EQ(0, other.SetShortCut(1, kF1, false, false, false, false));
}

TEST_F(ShortCutMgrTest, DispatchTakesFirstEnabledMatchInIdOrder)
{
    ShortCutMgr mgr;
    Register(mgr, 10);
    Register(mgr, 20, false);
    Register(mgr, 30);
    // Two bindings on one key, as a loaded file may have them.
    std::vector<tagShortCut> set(3);
    for (int i = 0; i < 3; ++i) {
        set[i].uid = (i + 1) * 10;
        set[i].key.uid = set[i].uid;
        set[i].key.wKey = kDelete;
        set[i].func = BaseShortCutMgr::s_mapShortCutFun[set[i].uid];
    }
    // Id 10 is now barred while editing, 20 keeps plain Delete, and 30 loses its key, so only 10
    // and 20 compete.
    set[0].key.bDisableWhileEdit = 1;
    set[2].key.wKey = 0;
    // Success here is the number of bindings taken, not the code 0.
    ASSERT_EQ(3, mgr.SetShortCuts(set));

    EXPECT_TRUE(mgr.ProcessKey(kDelete, false, false, false, false));
    EXPECT_EQ(std::vector<tagFuncUID>({10}), m_calls);
    // In an edit box the first is skipped and the next one answers (false).
    EXPECT_FALSE(mgr.ProcessKey(kDelete, false, false, false, true));
    EXPECT_EQ(std::vector<tagFuncUID>({10, 20}), m_calls);
    // Wrong modifier, key 0, disabled binding, dispatch off: nothing runs.
    EXPECT_FALSE(mgr.ProcessKey(kDelete, true, false, false, false));
    EXPECT_FALSE(mgr.ProcessKey(0, false, false, false, false));
    mgr.EnableShortCut(10, false);
    mgr.EnableShortCut(20, false);
    EXPECT_FALSE(mgr.ProcessKey(kDelete, false, false, false, false));
    mgr.EnableShortCut(10, true);
    // This switch works apart from the flags of single bindings: after it is on again, 10 runs and
    // 20 is still disabled.
    mgr.EnableShortCuts(false);
    EXPECT_FALSE(mgr.ProcessKey(kDelete, false, false, false, false));
    mgr.EnableShortCuts(true);
    EXPECT_TRUE(mgr.ProcessKey(kDelete, false, false, false, false));
    EXPECT_EQ(std::vector<tagFuncUID>({10, 20, 10}), m_calls);
    // A removed binding no longer runs, but its key record stays.
    mgr.RemoveShortCut(10);
    // Id 20 is also on Delete but was disabled above. Were it enabled, this press would run it and
    // lengthen m_calls.
    mgr.ProcessKey(kDelete, false, false, false, false);
    EXPECT_EQ(std::vector<tagFuncUID>({10, 20, 10}), m_calls);
    std::vector<tagShortCut> all;
    ASSERT_EQ(3, mgr.GetAllFuncs(all));
    EXPECT_EQ(kDelete, all[0].key.wKey);
}

TEST_F(ShortCutMgrTest, OnlyF1AndF2ReachAManagerThatIsRunningAShortcut)
{
    ShortCutMgr mgr;
    std::vector<std::pair<WORD, bool>> nested;
    Register(mgr, 1);  // F1
    Register(mgr, 2);  // F2
    Register(mgr, 3);  // Delete
    // The lambda holds mgr and nested by reference, which is sound because it is called only
    // inside this test.
    ASSERT_EQ(0, mgr.RegisterFunc(
                     4,
                     [&] {
                         // Keys pressed while this function's dialog runs.
                         for (WORD key : {kF1, kF2, kDelete})
                             nested.emplace_back(key, mgr.ProcessKey(key, false, false, false, false));
                         return true;
                     },
                     L"modal"));
    ASSERT_EQ(0, mgr.SetShortCut(1, kF1, false, false, false, false));
    ASSERT_EQ(0, mgr.SetShortCut(2, kF2, false, false, false, false));
    ASSERT_EQ(0, mgr.SetShortCut(3, kDelete, false, false, false, false));
    ASSERT_EQ(0, mgr.SetShortCut(4, kF3, false, false, false, false));

    EXPECT_TRUE(mgr.ProcessKey(kF3, false, false, false, false));
    // Delete is bound to id 3, yet it is refused while F3's function runs. The two ids in m_calls
    // confirm that function 3 did not run.
    EXPECT_EQ((std::vector<std::pair<WORD, bool>>{{kF1, true}, {kF2, true}, {kDelete, false}}), nested);
    EXPECT_EQ(std::vector<tagFuncUID>({1, 2}), m_calls);

    // The key that started the running shortcut is not run again inside it.
    m_calls.clear();
    // Registering id 2 again succeeds and replaces its function; the binding is then set again as
    // well.
    ASSERT_EQ(0, mgr.RegisterFunc(
                     2,
                     [&] {
                         m_calls.push_back(2);
                         return mgr.ProcessKey(kF2, false, false, false, false);
                     },
                     L"again"));
    ASSERT_EQ(0, mgr.SetShortCut(2, kF2, false, false, false, false));
    // The earlier function 2 returned true, so false shows that the new one ran and that its inner
    // F2 press was refused, although F2 may otherwise pass.
    EXPECT_FALSE(mgr.ProcessKey(kF2, false, false, false, false));
    EXPECT_EQ(std::vector<tagFuncUID>({2}), m_calls);
}

TEST_F(ShortCutMgrTest, SaveAndLoadRoundTripOnARealFile)
{
    {
        ShortCutMgr mgr;
        Register(mgr, 0x9020, true, L"registered");
        Register(mgr, 0x0001);
        ASSERT_EQ(0, mgr.SetShortCut(0x9020, 0x26, true, true, false, true));
        ASSERT_EQ(0, mgr.SetShortCut(0x0001, kF2, false, false, false, false));
        // Saved with a backslash and loaded below with a slash: both spellings must reach the file
        // that DiskInt reads.
        ASSERT_EQ(0, mgr.Save(L"config\\KvtCAD.cfg", false));
    }
    EXPECT_EQ(2, DiskInt(L"ShortCut", L"Count"));
    // Entries are written in id order, not in the order of binding: 0x0001 was bound second but
    // comes first.
    EXPECT_EQ(1, DiskInt(L"ShortCut", L"0"));
    EXPECT_EQ(0x9020, DiskInt(L"ShortCut", L"1"));
    // A binding's section is named by its id in decimal: 0x9020 is 9 * 4096 + 32 = 36896.
    EXPECT_EQ(0x26, DiskInt(L"36896", L"key"));
    EXPECT_EQ(SC_MOD_CTRL | SC_MOD_SHIFT, DiskInt(L"36896", L"modifier"));
    EXPECT_EQ(1, DiskInt(L"36896", L"disablewhileedit"));

    // The description on the file wins over the registered text.
    CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg").SetString(L"36896", L"description", CString(L'd', 400));
    ShortCutMgr loaded;
    ASSERT_EQ(0, loaded.Load(L"config/KvtCAD.cfg", false, false));
    std::vector<tagShortCut> set;
    ASSERT_EQ(2, loaded.GetShortCuts(set));
    EXPECT_EQ(0x9020u, set[1].uid);
    EXPECT_EQ(SC_MOD_CTRL | SC_MOD_SHIFT, set[1].key.wModifier);
    EXPECT_EQ(255u, std::wcslen(set[1].func.szDescription));  // cut to the record's size
    // This manager registered nothing itself. Load joined the key from the file to the function in
    // the shared registry.
    EXPECT_TRUE(loaded.ProcessKey(0x26, true, true, false, false));
    EXPECT_EQ(std::vector<tagFuncUID>({0x9020}), m_calls);
    std::vector<tagShortCut> all;
    loaded.GetAllFuncs(all);
    // The text from the file goes into the binding only; the registry keeps its own. Index 1 is
    // 0x9020, since 0x0001 sorts before it.
    EXPECT_STREQ(L"registered", all[1].func.szDescription);
}

TEST_F(ShortCutMgrTest, LoadKeepsTheBindingsWhenTheFileHasNoUsableSet)
{
    ShortCutMgr mgr;
    Register(mgr, 1);
    Register(mgr, 2);
    ASSERT_EQ(0, mgr.SetShortCut(1, kF2, false, false, false, false));
    // Changes made through this object must be seen by the next Load, with no save call between
    // them.
    CIniFile* file = &CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");

    // No section at all.
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, mgr.Load(L"config/KvtCAD.cfg", false, false));
    // A negative count, even when unknown ids are skipped.
    file->SetInt(L"ShortCut", L"Count", -5);
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, mgr.Load(L"config/KvtCAD.cfg", false, true));
    // Count 0 loads nothing and keeps the set.
    file->SetInt(L"ShortCut", L"Count", 0);
    EXPECT_EQ(0, mgr.Load(L"config/KvtCAD.cfg", false, false));
    // One unknown entry among known ones.
    file->SetInt(L"ShortCut", L"Count", 3);
    // Only entry 0 is usable: id 2 is registered, 777 is not, and "junk" is no id.
    file->SetString(L"ShortCut", L"0", L"2");
    file->SetString(L"ShortCut", L"1", L"777");
    file->SetString(L"ShortCut", L"2", L"junk");
    file->SetInt(L"2", L"key", kF3);
    // The good entry 0 comes before the unknown one, so a Load that changed the set while reading
    // would have lost id 1. The checks below show that a failed Load leaves the old set whole.
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, mgr.Load(L"config/KvtCAD.cfg", false, false));
    std::vector<tagShortCut> set;
    ASSERT_EQ(1, mgr.GetShortCuts(set));
    EXPECT_EQ(1u, set[0].uid);
    EXPECT_EQ(kF2, set[0].key.wKey);
    // Skipping unknown entries keeps the known one, also under a damaged
    // count far beyond the entries there are (read in bounded time).
    for (int count : {3, INT_MAX}) {
        file->SetInt(L"ShortCut", L"Count", count);
        // A successful Load replaces the set and does not merge: id 1 on F2 is gone and only id 2
        // on F3 remains.
        EXPECT_EQ(0, mgr.Load(L"config/KvtCAD.cfg", false, true)) << count;
        ASSERT_EQ(1, mgr.GetShortCuts(set)) << count;
        EXPECT_EQ(2u, set[0].uid);
        EXPECT_EQ(kF3, set[0].key.wKey);
    }
}

TEST_F(ShortCutMgrTest, SaveLeavesOldHigherEntriesAndRefusesBadPaths)
{
    ShortCutMgr mgr;
    Register(mgr, 1);
    Register(mgr, 2);
    ASSERT_EQ(0, mgr.SetShortCut(1, kF1, false, false, false, false));
    ASSERT_EQ(0, mgr.SetShortCut(2, kF2, false, false, false, false));
    ASSERT_EQ(0, mgr.Save(L"config/KvtCAD.cfg", false));
    mgr.RemoveShortCut(2);
    ASSERT_EQ(0, mgr.Save(L"config/KvtCAD.cfg", false));
    EXPECT_EQ(1, DiskInt(L"ShortCut", L"Count"));
    EXPECT_EQ(2, DiskInt(L"ShortCut", L"1"));  // left from the longer set
    ShortCutMgr loaded;
    // Load goes by Count, which is 1, so the stale entry 1 does not bring id 2 back.
    ASSERT_EQ(0, loaded.Load(L"config/KvtCAD.cfg", false, false));
    std::vector<tagShortCut> set;
    EXPECT_EQ(1, loaded.GetShortCuts(set));

    EXPECT_EQ(SC_ERR_PATH_TOO_LONG, mgr.Save(CString(L'x', 260), false));
    EXPECT_EQ(SC_ERR_PATH_TOO_LONG, mgr.Load(CString(L'x', 260), false, false));
    // This must follow the saves that are meant to succeed. TearDown gives the access back.
    ASSERT_EQ(0, ::chmod(fs::path(m_folder.Dir() / "config" / "KvtCAD.cfg").c_str(), 0444));
    EXPECT_EQ(SC_ERR_NOT_WRITABLE, mgr.Save(L"config/KvtCAD.cfg", false));
}

TEST_F(ShortCutMgrTest, SnapshotsStoreRestoreAndReuseEqualSets)
{
    ShortCutMgr mgr;
    Register(mgr, 1);
    ASSERT_EQ(0, mgr.SetShortCut(1, kF1, false, false, false, false));
    BYTE first = 0xEE, again = 0xEE, second = 0xEE;
    ASSERT_EQ(0, mgr.SaveSnapshot(first));
    ASSERT_EQ(0, mgr.SaveSnapshot(again));
    // Storing an unchanged set answers the number of the snapshot that already holds it.
    EXPECT_EQ(first, again);
    ASSERT_EQ(0, mgr.SetShortCut(1, kF3, false, false, false, false));
    ASSERT_EQ(0, mgr.SaveSnapshot(second));
    EXPECT_NE(first, second);

    ASSERT_EQ(0, mgr.RestoreSnapshot(first));
    std::vector<tagShortCut> set;
    mgr.GetShortCuts(set);
    EXPECT_EQ(kF1, set[0].key.wKey);
    ASSERT_EQ(0, mgr.GetSnapshot(second, set));
    EXPECT_EQ(kF3, set[0].key.wKey);
    EXPECT_EQ(0, mgr.DeleteSnapshot(second));
    EXPECT_EQ(SC_ERR_NO_SNAPSHOT, mgr.DeleteSnapshot(second));
    EXPECT_EQ(SC_ERR_NO_SNAPSHOT, mgr.RestoreSnapshot(second));
    EXPECT_EQ(0, mgr.ClearSnapshots());
    // Snapshot first was never deleted singly, so its absence is the work of ClearSnapshots.
    EXPECT_EQ(SC_ERR_NO_SNAPSHOT, mgr.GetSnapshot(first, set));
}

TEST_F(ShortCutMgrTest, UnboundFunctionsAndKeyNames)
{
    ShortCutMgr mgr;
    Register(mgr, 1);
    Register(mgr, 2);
    Register(mgr, 3);
    ASSERT_EQ(0, mgr.SetShortCut(2, 'R', true, false, true, false));
    std::vector<tagShortCut> funcs;
    ASSERT_EQ(2, mgr.GetUnboundFuncs(funcs));
    EXPECT_EQ(1u, funcs[0].uid);
    EXPECT_EQ(3u, funcs[1].uid);
    std::vector<tagShortCut> exclude(1);
    exclude[0].uid = 3;
    // A given list takes the place of the manager's own bindings: id 2 is returned although it is
    // bound to Ctrl+Alt+R, and only 3 is left out.
    ASSERT_EQ(2, mgr.GetUnboundFuncs(funcs, &exclude));
    EXPECT_EQ(2u, funcs[1].uid);

    WORD modifier = 0;
    EXPECT_EQ('R', mgr.GetKeyByFuncId(2, modifier));
    EXPECT_EQ(SC_MOD_CTRL | SC_MOD_ALT, modifier);
    EXPECT_STREQ(L"Ctrl+Alt+R", BaseShortCutMgr::GetKeyAndModifierName('R', modifier));
    EXPECT_STREQ(L"Shift+Up", BaseShortCutMgr::GetKeyAndModifierName(0x26, SC_MOD_SHIFT));
    EXPECT_STREQ(L"", BaseShortCutMgr::GetKeyAndModifierName(0, SC_MOD_SHIFT));
    // Id 1 is registered but has no binding, which is answered with key 0.
    EXPECT_EQ(0, mgr.GetKeyByFuncId(1, modifier));
}

}  // namespace
