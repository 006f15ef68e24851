/*
 * Checks password login, the choice of a first password and the reading of accounts and rights,
 * all against a configuration file in a temporary program folder. The tests write the INI text,
 * load accounts from it, call the login or rights code directly, and compare return values, the
 * file read back and the message boxes raised. CheckLogin answers IDOK for a login, 0 to stay and
 * try again, and IDCANCEL once the wrong passwords reach three. That count is static, so it is
 * shared by login objects and has to be reset between scenarios.
 */
#include <gtest/gtest.h>

#include "CodePage.h"
#include "DlgLogin.h"
#include "DlgNewPassword.h"
#include "IniFile.h"
#include "MsgBox.h"
#include "TempProgramFolder.h"
#include "WinApp.h"

namespace {

class UserRightsTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the program folder and its language table are already
    // in place. The handler answers IDOK itself and keeps the text, which lets a test compare the
    // whole sequence of boxes.
    void SetUp() override
    {
        kvt::EnsureApplication();
        CDlgLogin::s_nFailCount = 0;
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
    }
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    void TearDown() override { kvt::SetMessageBoxHandler(nullptr); }
    // Builds a stored password in the old scrambled form, as UTF-8 for the configuration text, so
    // that tests can start from accounts not yet converted to a digest.
    static std::string Old(const wchar_t* plain)
    {
        return kvt::WideToUtf8Str(CUserRights::ScramblePassword(plain).str());
    }
    // Gives the position in the loaded list, which is the number CheckLogin takes; -1 when the
    // name is absent, which CheckLogin treats as no user chosen.
    int Find(CDlgLogin& dlg, const CString& name)
    {
        for (size_t i = 0; i < dlg.GetUsers().size(); ++i)
            if (dlg.GetUsers()[i].strName == name)
                return (int)i;
        return -1;
    }
    TempProgramFolder folder;
    std::vector<std::wstring> boxes;
};

TEST_F(UserRightsTest, ThreeWrongPasswordsCancelAndADesignerLoginIsStoredAsADigest)
{
    folder.WriteConfig("[ORVCAD_CFG]\r\nADMINPSW=" + Old(L"root") + "\r\nDESIGNERPSW=" + Old(L"d-pass") +
                       "\r\nENUSERPSW=1\r\n");
    CDlgLogin dlg;
    dlg.LoadUsers();
    const int designer = Find(dlg, L"设计员");
    ASSERT_EQ(1, designer);
    EXPECT_EQ(0, dlg.CheckLogin(designer, L"wrong"));
    EXPECT_EQ(IDOK, dlg.CheckLogin(designer, L"d-pass"));
    EXPECT_EQ(CString(L"设计员"), dlg.GetLoginUser());
    std::string cfg = folder.ReadConfig();
    EXPECT_NE(std::string::npos, cfg.find("ADMINPOWER=2")) << cfg;
    // The old scrambled entry became a digest that still takes the password.
    EXPECT_NE(std::string::npos, cfg.find("DESIGNERPSW=$pbkdf2-sha256$")) << cfg;
    EXPECT_EQ(std::string::npos, cfg.find("DESIGNERPSW=" + Old(L"d-pass")));
    CDlgLogin again;
    again.LoadUsers();
    EXPECT_EQ(IDOK, again.CheckLogin(designer, L"d-pass"));

    // The wrong password given to the first dialog still counts: neither the new object nor the
    // two good logins cleared it. So this is the second failure and returns 0, and the next is the
    // third and returns IDCANCEL.
    EXPECT_EQ(0, again.CheckLogin(0, L"bad"));
    EXPECT_EQ(IDCANCEL, again.CheckLogin(0, L"bad"));
    EXPECT_EQ((std::vector<std::wstring>{L"密码错误，请重新输入！", L"密码错误，请重新输入！",
                                         L"密码错误次数过多，登录已取消！"}),
              boxes);
}

// A login whose first-password prompt answers with a script.
class CScriptedLogin : public CDlgLogin {
public:
    // The name is recorded before the answer is looked at, so a refused prompt shows up in asked
    // too. An empty answer plays the user who backs out.
    bool AskNewPassword(const CString& user, CString& newPsw) override
    {
        asked.push_back(user);
        if (answer.IsEmpty())
            return false;
        newPsw = answer;
        return true;
    }
    CString answer;
    std::vector<CString> asked;
};

TEST_F(UserRightsTest, AnAccountWithoutPasswordLogsInEmptyOnceAndChoosesItsPassword)
{
    // A fresh station: logins asked, no password stored, the draftsman's key empty.
    folder.WriteConfig("[ORVCAD_CFG]\r\nENUSERPSW=1\r\nDRAFTPSW=\r\n");
    CScriptedLogin dlg;
    dlg.LoadUsers();
    EXPECT_EQ(0, dlg.CheckLogin(-1, L""));
    EXPECT_EQ(L"请选择用户！", boxes.back());
    EXPECT_EQ(0, dlg.CheckLogin(0, L"guess"));  // only the empty password lets in
    EXPECT_EQ(0, dlg.CheckLogin(0, L""));       // the new password refused: still out
    // One entry after two attempts: the wrong guess never reached the prompt, the empty password
    // did.
    EXPECT_EQ(std::vector<CString>{L"管理员"}, dlg.asked);
    EXPECT_EQ(CString(), dlg.GetLoginUser());
    dlg.answer = L"s3cret";
    EXPECT_EQ(IDOK, dlg.CheckLogin(0, L""));
    EXPECT_EQ(CString(L"管理员"), dlg.GetLoginUser());
    const std::string cfg = folder.ReadConfig();
    EXPECT_NE(std::string::npos, cfg.find("ADMINPSW=$pbkdf2-sha256$")) << cfg;
    EXPECT_NE(std::string::npos, cfg.find("ADMINPOWER=1")) << cfg;

    // From now on the chosen password counts, the empty one no longer.
    CDlgLogin::s_nFailCount = 0;
    CScriptedLogin again;
    again.LoadUsers();
    EXPECT_EQ(0, again.CheckLogin(0, L""));
    EXPECT_EQ(IDOK, again.CheckLogin(0, L"s3cret"));
    // An empty stored key is no password either.
    again.answer = L"d";
    EXPECT_EQ(IDOK, again.CheckLogin(2, L""));
    EXPECT_EQ(CString(L"Draftsman"), again.asked.back());
    // The refused prompt added no box; the two password errors come from "guess" and from the
    // empty password tried after one had been stored.
    EXPECT_EQ((std::vector<std::wstring>{L"请选择用户！", L"密码错误，请重新输入！", L"密码错误，请重新输入！"}),
              boxes);
}

// A configuration that cannot be written (a folder stands in its place):
// the login holds, and the user learns the new password was not stored.
TEST_F(UserRightsTest, ANewPasswordThatCannotBeStoredIsSaid)
{
    ASSERT_TRUE(QDir(folder.DirPath()).mkpath("config/KvtCAD.cfg"));
    CScriptedLogin dlg;
    dlg.LoadUsers();
    dlg.answer = L"s3cret";
    EXPECT_EQ(IDOK, dlg.CheckLogin(0, L""));
    EXPECT_EQ(std::vector<std::wstring>{CLang::Instance()->GetString(L"IDS_PSW_NOT_SAVED").GetString()}, boxes);
}

TEST_F(UserRightsTest, TheFirstPasswordMustBeTypedTwiceAlike)
{
    CDlgNewPassword dlg(L"管理员");
    EXPECT_FALSE(dlg.Accept(L"", L""));
    EXPECT_FALSE(dlg.Accept(L"a", L"b"));
    EXPECT_TRUE(dlg.Accept(L"a", L"a"));
    EXPECT_EQ(CString(L"a"), dlg.GetPassword());
    // Two empty entries agree with each other but are still refused, with their own message; the
    // accepted pair raises no box.
    EXPECT_EQ((std::vector<std::wstring>{L"新密码不能为空！", L"两次输入的密码不一致，请重新输入！"}), boxes);
}

// Worker numbers 2 and 5 to 48 are left out, so a search that stopped at the first missing number
// would lose Bob or Zed. Bob gets the odd rights only, Ann and Zed all nine.
TEST_F(UserRightsTest, WorkersAreFoundByNameAcrossGapsAndRoleNamesAreRefused)
{
    std::string body = "[ORVCAD_CFG]\r\nADMINPOWER=4\r\nENUSERPSW=1\r\n";
    body += "WORKERNAME1=Ann\r\nWORKERPSW1=" + Old(L"a") + "\r\n";
    body += "WORKERNAME3=Bob\r\nWORKERPSW3=" + Old(L"b") + "\r\n";
    body += "WORKERNAME4=" + kvt::WideToUtf8Str(L"管理员") + "\r\nWORKERPSW4=" + Old(L"x") + "\r\n";
    body += "WORKERNAME49=Zed\r\n";
    for (int r = 0; r < 9; ++r) {
        body += "vBobv" + std::to_string(r) + "=" + (r % 2 ? "1" : "0") + "\r\n";
        body += "vAnnv" + std::to_string(r) + "=1\r\n";
        body += "vZedv" + std::to_string(r) + "=1\r\n";
    }
    folder.WriteConfig(body);
    CIniFile ini(L"config/KvtCAD.cfg");
    auto users = CUserRights::LoadUsers(ini);
    ASSERT_EQ(6u, users.size());  // 3 roles, Ann, Bob, Zed; the role-named worker is refused
    EXPECT_EQ(CString(L"Bob"), users[4].strName);
    EXPECT_FALSE(users[5].bHasPsw);  // Zed has no password key
    // An empty password does not match an account without one here; letting such an account in is
    // left to CheckLogin, which asks for a new password first.
    EXPECT_FALSE(CUserRights::CheckPassword(L"", users[5]));

    CUserRights rights;
    rights.Fill(ini, L"Bob");
    EXPECT_EQ(4, rights.m_nUserLevel);
    // The index is the three roles plus the worker's number in the file, not the place in the
    // loaded list: Bob is worker 3, giving 6, though he stands at position 4. Zed, worker 49,
    // gives 52.
    EXPECT_EQ(3 + 3, rights.m_nUserIndex);
    EXPECT_FALSE(rights.HasRight(0));
    EXPECT_TRUE(rights.HasRight(1));
    rights.Fill(ini, L"Zed");
    EXPECT_EQ(52, rights.m_nUserIndex);
    // The same object last held Zed, who was granted all nine rights, so an unknown name must also
    // clear what an earlier Fill left behind.
    rights.Fill(ini, L"Nobody");
    EXPECT_EQ(-1, rights.m_nUserIndex);
    for (int r = 0; r < 9; ++r)
        EXPECT_FALSE(rights.HasRight(r));
}

TEST_F(UserRightsTest, WithoutLoginTheAdministratorHasEveryRight)
{
    folder.WriteConfig("[ORVCAD_CFG]\r\nADMINPOWER=3\r\nENUSERPSW=0\r\n");
    CIniFile ini(L"config/KvtCAD.cfg");
    CUserRights rights;
    rights.Fill(ini, L"");
    // With ENUSERPSW=0 the stored ADMINPOWER=3 does not count: the empty name yields level 1 and
    // index 0, the administrator.
    EXPECT_EQ(1, rights.m_nUserLevel);
    EXPECT_EQ(0, rights.m_nUserIndex);
    for (int r = 0; r < 9; ++r)
        EXPECT_TRUE(rights.HasRight(r));
    // Scrambling twice gives the text back, also for a space, punctuation and a Chinese character.
    EXPECT_EQ(CUserRights::ScramblePassword(CUserRights::ScramblePassword(L"Ab1~ 中")), CString(L"Ab1~ 中"));
}

}  // namespace
