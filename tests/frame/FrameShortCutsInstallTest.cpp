#include <gtest/gtest.h>

#include <filesystem>

#include "BaseMarkMgr.h"
#include "FrameShortCuts.h"
#include "IniFile.h"
#include "ShortCutMgr.h"
#include "TestProgramFolder.h"

namespace {

class FrameShortCutsInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        BaseShortCutMgr::s_mapShortCutFun.clear();
        for (const tagFrameShortCut& row : FrameShortCutTable())
            m_mgr.RegisterFunc(
                row.uid,
                [this, uid = row.uid] {
                    m_calls.push_back(uid);
                    return true;
                },
                row.pszDescKey);
    }
    CString ConfigPath() const { return CString((m_folder.Dir() / "config" / "KvtCAD.cfg").wstring().c_str()); }
    // The file as a fresh reader sees it on disk.
    std::unique_ptr<CIniFile> Disk()
    {
        auto file = std::make_unique<CIniFile>();
        file->SetPath(ConfigPath());
        file->Parse();
        return file;
    }
    WORD KeyOf(tagFuncUID uid, WORD& modifier) { return m_mgr.GetKeyByFuncId(uid, modifier); }

    kvttest::TestProgramFolder m_folder{"kvt-install-"};
    ShortCutMgr m_mgr;
    std::vector<tagFuncUID> m_calls;
};

TEST_F(FrameShortCutsInstallTest, FirstStartInstallsAndWritesTheFactoryKeys)
{
    BYTE snapshot = 0xEE;
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, InstallFrameShortCuts(m_mgr, snapshot));
    std::vector<tagShortCut> set;
    EXPECT_EQ(46, m_mgr.GetShortCuts(set));
    std::vector<tagShortCut> snap;
    EXPECT_EQ(0, m_mgr.GetSnapshot(snapshot, snap));
    EXPECT_EQ(46u, snap.size());
    auto disk = Disk();
    EXPECT_EQ(46, disk->GetInt(L"ShortCut", L"Count", -1));
    EXPECT_EQ(0x71, disk->GetInt(L"1", L"key", -1));  // mark on F2

    // F1 runs the red light; Ctrl+Alt+S saves under a new name, Ctrl+Shift+S is free.
    EXPECT_TRUE(m_mgr.ProcessKey(0x70, false, false, false, false));
    EXPECT_TRUE(m_mgr.ProcessKey('S', true, false, true, false));
    EXPECT_FALSE(m_mgr.ProcessKey('S', true, true, false, false));
    // Delete typed into an edit box stays there.
    EXPECT_FALSE(m_mgr.ProcessKey(0x2E, false, false, false, true));
    EXPECT_EQ(std::vector<tagFuncUID>({0x0002, 0x5003}), m_calls);

    // The next start loads the written set as it is.
    ShortCutMgr next;
    BYTE again = 0;
    EXPECT_EQ(0, InstallFrameShortCuts(next, again));
    EXPECT_EQ(46, next.GetShortCuts(set));
}

TEST_F(FrameShortCutsInstallTest, AnUnknownEntryKeepsTheUsersOtherKeys)
{
    // The user's file: mark moved to F12, save on Ctrl+S, and one entry of a
    // function this program does not have.
    CIniFile* file = &CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");
    file->SetInt(L"ShortCut", L"Count", 3);
    file->SetString(L"ShortCut", L"0", L"1");
    file->SetString(L"ShortCut", L"1", L"20482");
    file->SetString(L"ShortCut", L"2", L"4660");
    file->SetInt(L"1", L"key", 0x7B);
    file->SetInt(L"20482", L"key", 'S');
    file->SetInt(L"20482", L"modifier", SC_MOD_CTRL);
    file->SetInt(L"4660", L"key", 'J');
    ASSERT_TRUE(file->Save());

    BYTE snapshot = 0;
    EXPECT_EQ(SC_ERR_NOT_REGISTERED, InstallFrameShortCuts(m_mgr, snapshot));
    WORD modifier = 0;
    EXPECT_EQ(0x7B, KeyOf(0x0001, modifier));
    EXPECT_EQ('S', KeyOf(0x5002, modifier));
    EXPECT_EQ(SC_MOD_CTRL, modifier);
    // Functions the file left out get their factory keys.
    EXPECT_EQ(0x70, KeyOf(0x0002, modifier));
    EXPECT_EQ('Z', KeyOf(0xA206, modifier));
    std::vector<tagShortCut> set;
    EXPECT_EQ(46, m_mgr.GetShortCuts(set));

    // The file on disk still holds the user's keys and the unknown entry.
    auto disk = Disk();
    EXPECT_EQ(3, disk->GetInt(L"ShortCut", L"Count", -1));
    EXPECT_EQ(0x7B, disk->GetInt(L"1", L"key", -1));
    EXPECT_EQ(4660, disk->GetInt(L"ShortCut", L"2", -1));
}

TEST_F(FrameShortCutsInstallTest, AFactoryKeyTakenByTheUserStaysWithTheUser)
{
    // The user put save-as on F2, the mark's factory key; mark is not in the file.
    CIniFile* file = &CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg");
    file->SetInt(L"ShortCut", L"Count", 2);
    file->SetString(L"ShortCut", L"0", L"20483");
    file->SetString(L"ShortCut", L"1", L"999");
    file->SetInt(L"20483", L"key", 0x71);
    BYTE snapshot = 0;
    InstallFrameShortCuts(m_mgr, snapshot);
    WORD modifier = 0;
    EXPECT_EQ(0x71, KeyOf(0x5003, modifier));
    EXPECT_EQ(0, KeyOf(0x0001, modifier));
    EXPECT_TRUE(m_mgr.ProcessKey(0x71, false, false, false, false));
    EXPECT_EQ(std::vector<tagFuncUID>({0x5003}), m_calls);
}

TEST_F(FrameShortCutsInstallTest, FactoryTableIsFilledOnce)
{
    std::vector<tagShortCut> first, second;
    ASSERT_EQ(46, FrameDefaultShortCuts(first));
    // Registering again changes the registry, not the filled table.
    BaseShortCutMgr::s_mapShortCutFun[0x0001].SetDescription(L"changed");
    ASSERT_EQ(46, FrameDefaultShortCuts(second));
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_TRUE(first[i] == second[i]) << i;
}

}  // namespace
