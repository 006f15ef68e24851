/*
 * Drives the workspace lock and the layout reset on an application object, checking that its flags
 * and the configuration entries change together, and that a reset refused at the question changes
 * neither.
 */
#include <gtest/gtest.h>

#include "BaseMarkMgr.h"
#include "IniFile.h"
#include "MsgBox.h"
#include "TempProgramFolder.h"

namespace {

TEST(WorkspaceLayoutTest, LockTogglesAndResetIsAskedFirst)
{
    kvt::EnsureApplication();
    TempProgramFolder folder;
    folder.WriteConfig("[SYSPAR]\r\nbLockWorkpace=1\r\n");
    COrvCADApp app;
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(L"config\\KvtCAD.cfg", 0, 0);
    app.m_bLockWorkspace = 1;
    app.OnLockWorkspaceLayout();
    EXPECT_EQ(0, app.m_bLockWorkspace);
    EXPECT_EQ(0, ini.GetInt(L"SYSPAR", L"bLockWorkpace", -1));
    app.OnLockWorkspaceLayout();
    EXPECT_EQ(1, ini.GetInt(L"SYSPAR", L"bLockWorkpace", -1));

    // Captured by reference, so changing it later changes the reply of the handler already
    // installed.
    int answer = IDNO;
    std::vector<std::wstring> boxes;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return answer;
    });
    app.OnResetWorkspaceLayout();
    EXPECT_EQ(1u, boxes.size());
    EXPECT_TRUE(app.m_bSaveState);
    EXPECT_NE(CString(L"1"), ini.GetString(L"SYSPAR", L"RESETLAYOUT", L""));
    answer = IDYES;
    app.OnResetWorkspaceLayout();
    kvt::SetMessageBoxHandler(nullptr);
    // Refusing raised one box; agreeing raised two more, the question and a further message.
    EXPECT_EQ(3u, boxes.size());
    // With the reset agreed, the flag for saving the state is dropped and RESETLAYOUT is set.
    EXPECT_FALSE(app.m_bSaveState);
    EXPECT_EQ(CString(L"1"), ini.GetString(L"SYSPAR", L"RESETLAYOUT", L""));
    EXPECT_EQ(CString(L"1"), ini.GetString(L"SYSPAR", L"bFirstInitToolBar", L""));
    ini.Save();  // while the folder is there (the cached object outlives it)
}

}  // namespace
