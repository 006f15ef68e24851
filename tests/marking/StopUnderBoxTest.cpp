// SIGTERM while a box or dialog of the marking side is open over the main
// window, on an X server of the test's own (offscreen, prompts answer
// themselves and no box stays open): the program's own stop handling ends the
// box, closes the window from the message loop, and the laser source is
// switched off. Each case runs in a program of its own (this test program
// started again for the one case), as a process holds one application and
// one stop handler, and the test's own process holds other tests' threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandIds.h"
#include "FrameMarkState.h"
#include "FrameTestFolder.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MarkIds.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "ScriptedLaserSource.h"
#include "UiThread.h"
#include "WinApp.h"
#include "YingNuoLaserCtrl.h"

namespace {

enum class Shown { StopNotice, CardOfflineNotice, SpecialMarkDialog };

// An X server for the test: its display, or empty (the test skips).
class Xvfb {
public:
    Xvfb()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        const std::string fd = std::to_string(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (m_pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            m_display = ":" + number;
    }
    ~Xvfb()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    std::string m_display;

private:
    pid_t m_pid = -1;
};

// The child's whole run: 0 when the stop came over the shown box and ended
// the program's loop with the window closed.
int RunCase(Shown shown, const std::string& laserDevice)
{
    FrameTestFolder folder("kvt-stop-box-");
    const auto config = folder.Dir() / "config";
    std::ofstream(config / "MarkSim.cfg") << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=1\r\n[FileEnd]\r\n";
    std::ofstream(config / "ZdcPar.cfg") << "[FileBegin]\r\n[ZdcParList]\r\nCount=1\r\nName0=Fiber\r\n[Fiber]\r\n"
                                            "LASER_CTRL=1\r\nLASER_HOLD=0\r\nLASER_PORT=0\r\n[FileEnd]\r\n";
    setenv("KVT_COM_PORTS", ("1=" + laserDevice).c_str(), 1);
    YingNuoLaserCtrl::SetPauseForTests([](int) {});
    InstallMarkShapeBinding();
    kvt::EnsureApplication();
    tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    sys.bDeviceService = 1;
    sys.bDeviceSetupDone = 1;
    sys.bShowOffline = 1;
    std::unique_ptr<CWinApp> app;
    std::unique_ptr<CMainFrame> frame;
    CMultiDocTemplate* drawings = StartFrameTest(app, frame, L"StopUnderBoxTest", 115, RUNTIME_CLASS(COrvCADDoc),
                                                 RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(COrvCADView));
    if (!drawings || !frame->GetMarkMgr() || frame->GetMarkMgr()->GetAllDevices().empty())
        return 10;
    frame->ShowWindow(SW_SHOW);
    if (!drawings->OpenDocumentFile(nullptr))
        return 11;
    const CString card = frame->GetMarkMgr()->GetAllDevices()[0].strDevID;
    kvt::InstallStopSignals(app.get());

    // What the marking side shows, once the message loop runs.
    QTimer::singleShot(200, [&] {
        switch (shown) {
            case Shown::StopNotice:
                frame->m_pMarkState->SetStopNotice(L"E-stop");
                frame->PostMessage(WM_STOP_MARK_NOTICE, 0, 0);
                break;
            case Shown::CardOfflineNotice:
                frame->PostMessage(WM_CARD_OFFLINE, 0, reinterpret_cast<LPARAM>(new CString(card)));
                break;
            case Shown::SpecialMarkDialog:
                frame->PostMessage(WM_COMMAND, ID_MARK_ROTATE, 0);
                break;
        }
    });
    // The stop comes once the box is on the screen.
    bool stopped = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!stopped && box && box->windowHandle() && box->windowHandle()->isExposed()) {
            stopped = true;
            raise(SIGTERM);
        }
    });
    watch.start(50);
    QTimer::singleShot(60000, [] { _exit(12); });  // a hung stop
    app->Run();
    watch.stop();
    const bool closed = frame->m_hWnd == nullptr;
    EndFrameTest(app, frame);  // the frame's end switches the source off
    return !stopped ? 13 : !closed ? 14 : 0;
}

// In the started program: the laser source's device of the case it runs.
constexpr char kCaseLaserVar[] = "KVT_STOP_BOX_LASER";

// Starts this test program again for the running test alone, on the X
// server at display with the laser source at device; -1 when it cannot.
pid_t StartCase(const std::string& display, const std::string& device)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::error_code error;
    std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error)
        return -1;
    // The environment the program starts with: the test's, on the X server,
    // without GoogleTest's own settings (a repeat, an output file).
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("QT_QPA_PLATFORM=", 0) != 0 && v.rfind("GTEST_", 0) != 0)
            env.push_back(v);
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("QT_QPA_PLATFORM=xcb");
    env.push_back(std::string(kCaseLaserVar) + "=" + device);
    std::vector<char*> envp;
    for (std::string& v : env)
        envp.push_back(v.data());
    envp.push_back(nullptr);
    char* argv[] = {program.data(), filter.data(), nullptr};
    const int quiet = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t child = fork();
    if (child == 0) {
        if (quiet >= 0)
            dup2(quiet, STDOUT_FILENO);  // its own test report would read as this one's
        execve(program.c_str(), argv, envp.data());
        _exit(127);
    }
    if (quiet >= 0)
        close(quiet);
    return child;
}

class StopUnderBoxTest : public ::testing::TestWithParam<Shown> {};

TEST_P(StopUnderBoxTest, AStopEndsTheBoxClosesTheWindowAndSwitchesTheSourceOff)
{
    if (const char* device = std::getenv(kCaseLaserVar))
        _exit(RunCase(GetParam(), device));  // the started program
    Xvfb x;
    if (x.m_display.empty())
        GTEST_SKIP() << "needs Xvfb";
    ScriptedSource source;
    const pid_t child = StartCase(x.m_display, source.m_device);
    ASSERT_GE(child, 0);
    int status = 0;
    pid_t done = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the program did not end on the stop";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << " (an abort or a crash)";
    EXPECT_EQ(WEXITSTATUS(status), 0)
        << "10-11: no frame, 12: hung, 13: no box shown, 14: the window stayed, 127: the program did not start";
    const std::vector<std::string> off = {"QSW=0", "?QSW", "DIO=0", "?DIO", "SHT=0", "?SHT", "EXT=0", "?EXT"};
    const std::vector<std::string> lines = source.Lines();
    ASSERT_GE(lines.size(), off.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(off.size()), lines.end()), off);
}

std::string ShownName(const ::testing::TestParamInfo<Shown>& info)
{
    static const char* const kNames[] = {"StopNotice", "CardOfflineNotice", "SpecialMarkDialog"};
    return kNames[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(MarkingSide, StopUnderBoxTest,
                         ::testing::Values(Shown::StopNotice, Shown::CardOfflineNotice, Shown::SpecialMarkDialog),
                         ShownName);

}  // namespace
