// Memory per drawing a host opens and closes: the main window with its real
// drawing views and its look, a part's drawing opened ("ODC") and closed
// ("CDC") over loopback again and again, as a station that opens a drawing
// per part does all day. Rounds of cycles after a warm-up; the figure is the
// heap in use a cycle leaves behind (its floor: nothing), median of rounds.
// And how soon the window follows a host after a stream of requests: the
// Save button on the toolbar shows the drawing a host opened, against the
// loop's next turn after the same reply.
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QAction>
#include <QCoreApplication>
#include <QToolBar>
#include <QtGlobal>

#include "ActionCmdUI.h"
#include "CodePage.h"
#include "EllipseArc.h"
#include "FrameStartup.h"
#include "IdlePass.h"
#include "LoopbackBench.h"
#include "MainFrame.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "ReplyEnd.h"
#include "TcpMark.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace benchnet;

constexpr int kWarmUp = 30;
constexpr int kRounds = 7;
constexpr int kCyclesPerRound = 100;
constexpr double kGoalBytes = 256;
constexpr int kStreamRounds = 15;
constexpr int kStream = 300;

// Sends request and reads its reply; false when the reply says "S":0 or never comes.
bool Ask(int fd, const std::string& request)
{
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size()))
        return false;
    std::string reply;
    CReplyEnd end;
    char buf[4096];
    for (;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return false;
        reply.append(buf, size_t(n));
        if (end.Feed(buf, size_t(n)))
            return reply.find("\"S\":1") != std::string::npos;
    }
}

// Sends every request at once, then reads replies until the last one's end;
// the time that end came, or none when a reply never does.
std::optional<Clock::time_point> StreamThenLast(int fd, const std::string& requests, size_t replies)
{
    if (send(fd, requests.data(), requests.size(), MSG_NOSIGNAL) != ssize_t(requests.size()))
        return std::nullopt;
    CReplyEnd end;
    char buf[65536];
    for (size_t seen = 0;;) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        for (ssize_t i = 0; i < n; ++i)
            if (end.Feed(buf + i, 1) && ++seen == replies)
                return Clock::now();
    }
}

// The toolbar's Save button.
QAction* SaveButton(CMainFrame& frame)
{
    auto* bar = qobject_cast<QToolBar*>(frame.m_wndToolBar.GetWidget());
    if (bar)
        for (QAction* a : bar->actions())
            if (kvt::GetActionCommand(a) == ID_FILE_SAVE)
                return a;
    return nullptr;
}

// Runs the message loop alone, as the program does, until done() or a
// minute passed; the time done() held.
std::optional<Clock::time_point> LoopUntil(const std::function<bool()>& done)
{
    const auto limit = Clock::now() + std::chrono::minutes(1);
    while (!done()) {
        if (Clock::now() > limit)
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return Clock::now();
}

// A host streams kStream "L" and then opens the part ("ODC") while the
// message loop alone runs the window and serves the server, its idle pass
// spaced while the stream lasts. Per round (ms): from the open's reply, as
// the host sees it, until the Save button shows the drawing; and, the floor,
// until the loop's next turn sees that reply. Each round starts with no
// drawing open, the button showing that, and closes the drawing again.
bool SaveFollowsAStream(CWinApp& app, CMainFrame& frame, int fd, const std::string& open, const std::string& close)
{
    QAction* save = SaveButton(frame);
    if (!save)
        return false;
    CIdlePass idle([&app](LONG count) { return app.OnIdle(count); });
    std::string stream;
    for (int i = 0; i < kStream; ++i)
        stream += R"({"F":"L"}#)";
    stream += open;
    std::vector<double> work, floor;
    for (int round = 0; round < kStreamRounds; ++round) {
        if (!LoopUntil([&] { return !save->isEnabled(); }))
            return false;
        std::optional<Clock::time_point> replied;
        std::atomic<bool> done{false};
        std::thread host([&] {
            replied = StreamThenLast(fd, stream, size_t(kStream) + 1);
            done = true;
        });
        const auto turn = LoopUntil([&] { return done.load(); });
        const auto shown = LoopUntil([&] { return save->isEnabled(); });
        host.join();
        if (!turn || !shown || !replied)
            return false;
        floor.push_back(std::chrono::duration<double, std::milli>(*turn - *replied).count());
        work.push_back(std::chrono::duration<double, std::milli>(*shown - *replied).count());
        std::atomic<int> closed{-1};
        std::thread closer([&] { closed = Ask(fd, close) ? 1 : 0; });
        LoopUntil([&] { return closed >= 0; });
        closer.join();
        if (closed != 1)
            return false;
    }
    const double median = Median(work), floorMedian = Median(floor);
    const double goal = floorMedian + CIdlePass::SPACING_MS;
    std::printf(
        "Save button after %d \"L\" and an \"ODC\" streamed by a host: median %.1f ms from the open's reply "
        "(spread %.1f to %.1f ms, %d rounds; floor, the loop's next turn: %.1f ms), goal within the idle pass's "
        "spacing past the floor, under %.1f ms%s\n",
        kStream, median, *std::min_element(work.begin(), work.end()), *std::max_element(work.begin(), work.end()),
        kStreamRounds, floorMedian, goal, median < goal ? "" : " NOT met");
    return true;
}

}  // namespace

int main()
{
    // The offscreen platform's notes on every window raised would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtWarningMsg && type != QtDebugMsg && type != QtInfoMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    std::string dir = (std::filesystem::temp_directory_path() / "kvtdrawingcyclesbenchXXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 1;
    std::filesystem::create_directories(dir + "/config");
    std::ofstream(dir + "/config/KvtCAD.cfg") << "[FileBegin]\r\n[FileEnd]\r\n";
    SetCoreProgramFolderForTests(CString(dir.c_str()));
    kvt::EnsureApplication();
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return int(IDOK); });
    // The main frame and drawing template as the program makes them.
    auto app = std::make_unique<CWinApp>(L"DrawingCyclesBench");
    CFrameStartup startup;
    if (!startup.CreateDocTemplate(111))
        return 1;
    std::unique_ptr<CMainFrame> frame(dynamic_cast<CMainFrame*>(startup.CreateMainFrame()));
    if (!frame || !frame->LoadFrame(110, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return 1;
    app->m_pMainWnd = frame.get();
    frame->ShowWindow(SW_SHOW);

    // A part's drawing: outlines and holes with four pens.
    const std::string path = dir + "/part.qdxx";
    {
        startup.OpenNewDocument(true);
        auto* doc = dynamic_cast<COrvCADDoc*>(frame->GetActiveDoc());
        if (!doc)
            return 1;
        for (int i = 0; i < 60; ++i) {
            auto rect = std::make_unique<CRectangle>(Gdiplus::RectF((i % 10) * 12.0f, (i / 10) * 12.0f, 10, 10));
            rect->SetPen(static_cast<unsigned char>(i % 4));
            doc->AddShape(std::move(rect));
            doc->AddShape(
                std::make_unique<CEllipseArc>(Gdiplus::RectF((i % 10) * 12.0f + 3, (i / 10) * 12.0f + 3, 4, 4)));
        }
        if (!doc->OnSaveDocument(CString(kvt::Utf8ToWideStr(path).c_str())))
            return 1;
        doc->SetModifiedFlag(FALSE);
        doc->OnCloseDocument();
        kvt::PumpMessages();
    }
    CTcpMark& server = *CTcpMark::GetInstance();
    const int port = ListenOnLoopback(server);
    if (port == 0)
        return 1;
    const int fd = WhilePumping(server, [&] { return ConnectLoopback(port); });
    if (fd < 0)
        return 1;
    const std::string open = R"({"F":"ODC","DP":")" + path + "\"}#";
    const std::string close = R"({"F":"CDC","DC":["part.qdxx"]}#)";
    auto cycles = [&](int n) {
        return WhilePumping(server, [&] {
            for (int i = 0; i < n; ++i)
                if (!Ask(fd, open) || !Ask(fd, close))
                    return false;
            return true;
        });
    };

    std::printf("Drawings opened (\"ODC\") and closed (\"CDC\") by a host on the main window\n");
    if (!cycles(kWarmUp))
        return 1;
    std::vector<double> bytes, ms;
    for (int round = 0; round < kRounds; ++round) {
        const size_t before = mallinfo2().uordblks;
        const auto t0 = Clock::now();
        if (!cycles(kCyclesPerRound))
            return 1;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / kCyclesPerRound);
        bytes.push_back((double(mallinfo2().uordblks) - double(before)) / kCyclesPerRound);
    }
    const double held = Median(bytes);
    std::printf(
        "heap held per drawing opened and closed: median %.0f bytes (spread %.0f to %.0f, %d rounds of %d "
        "cycles; floor 0 bytes), %.1f ms a cycle, goal under %.0f bytes%s\n",
        held, *std::min_element(bytes.begin(), bytes.end()), *std::max_element(bytes.begin(), bytes.end()), kRounds,
        kCyclesPerRound, Median(ms), kGoalBytes, held < kGoalBytes ? "" : " NOT met");

    if (!SaveFollowsAStream(*app, *frame, fd, open, close))
        return 1;

    ::close(fd);
    server.StopTcp();
    app->CloseAllDocuments(TRUE);
    frame->DestroyWindow();
    frame.reset();
    app.reset();
    kvt::SetMessageBoxHandler(nullptr);
    SetCoreProgramFolderForTests(CString());
    std::filesystem::remove_all(dir);
    return 0;
}
