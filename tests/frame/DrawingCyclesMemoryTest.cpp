// A station that opens a drawing per part all day: a host opens and closes
// one drawing again and again through the remote server ("ODC", "CDC") on
// the main frame made as the program makes it (its drawing template with
// tabbed child frames and views, its look), and the heap in use stays where
// it was after the first cycles.
#include <malloc.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FrameStartup.h"
#include "FrameTestFolder.h"
#include "LoopbackPort.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "RemoteTestSupport.h"
#include "TcpMark.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

class DrawingCyclesMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        kvt::SetMessageBoxHandler([](const kvt::MessageBoxRequest&) { return int(IDOK); });
        m_app = std::make_unique<CWinApp>(L"DrawingCyclesMemoryTest");
        ASSERT_TRUE(m_startup.CreateDocTemplate(111));
        m_frame.reset(dynamic_cast<CMainFrame*>(m_startup.CreateMainFrame()));
        ASSERT_NE(nullptr, m_frame);
        ASSERT_TRUE(m_frame->LoadFrame(110, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        m_app->m_pMainWnd = m_frame.get();
        m_frame->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        EndFrameTest(m_app, m_frame);
        kvt::SetMessageBoxHandler(nullptr);
    }
    // One "ODC" and one "CDC" of the drawing, each answered and its windows
    // handled (shown, painted, gone) as the program's event loop does.
    void Cycle(CTcpMark& server, remotetest::Client& client, const std::string& path)
    {
        const auto open = remotetest::Exchange(server, client, R"({"F":"ODC","DP":")" + path + "\"}#");
        kvt::PumpMessages();
        const auto close = remotetest::Exchange(server, client,
                                                R"({"F":"CDC","DC":["part.qdxx"]})"
                                                "#");
        kvt::PumpMessages();
        ASSERT_EQ(1u, open.size());
        EXPECT_EQ(R"({"F":"ODC","DC":"part.qdxx","MSG":"","S":1}#)", open[0]);
        ASSERT_EQ(1u, close.size());
        EXPECT_NE(std::string::npos, close[0].find("\"S\":1")) << close[0];
    }

    FrameTestFolder m_folder{"kvt-drawing-cycles-"};
    CFrameStartup m_startup;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
};

TEST_F(DrawingCyclesMemoryTest, DrawingsOpenedAndClosedByAHostLeaveNoMemoryBehind)
{
    // The drawing a host opens: a few shapes with pens, saved.
    const std::string path = (m_folder.Dir() / "part.qdxx").string();
    {
        m_startup.OpenNewDocument(true);
        auto* doc = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
        ASSERT_NE(nullptr, doc);
        for (int i = 0; i < 4; ++i) {
            auto rect = std::make_unique<CRectangle>(Gdiplus::RectF(10.0f * i, 10, 8, 8));
            rect->SetPen(static_cast<unsigned char>(i));
            doc->AddShape(std::move(rect));
        }
        ASSERT_TRUE(doc->OnSaveDocument(CString(kvt::Utf8ToWideStr(path).c_str())));
        doc->OnCloseDocument();
        kvt::PumpMessages();
    }
    CTcpMark& server = *CTcpMark::GetInstance();
    server.SetListenAddress(L"127.0.0.1");
    server.SetPort(kvttest::UnusedLoopbackPort());
    server.SetTcpMark(1);
    server.Start();
    ASSERT_TRUE(server.IsListening());
    remotetest::Client client(server.GetPort());
    ASSERT_TRUE(client.Connected());

    // The first cycles fill what is made once (fonts, icons, the style's pictures).
    for (int i = 0; i < 20 && !HasFatalFailure(); ++i)
        Cycle(server, client, path);
    const size_t before = mallinfo2().uordblks;
    const int kCycles = 200;
    for (int i = 0; i < kCycles && !HasFatalFailure(); ++i)
        Cycle(server, client, path);
    const size_t after = mallinfo2().uordblks;
    // Each cycle held about 5 KB (the style's pictures of each view's scroll
    // bars); what is left is the allocator's noise.
    const double perCycle = (double(after) - double(before)) / kCycles;
    EXPECT_LT(perCycle, 1024.0) << "bytes held per drawing opened and closed";
    server.StopTcp();
}

}  // namespace
