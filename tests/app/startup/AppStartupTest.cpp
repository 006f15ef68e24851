/*
 * Starts and exits COrvCADApp inside a temporary program folder and checks what is left behind:
 * the step names in m_vecTrace, the rewritten configuration, the run log and the message boxes.
 * Two smaller tests cover the command line rules and the menu chosen for a language number. The
 * start tests write the configuration before InitInstance, since the start reads it, and look at
 * the file again after ExitInstance. Message box handlers and startup hooks are process-wide, so a
 * test that installs one takes it out again.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "AppStartup.h"
#include "BuildInfo.h"
#include "CmdLineArgs.h"
#include "CoreTestFolder.h"
#include "IniFile.h"
#include "MsgBox.h"
#include "TempProgramFolder.h"
#include "WinApp.h"

namespace {

// A valid command line has exactly three entries: program, an existing file with an accepted
// extension, and a device. "a.QDXX" passes as well as "b.qdx", so neither upper case nor the
// longer ending is a reason to refuse.
TEST(CmdLineArgsTest, RuleTable)
{
    QTemporaryDir dir;
    // Creates an empty file and returns its full path; the file is closed as f goes out of scope.
    // Evaluate accepts such files, so their content plays no part in the rules.
    auto touch = [&](const char* name) {
        QFile f(dir.path() + "/" + name);
        f.open(QIODevice::WriteOnly);
        return (dir.path() + "/" + name).toStdWString();
    };
    const std::wstring upper = touch("a.QDXX"), qdx = touch("b.qdx"), txt = touch("c.txt"), nodot = touch("plain");
    // A folder whose name ends like a valid file: its extension would pass, so its refusal shows
    // that the path must be a file.
    QDir(dir.path()).mkdir("folder.qdx");
    const std::wstring folder = (dir.path() + "/folder.qdx").toStdWString();
    struct Case {
        std::vector<std::wstring> args;
        bool ok;
    } cases[] = {
        {{L"KvtApp", upper, L"7"}, true},  {{L"KvtApp", qdx, L"dev"}, true},
        {{L"KvtApp", txt, L"7"}, false},   {{L"KvtApp", folder, L"7"}, false},
        {{L"KvtApp", nodot, L"7"}, false}, {{L"KvtApp", qdx, L"7", L"x"}, false},
        {{L"KvtApp", qdx}, false},         {{L"KvtApp", qdx + L".missing.qdx", L"7"}, false},
    };
    for (const Case& c : cases) {
        std::wstring path, dev;
        EXPECT_EQ(c.ok, CCmdLineArgs::Evaluate(c.args, path, dev)) << c.args.size();
        // A refusal must leave both outputs empty, so a caller cannot pick up half a result, such
        // as the path from a line with four entries.
        EXPECT_EQ(c.ok ? c.args[1] : L"", path);
        EXPECT_EQ(c.ok ? c.args[2] : L"", dev);
    }
}

TEST(AppStartupTest, LangTypeSelectsTheMenu)
{
    EXPECT_EQ(111u, COrvCADApp::MenuIdOfLangType(0));
    EXPECT_EQ(559u, COrvCADApp::MenuIdOfLangType(2));
    EXPECT_EQ(577u, COrvCADApp::MenuIdOfLangType(16));
    EXPECT_EQ(576u, COrvCADApp::MenuIdOfLangType(17));
    EXPECT_EQ(578u, COrvCADApp::MenuIdOfLangType(18));
    // Numbers outside the known ones, above or below, fall back to the menu of language 0.
    EXPECT_EQ(111u, COrvCADApp::MenuIdOfLangType(19));
    EXPECT_EQ(111u, COrvCADApp::MenuIdOfLangType(-1));
}

// How often text holds what.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count: "aaa" holds "aa"
    // twice.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(AppStartupTest, StartAndExitRunInOrderAndTheLayoutResetRunsOnce)
{
    kvt::EnsureApplication();
    // The log belongs to the whole process and may hold lines of earlier tests, so the counts
    // before and after are compared instead of looking for a line once.
    const std::string logBefore = coretest::ReadWholeRunLog();
    TempProgramFolder folder;
    folder.WriteConfig("[SYSPAR]\r\nRESETLAYOUT=1\r\nbLockWorkpace=0\r\n");
    std::vector<std::wstring> boxes;
    // Answers at once in place of a real box, which would wait for a user. The handler keeps a
    // reference to boxes and has to be removed before that goes out of scope.
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    {
        COrvCADApp app;
        ASSERT_TRUE(app.InitInstance());
        // The whole order is compared, so a moved, added or dropped step fails. SingleInstance
        // stands before LayoutReset: a refused start ends before it could reset the layout of the
        // running one.
        const std::vector<std::string> start = {"InitCommonControls",
                                                "CmdLineArgs",
                                                "ProgramPath",
                                                "StartLog",
                                                "Config",
                                                "Lang",
                                                "Registry",
                                                "SingleInstance",
                                                "LayoutReset",
                                                "MenuLanguage",
                                                "Login",
                                                "DocTemplate",
                                                "InitLibraries",
                                                "MainFrame",
                                                "ShellCommand",
                                                "ShowFrame",
                                                "MenuCaptions",
                                                "FirstStartGuide",
                                                "Ready"};
        EXPECT_EQ(start, app.m_vecTrace);
        EXPECT_EQ(CString(L"管理员"), app.m_strLoginUser);
        EXPECT_EQ(0, app.m_bLockWorkspace);
        ASSERT_NE(nullptr, app.m_pMainWnd);
        EXPECT_TRUE(app.m_pMainWnd->IsWindowVisible());

        // A second start while this one runs is refused before it touches anything.
        COrvCADApp second;
        EXPECT_FALSE(second.InitInstance());
        EXPECT_EQ("SingleInstance", second.m_vecTrace.back());

        // Emptied so that the comparison below sees the exit steps without the start's.
        app.m_vecTrace.clear();
        app.ExitInstance();
        EXPECT_EQ((std::vector<std::string>{"ExitLog", "DeleteMainWnd", "ReleaseInstance", "BaseExit"}),
                  app.m_vecTrace);
        EXPECT_EQ(nullptr, app.m_pMainWnd);
    }
    kvt::SetMessageBoxHandler(nullptr);
    const std::string cfg = folder.ReadConfig();
    // The flag went in as 1 and must come back as 0, or the next start would reset the layout
    // again. ListHeight was not in the file written above, so the run itself put it there.
    EXPECT_NE(std::string::npos, cfg.find("RESETLAYOUT=0")) << cfg;
    EXPECT_NE(std::string::npos, cfg.find("ListHeight=160")) << cfg;
    EXPECT_TRUE(boxes.empty() || boxes.size() == 1);  // the refused second start may report

    // The run log (the process's) got the start and the exit line.
    const std::string log = coretest::ReadWholeRunLog();
    const CString version = L"[" + ProgramVersion() + L" " + ProgramBuildTime() + L" " + ProgramArchitecture() + L"]";
    // More than before, not exactly one more: the refused second start passes StartLog before
    // SingleInstance and may write a line too.
    for (const std::string& line :
         {"软件启动,当前软件版本" + kvt::WideToUtf8Str(version.str()), std::string("软件退出")})
        EXPECT_GT(Count(log, line), Count(logBefore, line)) << line << "\n" << log;
}

// Stands in for the frame, which saves its shortcut table and toolbar flag
// into the main configuration while the program starts.
class CSavingStartup : public CAppStartup {
public:
    // This step runs after LayoutReset, near the end of the start, so its values reach the file
    // when the reset flag has already been dealt with.
    void RunFirstStartGuide() override
    {
        CIniFile ini(L"config/KvtCAD.cfg");
        ini.SetString(L"SYSPAR", L"bFirstInitToolBar", L"0");
        ini.SetString(L"ShortCut", L"Key0", L"78");
        ini.Save();
    }
};

// Two writers share one configuration file. Were the reset flag saved from a copy read earlier,
// bFirstInitToolBar would return to 1 and Key0 would be lost; the final file must hold the changes
// of both.
TEST(AppStartupTest, TheLayoutResetKeepsWhatTheStartSaved)
{
    kvt::EnsureApplication();
    TempProgramFolder folder;
    folder.WriteConfig("[SYSPAR]\r\nRESETLAYOUT=1\r\nbFirstInitToolBar=1\r\n");
    CSavingStartup startup;
    kvt::app::InstallAppStartup(&startup);
    {
        COrvCADApp app;
        EXPECT_TRUE(app.InitInstance());
        app.ExitInstance();
    }
    // The hook is a plain pointer to a local object, so it is taken out before startup is
    // destroyed, and after the app that uses it.
    kvt::app::InstallAppStartup(nullptr);
    const std::string cfg = folder.ReadConfig();
    EXPECT_NE(std::string::npos, cfg.find("RESETLAYOUT=0")) << cfg;
    EXPECT_NE(std::string::npos, cfg.find("bFirstInitToolBar=0")) << cfg;
    EXPECT_NE(std::string::npos, cfg.find("Key0=78")) << cfg;
}

TEST(AppStartupTest, MissingLanguageFileStopsTheStart)
{
    kvt::EnsureApplication();
    // A missing file, a folder, a path too long to use, and the default
    // language file being a folder: each stops the start with the message.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"/lang/none.ini", nullptr},
        {"/lang", nullptr},
        {"/lang/" + std::string(270, 'x') + ".ini", nullptr},
        {"", "lang/lang_chs.ini"},
    };
    // Without a second entry the setting is written as LANGFILEPATH; with one, the setting stays
    // unused and the named language file is replaced by a folder.
    for (const auto& [setting, makeFolder] : cases) {
        // Cut to 20 characters, so the name of 270 does not flood the failure output.
        SCOPED_TRACE(setting.substr(0, 20) + (makeFolder ? makeFolder : ""));
        TempProgramFolder folder;
        if (makeFolder) {
            // The file has to go first, because a folder cannot be made under a name that a file
            // holds.
            QDir(folder.DirPath()).remove(makeFolder);
            ASSERT_TRUE(QDir(folder.DirPath()).mkpath(makeFolder));
            folder.WriteConfig("[SYSPAR]\r\nLANGTYPE=0\r\n");
        } else {
            folder.WriteConfig("[SYSPAR]\r\nLANGFILEPATH=" + setting + "\r\n");
        }
        std::vector<std::wstring> boxes;
        kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            return IDOK;
        });
        COrvCADApp app;
        EXPECT_FALSE(app.InitInstance());
        kvt::SetMessageBoxHandler(nullptr);
        // Exactly one box per failed start: a second message, or a different one, fails too.
        EXPECT_EQ((std::vector<std::wstring>{L"load lang resouse fail!"}), boxes);
        app.ExitInstance();
    }
}

}  // namespace
