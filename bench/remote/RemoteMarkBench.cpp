// Remote marking against the main window and one simulated card on the real
// mark clock: "M" to its "MS" as a ratio to the card's own time for the same
// job, and "GMS" round trips of 50 clients while the card marks as a ratio to
// "L" round trips of the same clients on the same server. Prints ratios
// measured in this run.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "CodePage.h"
#include "LoopbackBench.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MarkClock.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "TcpMark.h"
#include "UiThread.h"
#include "View.h"
#include "WinApp.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace benchnet;

// The document template makes its view through the runtime class. The empty OnDraw keeps drawing
// work out of the timings.
class CBenchView : public CView {
    DECLARE_DYNCREATE(CBenchView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CBenchView, CView)

constexpr int kRounds = 5;
constexpr int kPollClients = 50;
constexpr int kPollsPerClient = 20;

// Reads until the received bytes end a reply that contains what.
bool ReadReply(int fd, const std::string& what)
{
    // TCP may split one reply over several reads or join several replies in one. The whole text so
    // far is therefore searched after each read.
    std::string got;
    char buf[1024];
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        // Zero means the peer closed the connection and a negative value is an error; neither can
        // complete the reply.
        if (n <= 0)
            return false;
        got.append(buf, static_cast<size_t>(n));
        const size_t at = got.find(what);
        // The "#" must follow the match, because the terminator of an earlier reply may already be
        // in the buffer. With "MarkDone" wanted, a first reply ending in "#" plus half of the
        // second keeps the loop reading.
        if (at != std::string::npos && got.find('#', at) != std::string::npos)
            return true;
    }
    return false;
}

// Median microseconds of request round trips of clients at once.
double PollLatency(CTcpMark& server, int port, const std::string& request, const std::string& answer)
{
    return WhilePumping(server, [&] {
        // Each thread appends only to its own inner vector, so no lock is needed. The vectors are
        // merged after all the joins.
        std::vector<std::vector<double>> lat(kPollClients);
        std::vector<std::thread> threads;
        // The client number is captured by value because the loop goes on changing it. The
        // references stay valid since the threads are joined before the lambda returns.
        for (int c = 0; c < kPollClients; ++c)
            threads.emplace_back([&, c] {
                int fd = ConnectLoopback(port);
                // A client that cannot connect leaves its list empty and adds no samples to the
                // median.
                if (fd < 0)
                    return;
                for (int i = 0; i < kPollsPerClient; ++i) {
                    const auto t0 = Clock::now();
                    // MSG_NOSIGNAL turns a closed connection into an error return instead of a
                    // SIGPIPE that would end the process. A failure ends this client's polling but
                    // keeps the samples it already has.
                    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) <= 0 || !ReadReply(fd, answer))
                        break;
                    lat[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
                }
                close(fd);
            });
        for (auto& t : threads)
            t.join();
        std::vector<double> all;
        for (const auto& l : lat)
            all.insert(all.end(), l.begin(), l.end());
        return Median(all);
    });
}

}  // namespace

int main()
{
    // mkdtemp replaces the six trailing X characters in place, so the name must end with them and
    // the string must be writable.
    std::string dir = (std::filesystem::temp_directory_path() / "kvtremotemarkbenchXXXXXX").string();
    if (!mkdtemp(dir.data()))
        return 1;
    // An ofstream creates no folders, so this comes first. Each temporary stream below closes at
    // its semicolon, which puts the file on disk before the program folder is set.
    std::filesystem::create_directories(dir + "/config");
    std::ofstream(dir + "/config/KvtCAD.cfg") << "[FileBegin]\r\n[FileEnd]\r\n";
    std::ofstream(dir + "/config/MarkSim.cfg") << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=1\r\n[FileEnd]\r\n";
    std::ofstream(dir + "/config/ZdcPar.cfg")
        << "[FileBegin]\r\n[ZdcParList]\r\nCount=1\r\nName0=Fiber\r\n[FileEnd]\r\n";
    SetCoreProgramFolderForTests(CString(dir.c_str()));
    kvt::EnsureApplication();
    // Every message box is answered with IDOK at once, so the run never waits for a user.
    kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return int(IDOK); });
    CMarkClock::SetRealTime(1.0);
    InstallMarkShapeBinding();
    tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    sys.bDeviceService = 1;
    sys.bDeviceSetupDone = 1;
    sys.bAssocFirstDev = 0;
    auto app = std::make_unique<CWinApp>(L"RemoteMarkBench");
    auto frame = std::make_unique<CMainFrame>();
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return 1;
    // The application gets a plain pointer; the unique_ptr remains the owner and releases the
    // frame before the application at the end.
    app->m_pMainWnd = frame.get();
    auto* tmpl =
        new CMultiDocTemplate(114, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CBenchView));
    app->AddDocTemplate(tmpl);
    auto* doc = dynamic_cast<COrvCADDoc*>(tmpl->OpenDocumentFile(nullptr));
    CMarkMgr* mgr = frame->GetMarkMgr();
    const std::vector<tagDevPar> devs = mgr->GetAllDevices();
    // The cast gives null for a failed open as well as for another document class. Both this and
    // an empty list must be ruled out before devs[0] is read.
    if (!doc || devs.empty())
        return 1;
    // A job of known length: 240 mm of rectangles at the pens' speed.
    for (int i = 0; i < 2; ++i)
        doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(i * 5.0f, 40.0f, 40.0f, 20.0f)));
    const CString id = devs[0].strDevID;
    // markByDevId is given only a device id, so the document is tied to the device before the
    // first job.
    mgr->AssocDocToDev(doc->GetPathName(), id);
    CTcpMark& server = *CTcpMark::GetInstance();
    const int port = ListenOnLoopback(server);
    if (port == 0)
        return 1;
    frame->RefreshShapeLists();

    std::printf("Remote marking on a simulated card (real mark clock)\n");
    std::vector<double> cardMs, remoteMs;
    const std::string idText = kvt::WideToAnsiStr(id.str());
    // For an id X the request is {"F":"M","DS":["X"]}#, with "#" as its end mark.
    const std::string m = R"({"F":"M","DS":[")" + idText + "\"]}#";
    for (int round = 0; round < kRounds; ++round) {
        // The card's own time for the job, from the manager's call to its end.
        const auto c0 = Clock::now();
        WhilePumping(server, [&] { return mgr->markByDevId(id); });
        cardMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - c0).count());
        // Connecting comes before the clock starts, so only the request, the job and the reply are
        // timed. A failed round counts as 0, and a median of 0 is reported as a goal not met.
        const double remote = WhilePumping(server, [&] {
            int fd = ConnectLoopback(port);
            const auto t0 = Clock::now();
            const bool ok = fd >= 0 && send(fd, m.data(), m.size(), MSG_NOSIGNAL) > 0 && ReadReply(fd, "MarkDone");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            if (fd >= 0)
                close(fd);
            return ok ? ms : 0.0;
        });
        remoteMs.push_back(remote);
    }
    const double card = Median(cardMs), remote = Median(remoteMs);
    std::printf("\"M\" to \"MS\" (median of %d): %.1f ms, the card's own job %.1f ms: %.3fx\n", kRounds, remote, card,
                card > 0 ? remote / card : 0.0);
    // A card time of 1000 ms allows up to 1055 ms for the remote job.
    std::printf("  goal, within 1.05x of the card's time plus 5 ms: %s\n",
                remote > 0 && remote <= card * 1.05 + 5.0 ? "met" : "NOT met");

    // 50 clients polling "GMS" while the card marks, against "L" of the same clients.
    const double floorUs = PollLatency(server, port, R"({"F":"L"}#)", "Logged in");
    // This thread clears the flag while the marking thread reads it, hence the atomic. The "L"
    // floor is already measured, so no job started by that thread disturbs it.
    std::atomic<bool> marking{true};
    std::thread keep([&] {
        while (marking)
            mgr->markByDevId(id);
    });
    const double gmsUs = PollLatency(server, port, R"({"F":"GMS"}#)", "\"GMS\"");
    marking = false;
    // Joining directly would block this thread, which must go on stopping the job and pumping
    // messages until the marking thread ends.
    auto joined = std::async(std::launch::async, [&] { keep.join(); });
    while (joined.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        // The stop is repeated because the thread may have read the flag as true just before it
        // was cleared and start one more job after the first stop.
        mgr->StopMark(L"", 1);
        kvt::PumpMessages();
    }
    std::printf("%d clients polling \"GMS\" while the card marks: median %.0f us, \"L\" floor %.0f us: %.2fx\n",
                kPollClients, gmsUs, floorUs, floorUs > 0 ? gmsUs / floorUs : 0.0);
    std::printf("  goal, median latency within 3x of the \"L\" floor: %s\n",
                gmsUs > 0 && floorUs > 0 && gmsUs <= 3 * floorUs ? "met" : "NOT met");

    // Documents close while the frame and application still exist, and the frame goes before the
    // application that points to it. The temporary folder is removed last, once the program folder
    // no longer names it.
    app->CloseAllDocuments(TRUE);
    frame->DestroyWindow();
    frame.reset();
    app.reset();
    kvt::SetMessageBoxHandler(nullptr);
    SetCoreProgramFolderForTests(CString());
    std::filesystem::remove_all(dir);
    return 0;
}
