// The focusing dialog under Qt offscreen as a user works it: against a
// scripted range finder (ready, up, automatic focus, stop answers, closing
// during a search), and starting the shipped simulated tool when nothing
// answers.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "DlgDJ.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ScriptedRangeFinder.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

class DlgDJTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override { kvt::SetMessageBoxHandler(nullptr); }
    static bool Pump(const std::function<bool()>& done, DWORD ms = 10000)
    {
        return kvt::WaitWhilePumping(done, ms) == WAIT_OBJECT_0;
    }
    static bool Enabled(CDlgDJ& dlg, int id) { return dlg.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    static std::wstring Shown(CDlgDJ& dlg)
    {
        CString s;
        dlg.GetDlgItemText(IDC_EDIT_JD, s);
        return s.GetString();
    }
    std::vector<std::wstring> Boxes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    std::mutex m_mutex;
    std::vector<std::wstring> m_boxes;
};

TEST_F(DlgDJTest, MovesFocusesAndStopsWithTheRangeFinder)
{
    ScriptedRangeFinder tool;
    CDlgDJ dlg;
    dlg.m_client.m_nPort = tool.Port();
    dlg.m_client.m_nPauseMs = 0;
    dlg.m_client.m_nReadMs = 3000;
    dlg.m_strToolPath = L"/nonexistent/Tool/Hollisk";
    ASSERT_TRUE(dlg.Create(IDD_DLG_DJ, nullptr));
    ASSERT_TRUE(Pump([&] { return Enabled(dlg, IDC_BUTTON_UP); }));
    EXPECT_EQ(std::wstring(L"12.5"), Shown(dlg));
    EXPECT_TRUE(Enabled(dlg, IDC_BUTTON_STOP));

    // Up by the step typed; a reply of another form changes nothing.
    tool.On("Up/0.5", {"Up/0.5"});
    dlg.SetDlgItemText(IDC_EDIT_JL, L"0.5");
    dlg.SendMessage(WM_COMMAND, IDC_BUTTON_UP, 0);
    ASSERT_TRUE(Pump([&] { return !dlg.IsBusy() && Enabled(dlg, IDC_BUTTON_UP); }));
    EXPECT_EQ(std::wstring(L"13.0"), Shown(dlg));
    tool.On("Down/0.5", {"Down:0.5"});
    dlg.SendMessage(WM_COMMAND, IDC_BUTTON_DOWN, 0);
    ASSERT_TRUE(Pump([&] { return !dlg.IsBusy(); }));
    EXPECT_EQ(std::wstring(L"13.0"), Shown(dlg));

    // A distance that is no number, or outside 0.1 to 1000 mm, is said and
    // moves nothing (it never falls back to the last distance).
    for (const wchar_t* typed : {L"abc", L"5abc", L"", L"0", L"-5", L"0.04", L"1001", L"1e30", L"nan"})
        for (int button : {IDC_BUTTON_UP, IDC_BUTTON_DOWN}) {
            const size_t sent = tool.Commands().size();
            m_boxes.clear();
            dlg.SetDlgItemText(IDC_EDIT_JL, typed);
            dlg.SendMessage(WM_COMMAND, button, 0);
            ASSERT_TRUE(Pump([&] { return !dlg.IsBusy(); }));
            EXPECT_EQ(1u, Boxes().size()) << typed;
            EXPECT_EQ(sent, tool.Commands().size()) << typed;
            EXPECT_EQ(std::wstring(L"13.0"), Shown(dlg));
            EXPECT_TRUE(Enabled(dlg, button));
        }

    // Automatic focus: the positions as reported, then the moves again.
    tool.On("Auto/0", {"Auto/1", "Read/3.2", "Read/3.1", "AutoOver"}, true);
    dlg.SendMessage(WM_COMMAND, IDC_BTN_AUTODJ, 0);
    EXPECT_FALSE(Enabled(dlg, IDC_BUTTON_UP));
    EXPECT_TRUE(Enabled(dlg, IDC_BUTTON_STOP));
    ASSERT_TRUE(Pump([&] { return !dlg.IsBusy(); }));
    EXPECT_EQ(std::wstring(L"3.1"), Shown(dlg));
    EXPECT_TRUE(Enabled(dlg, IDC_BTN_AUTODJ));

    // Stop: a position, a refusal, no answer.
    const CString stopFailed =
        CLang::Instance()->GetString(L"IDC_BUTTON_STOP") + CLang::Instance()->GetString(L"IDS_COMMAND_FAILURE");
    const struct {
        std::vector<std::string> replies;
        const wchar_t* shown;
        std::vector<std::wstring> boxes;
    } stops[] = {
        {{"Stop/0.8"}, L"0.8", {}},
        {{"Stop/0"}, L"0.8", {stopFailed.GetString()}},
        {{}, L"0.8", {CLang::Instance()->GetString(L"IDS_COMMUNICATION_FAILURE").GetString()}},
    };
    for (const auto& s : stops) {
        tool.On("Stop", s.replies);
        m_boxes.clear();
        dlg.SendMessage(WM_COMMAND, IDC_BUTTON_STOP, 0);
        ASSERT_TRUE(Pump([&] { return !dlg.IsBusy() && Enabled(dlg, IDC_BUTTON_STOP); }));
        EXPECT_EQ(std::wstring(s.shown), Shown(dlg));
        EXPECT_EQ(s.boxes, Boxes());
    }

    // Closing during a search whose tool stays silent: no long wait.
    tool.On("Auto/0", {"Auto/1"}, true);
    dlg.SendMessage(WM_COMMAND, IDC_BTN_AUTODJ, 0);
    ASSERT_TRUE(Pump([&] { return dlg.IsAutoFocusing() && tool.Commands().back() == "Auto/0"; }));
    const auto start = std::chrono::steady_clock::now();
    dlg.DestroyWindow();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(dlg.IsBusy());
}

// A loopback port nothing listens on now.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    ::close(fd);
    return ntohs(sa.sin_port);
}

// Ends a tool process when the test does, however it ends.
struct EndsTool {
    pid_t pid = 0;
    bool child = false;
    ~EndsTool()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        if (child)
            ::waitpid(pid, nullptr, 0);
    }
};

// A tool of this build left running for another port, as an earlier run of
// the program leaves it: the dialog must still start its own.
TEST_F(DlgDJTest, StartsTheShippedToolWhenNothingAnswers)
{
    const CString toolPath(KVT_HOLLISK_PATH);
    const int strayPort = FreePort();
    const std::string strayArg = std::to_string(strayPort);
    char* const strayArgv[] = {const_cast<char*>(KVT_HOLLISK_PATH), const_cast<char*>(strayArg.c_str()), nullptr};
    EndsTool stray{0, true};
    ASSERT_EQ(0, ::posix_spawn(&stray.pid, KVT_HOLLISK_PATH, nullptr, nullptr, strayArgv, environ));
    CRangeFinderClient strayClient(strayPort);
    strayClient.m_nConnectMs = 200;
    ASSERT_TRUE(Pump([&] { return strayClient.CanConnect(); }));
    EXPECT_EQ(stray.pid, CDlgDJ::FindToolProcess(toolPath, strayPort));

    const int port = FreePort();
    setenv("KVT_RANGEFINDER_PORT", std::to_string(port).c_str(), 1);
    EXPECT_EQ(0, CDlgDJ::FindToolProcess(toolPath, port));
    EndsTool started;
    {
        CDlgDJ dlg;
        dlg.m_strToolPath = toolPath;
        dlg.m_nRetryMs = 100;
        dlg.m_client.m_nPauseMs = 0;
        EXPECT_EQ(port, dlg.m_client.m_nPort);
        ASSERT_TRUE(dlg.Create(IDD_DLG_DJ, nullptr));
        EXPECT_TRUE(Pump([&] { return Enabled(dlg, IDC_BUTTON_UP); }));
        started.pid = CDlgDJ::FindToolProcess(toolPath, port);
        EXPECT_NE(0, started.pid);
        EXPECT_NE(stray.pid, started.pid);
        EXPECT_EQ(std::wstring(L"12.5"), Shown(dlg));
        // The simulated head moves and focuses at 5 mm.
        dlg.SetDlgItemText(IDC_EDIT_JL, L"1");
        dlg.SendMessage(WM_COMMAND, IDC_BUTTON_DOWN, 0);
        EXPECT_TRUE(Pump([&] { return !dlg.IsBusy(); }));
        EXPECT_EQ(std::wstring(L"11.5"), Shown(dlg));
        dlg.SendMessage(WM_COMMAND, IDC_BTN_AUTODJ, 0);
        EXPECT_TRUE(Pump([&] { return !dlg.IsBusy(); }, 20000));
        EXPECT_EQ(std::wstring(L"5.0"), Shown(dlg));
        dlg.DestroyWindow();
    }
    unsetenv("KVT_RANGEFINDER_PORT");
}

// Docked in its pane the dialog is never ended: Enter or Escape in the step
// field leaves it shown.
TEST_F(DlgDJTest, EnterAndEscapeKeepThePaneShown)
{
    ScriptedRangeFinder tool;
    CDlgDJ dlg;
    dlg.m_client.m_nPort = tool.Port();
    dlg.m_client.m_nPauseMs = 0;
    dlg.m_strToolPath = L"/nonexistent/Tool/Hollisk";
    ASSERT_TRUE(dlg.Create(IDD_DLG_DJ, nullptr));
    ASSERT_TRUE(Pump([&] { return Enabled(dlg, IDC_BUTTON_UP); }));
    dlg.ShowWindow(SW_SHOW);
    QWidget* step = dlg.GetDlgItem(IDC_EDIT_JL)->GetWidget();
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(step, &press);
        QApplication::processEvents();
        EXPECT_TRUE(dlg.GetWidget()->isVisible()) << key;
    }
    EXPECT_TRUE(Boxes().empty());
    dlg.DestroyWindow();
}

}  // namespace
