// The remote marking commands end to end: hosts on loopback TCP drive the
// real main window, its drawings and two simulated cards on the manual mark
// clock.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QToolBar>
#include <QUuid>
#include <QVariant>

#include "ActionCmdUI.h"
#include "BaseMarkMgr.h"
#include "BaseShape.h"
#include "CodePage.h"
#include "CustOpenFileDlg.h"
#include "DevBroadcast.h"
#include "DlgMarkMcd.h"
#include "DocFileKind.h"
#include "DropFiles.h"
#include "EarlierDrawing.h"
#include "FileDialog.h"
#include "FileLineTextParts.h"
#include "Fonts.h"
#include "FrameTestFolder.h"
#include "GeneratedDxf.h"
#include "GroupShape.h"
#include "IdlePass.h"
#include "Kernel.h"
#include "Lang.h"
#include "LoopbackPort.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MarkAdaptor.h"
#include "MarkClock.h"
#include "MarkMgr.h"
#include "MarkShapeBinding.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "PackedIllustrator.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "RemoteTestSupport.h"
#include "SerialTextParts.h"
#include "SimCard.h"
#include "UiTextSource.h"
#include "UiThread.h"
#include "VectorLimits.h"
#include "VectorReaders.h"
#include "View.h"
#include "WinApp.h"

namespace {

class CRemoteTestView : public CView {
    DECLARE_DYNCREATE(CRemoteTestView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CRemoteTestView, CView)

constexpr WORD kDoor = 1u << 3;
constexpr WORD kStop = 1u << 4;
// How long what is waited for may take: a reply comes at once on an idle
// machine, but a big file's read may take seconds on a loaded one.
constexpr int kEventuallyMs = 30000;

using remotetest::Client;

// A host on a pseudo-terminal that the server takes as COM1 while it lives.
struct SerialHost {
    explicit SerialHost(CTcpMark& server, int baud = 6) : server(server)
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        setenv("KVT_COM_PORTS", (std::string("1=") + name).c_str(), 1);
        server.SetComParams(0, baud, 1, 0, 0, 1);
        server.Start();
    }
    ~SerialHost()
    {
        server.SetComParams(0, 6, 1, 0, 0, 0);
        server.CloseCom();
        unsetenv("KVT_COM_PORTS");
        if (master >= 0)
            close(master);
        if (slave >= 0)
            close(slave);
    }
    SerialHost(const SerialHost&) = delete;
    SerialHost& operator=(const SerialHost&) = delete;

    CTcpMark& server;
    int master = -1, slave = -1;
};

class RemoteMarkTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    // The drawings' view: one that draws nothing, unless a test looks at drawing.
    virtual const CRuntimeClass* ViewClass() const { return RUNTIME_CLASS(CRemoteTestView); }

    void SetUp() override
    {
        m_folder = std::make_unique<FrameTestFolder>("kvt-remote-mark-");
        const auto config = m_folder->Dir() / "config";
        std::ofstream(config / "MarkSim.cfg") << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=2\r\n[FileEnd]\r\n";
        std::ofstream(config / "ZdcPar.cfg") << "[FileBegin]\r\n[ZdcParList]\r\nCount=2\r\nName0=Fiber\r\nName1=Co2\r\n"
                                                "[Fiber]\r\nDOOR_IN=3\r\nSTOP_IN_HIGH=16\r\nSTOP_TEXT4=E-stop\r\n"
                                                "[Co2]\r\nDOOR_IN=3\r\n[FileEnd]\r\n";
        CMarkClock::SetManual();
        InstallMarkShapeBinding();
        RecordBoxes();
        tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
        sys.bDeviceService = 1;
        sys.bDeviceSetupDone = 1;
        sys.bAssocFirstDev = 0;
        m_tmpl = StartFrameTest(m_app, m_frame, L"RemoteMarkTest", 113, RUNTIME_CLASS(COrvCADDoc),
                                RUNTIME_CLASS(CMDIChildWndEx), ViewClass());
        ASSERT_NE(nullptr, m_tmpl);
        m_mgr = m_frame->GetMarkMgr();
        for (const tagDevPar& d : m_mgr->GetAllDevices())
            m_ids.push_back(kvt::WideToAnsiStr(d.strDevID.str()));
        ASSERT_EQ(m_ids.size(), 2u);
        m_server = CTcpMark::GetInstance();
        m_port = kvttest::UnusedLoopbackPort();
        m_server->SetPort(m_port);
        m_server->SetListenAddress(L"127.0.0.1");
        m_server->SetTcpMark(1);
        m_server->Start();
        ASSERT_TRUE(m_server->IsListening());
        m_client = Connect();
    }
    void TearDown() override
    {
        m_client.reset();
        if (m_mgr) {
            m_mgr->StopMark(L"", 1);
            ForgetManagerSettings();
        }
        if (m_server)
            m_server->SetOpenFolders(L"");
        CMarkClock::SetRealTime(1.0);
        EndFrameTest(m_app, m_frame);
        kvt::SetMessageBoxHandler({});
        m_folder.reset();
    }

    // Message boxes are answered OK and their texts kept in m_boxes.
    void RecordBoxes()
    {
        kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return int(IDOK);
        });
    }

    // The marking manager and the server outlive the frame (one of each per
    // process): the offsets a test's host set go back to none, or the next
    // test marks with them, and the cards' last texts go, or the next test's
    // host reads them (the next frame reads the parameter sets anew).
    void ForgetManagerSettings()
    {
        m_mgr->SetOffsetValues(0, 0, 0, 0, 0);
        for (const tagDevPar& d : m_mgr->GetAllDevices())
            if (CMarkAdaptor* card = m_mgr->GetAdaptorById(d.strDevID))
                card->SetLastMarkTexts({});
    }

    std::unique_ptr<Client> Connect()
    {
        const size_t before = m_server->GetClientCount();
        auto client = std::make_unique<Client>(m_port);
        EXPECT_TRUE(client->Connected());
        Pump([&] { return m_server->GetClientCount() > before; });
        return client;
    }
    // Runs the UI and the mark clock until pred holds (bounded).
    bool Pump(const std::function<bool()>& pred, int ms = kEventuallyMs, double clockStep = 0)
    {
        for (int waited = 0; waited < ms; waited += 2) {
            kvt::PumpMessages();
            m_server->Poll();
            if (clockStep > 0)
                CMarkClock::Advance(clockStep);
            if (pred())
                return true;
            Sleep(2);
        }
        return false;
    }
    // The next n replies to client, with the mark clock standing still.
    std::vector<std::string> Replies(Client& client, size_t n = 1, double clockStep = 0, int ms = kEventuallyMs)
    {
        std::vector<std::string> replies;
        Pump(
            [&] {
                client.Drain();
                std::string r;
                while (replies.size() < n && client.TakeReply(r))
                    replies.push_back(r);
                return replies.size() >= n;
            },
            ms, clockStep);
        return replies;
    }
    std::string Ask(const std::string& request, Client* client = nullptr)
    {
        Client& c = client ? *client : *m_client;
        c.Send(request + "#");
        const std::vector<std::string> r = Replies(c);
        return r.empty() ? std::string() : r[0];
    }

    // A drawing saved at path (one rectangle 20 x 10 from the origin per caption).
    COrvCADDoc* NewDrawing(const std::string& name, const std::vector<std::wstring>& captions = {L""})
    {
        auto* doc = dynamic_cast<COrvCADDoc*>(m_tmpl->OpenDocumentFile(nullptr));
        if (!doc)
            return nullptr;
        float x = 0.0f;
        for (const std::wstring& caption : captions) {
            auto shape = std::make_unique<CRectangle>(Gdiplus::RectF(x, 10.0f, 20.0f, 10.0f));
            shape->SetCaption(caption.c_str());
            doc->AddShape(std::move(shape));
            x += 30.0f;
        }
        const CString path = CString(kvt::Utf8ToWideStr(PathOf(name)).c_str());
        EXPECT_TRUE(doc->OnSaveDocument(path));
        doc->SetPathName(path, FALSE);
        return doc;
    }
    // Speed 100, power 20, frequency 30, pulse width 4, colour 255.
    static void SetKnownPen(tagPenPar& pen)
    {
        pen.fSpeed = 100;
        pen.fPower = 20;
        pen.fFreq = 30;
        pen.nPulseWidth = 4;
        pen.nColor = 255;
    }
    std::string PathOf(const std::string& name) const { return (m_folder->Dir() / name).string(); }
    CSimCard* Card(int i) { return m_mgr->GetSimCard(CString(kvt::AnsiToWideStr(m_ids[i]).c_str())); }
    int IoIndex(int i) { return m_mgr->GetDeviceByID(CString(kvt::AnsiToWideStr(m_ids[i]).c_str())); }
    // Sets a card's inputs and waits until the frame's IO state shows them.
    void SetInputs(int i, WORD value)
    {
        Card(i)->SetInPorts(value);
        EXPECT_TRUE(Pump([&] {
            const tagDevIoState s = m_frame->GetDevIoState(IoIndex(i));
            return s.bDoorClosed == !(value & kDoor) && s.bStopReleased == !(value & kStop);
        }));
    }
    // The lowest x the laser reached in a card's last pass.
    double LaserMinX(int i)
    {
        double x = 1e9;
        for (const tagMarkVector& v : Card(i)->GetLastVectors())
            if (v.bLaserOn)
                x = std::min(x, v.x);
        return x;
    }
    std::string Ms(const char* name, int i, int ok, const char* msg)
    {
        return std::string(R"({"F":")") + name + R"(","DS":[")" + m_ids[i] + R"("],"S":)" + std::to_string(ok) +
               R"(,"MSG":")" + msg + "\"}#";
    }
    std::string Bound(int i, const std::string& title)
    {
        return Ask(R"({"F":"DAD","DC":")" + title + R"(","DS":")" + m_ids[i] + "\"}");
    }
    // A message box told the operator all of the parts.
    bool Told(const std::vector<std::wstring>& parts) const
    {
        return std::any_of(m_boxes.begin(), m_boxes.end(), [&](const std::wstring& box) {
            return std::all_of(parts.begin(), parts.end(),
                               [&](const std::wstring& p) { return box.find(p) != std::wstring::npos; });
        });
    }

    std::unique_ptr<FrameTestFolder> m_folder;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CMainFrame> m_frame;
    CMultiDocTemplate* m_tmpl = nullptr;
    CMarkMgr* m_mgr = nullptr;
    CTcpMark* m_server = nullptr;
    int m_port = 0;
    std::unique_ptr<Client> m_client;
    std::vector<std::string> m_ids;
    std::vector<std::wstring> m_boxes;
};

// The host's whole road: open a drawing, bind it, mark it, poll, mark it
// again moved and turned, and stop.
TEST_F(RemoteMarkTest, AHostOpensBindsMarksPollsAndMarksWithOffsets)
{
    COrvCADDoc* saved = NewDrawing("part.qdxx");
    ASSERT_NE(saved, nullptr);
    saved->OnCloseDocument();
    const std::string path = PathOf("part.qdxx");
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + path + "\"}"), R"({"F":"ODC","DC":"part.qdxx","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + path + "\"}"),
              R"({"F":"ODC","DC":"part.qdxx","MSG":"[CodeErr]:File Already Open","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"GADC"})"), R"({"F":"GADC","DC":["part.qdxx"],"MSG":"","S":1}#)");
    EXPECT_EQ(Bound(0, "part.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"GDAD","DS":")" + m_ids[0] + "\"}"), R"({"F":"GDAD","DC":["part.qdxx"],"MSG":"","S":1}#)");

    const std::string gms = R"({"F":"GMS","DS":[")" + m_ids[0] + R"(",")" + m_ids[1] + "\"]}";
    EXPECT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(gms), R"({"F":"GMS","MS":[{"DS":")" + m_ids[0] + R"(","S":1},{"DS":")" + m_ids[1] +
                            R"(","S":0}],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(Ask(gms).find(R"("S":1},)"), std::string::npos) << "the card is free again";
    const double plain = LaserMinX(0);
    EXPECT_NEAR(plain, 0.0, 0.5);

    // Moved by 5 in x; the card's picture of the pass shows it there.
    std::filesystem::create_directories(m_folder->Dir() / "svg");
    Card(0)->SetSvgFolder(CString((m_folder->Dir() / "svg").wstring().c_str()));
    EXPECT_EQ(Ask(R"({"F":"MR","DS":[")" + m_ids[0] + R"("],"O":[[{"X":5}]]})"),
              R"({"F":"MR","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MRS", 0, 1, "MarkDone")});
    EXPECT_NEAR(LaserMinX(0), plain + 5.0, 0.01);
    std::ifstream svg(m_folder->Dir() / "svg" / (m_ids[0] + ".svg"));
    const std::string picture((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    char corner[64];
    std::snprintf(corner, sizeof corner, "x1=\"%.4f\"", plain + 5.0);
    EXPECT_NE(picture.find(corner), std::string::npos) << picture.substr(0, 400);
    Card(0)->SetSvgFolder(L"");

    // A stop ends the mark that runs; its worker says so, always after the
    // stop's own reply (a few rounds: the worker answers from its thread).
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(Ask(R"({"F":"M"})"), R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
        m_client->Send(std::string(R"({"F":"ST"})") + "#");
        EXPECT_EQ(Replies(*m_client, 2), (std::vector<std::string>{R"({"F":"ST","S":1}#)", Ms("MS", 0, 0, "Cancle")}))
            << "round " << round;
        EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0; }));
    }
}

TEST_F(RemoteMarkTest, DeviceAndDocumentCommandsAnswerAsTheProtocolSays)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    std::ofstream(m_folder->Dir() / "note.xyz") << "x";
    std::filesystem::create_directories(m_folder->Dir() / "sub.qdxx");
    // Vector files that give nothing: refused with the reader's reason, or,
    // past a bound on what a drawing may unpack to and hold, as too large.
    for (const char* name : {"big.ai", "big.gbr"}) {
        std::ofstream(m_folder->Dir() / name) << "%!PS\n";
        std::filesystem::resize_file(m_folder->Dir() / name, (2 << 20) + 1);
    }
    std::ofstream(m_folder->Dir() / "packed.ai")
        << kvttest::PackedIllustrator("0 0 m\n", size_t(100) << 20, "100 200 l\n").toStdString();
    // Past the readers' bound on a file's size (a hole in the file: nothing written).
    std::ofstream(m_folder->Dir() / "huge.dxf") << "0\nSECTION\n";
    std::filesystem::resize_file(m_folder->Dir() / "huge.dxf", uintmax_t(VECTOR_MAX_FILE_BYTES) + 1);
    // Uses each placing the next, 200,000 deep (following them once ended
    // the program out of stack).
    {
        std::ofstream deep(m_folder->Dir() / "deep.svg");
        deep << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
                "<use xlink:href='#u0'/><defs>";
        for (int i = 0; i < 200000; ++i)
            deep << "<use id='u" << i << "' xlink:href='#u" << i + 1 << "'/>";
        deep << "<rect id='u200000' width='5' height='5'/></defs></svg>";
    }
    const std::string deepWhy =
        "the file nests its elements more than 64 levels deep (what a use places counts one level below the use)";
    const std::string dir = m_folder->Dir().string();
    const std::string a = m_ids[0];
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"GADS"})", R"({"F":"GADS","DS":[")" + a + R"(",")" + m_ids[1] + R"("],"MSG":"","S":1}#)"},
        {R"({"F":"ODC"})", R"({"F":"ODC","DC":"","MSG":"[CodeErr]:No Path","S":0}#)"},
        {R"({"F":"ODC","DP":"a.qdxx"})", R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/none.qdxx"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/note.xyz"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/sub.qdxx"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/big.ai"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:the file is not an Illustrator drawing","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/big.gbr"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:an extended command is not closed","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/packed.ai"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Too Large","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/huge.dxf"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Too Large","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/deep.svg"})",
         R"({"F":"ODC","DC":"","MSG":"[CodeErr]:)" + deepWhy + R"(","S":0}#)"},
        {R"({"F":"ODC","DP":")" + dir + R"(/a.qdxx"})",
         R"({"F":"ODC","DC":"a.qdxx","MSG":"[CodeErr]:File Already Open","S":1}#)"},
        {R"({"F":"CDC","DC":[]})", R"({"F":"CDC","MSG":"[Code Error]:Not Send Doc","S":0,"DC":[]}#)"},
        {R"({"F":"CDC","DC":"a.qdxx"})", R"({"F":"CDC","MSG":"[Code Error]:Not Send Doc","S":0,"DC":[]}#)"},
        {R"({"F":"CDC","DC":["b"]})", R"({"F":"CDC","DC":[],"MSG":"[Code Error]:No Doc Open","S":0}#)"},
        {R"({"F":"SDC","DC":["b"]})", R"({"F":"SDC","DC":[],"MSG":"[Code Error]:No Doc Open","S":0}#)"},
        {R"({"F":"SDC","DC":["a.qdxx"]})", R"({"F":"SDC","DC":["a.qdxx"],"MSG":"Docs are already Save","S":1}#)"},
        {R"({"F":"DAD","DS":")" + a + "\"}", R"({"F":"DAD","MSG":"[CodeErr]:Not Send Doc","S":0}#)"},
        {R"({"F":"DAD","DC":"a.qdxx"})", R"({"F":"DAD","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"DAD","DC":"b","DS":")" + a + "\"}", R"({"F":"DAD","MSG":"","S":0}#)"},
        {R"({"F":"DAD","DC":"a.qdxx","DS":")" + a + "\"}", R"({"F":"DAD","MSG":"","S":1}#)"},
        {R"({"F":"GDAD"})", R"({"F":"GDAD","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"GDAD","DS":"X"})", R"({"F":"GDAD","DC":[],"MSG":"[CodeErr]:Not Available Dev","S":0}#)"},
        {R"({"F":"GDAD","DS":")" + a + "\"}", R"({"F":"GDAD","DC":["a.qdxx"],"MSG":"","S":1}#)"},
        {R"({"F":"CDAD"})", R"({"F":"CDAD","MSG":"[CodeErr]:Not Send Devs","S":0}#)"},
        {R"({"F":"CDAD","DS":"X"})", R"({"F":"CDAD","MSG":"","S":0}#)"},
        {R"({"F":"CDAD","DS":")" + a + "\"}", R"({"F":"CDAD","MSG":"","S":1}#)"},
        {R"({"F":"GDAD","DS":")" + a + "\"}", R"({"F":"GDAD","DC":[],"MSG":"","S":1}#)"},
        {R"({"F":"GPL"})", R"({"F":"GPL","PL":["Fiber","Co2"],"MSG":"","S":0}#)"},
        {R"({"F":"SDAP","P":"Co2"})", R"({"F":"SDAP","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"SDAP","DS":")" + a + "\"}", R"({"F":"SDAP","MSG":"[CodeErr]:Not Send Param","S":0}#)"},
        {R"({"F":"SDAP","DS":"X","P":"Co2"})", R"({"F":"SDAP","MSG":"[CodeErr]:Not Available Dev","S":0}#)"},
        {R"({"F":"SDAP","DS":")" + a + R"(","P":"Nope"})", R"({"F":"SDAP","MSG":"","S":0}#)"},
        {R"({"F":"SDAP","DS":")" + a + R"(","P":"Co2"})", R"({"F":"SDAP","MSG":"","S":1}#)"},
        {R"({"F":"GDAP","DS":")" + a + "\"}", R"({"F":"GDAP","P":"Co2","MSG":"","S":1}#)"},
        {R"({"F":"GDAP","DS":"X"})", R"({"F":"GDAP","P":"","MSG":"","S":0}#)"},
        {R"({"F":"GDAP"})", R"({"F":"GDAP","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"CDC","DC":["b","a.qdxx"]})", R"({"F":"CDC","DC":["a.qdxx"],"MSG":"Docs are already Closed","S":1}#)"},
        {R"({"F":"GADC"})", R"({"F":"GADC","DC":[],"MSG":"","S":1}#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    EXPECT_TRUE(m_boxes.empty()) << "no remote command asks anything";
    // A refused path is logged with the reason.
    const std::string log = coretest::ReadWholeRunLog();
    for (const char* why : {"refused a.qdxx: not an absolute path", "/none.qdxx: not an existing file",
                            "/sub.qdxx: not an existing file", "/note.xyz: not a drawing or vector file"})
        EXPECT_NE(log.find(why), std::string::npos) << why;
}

// ODC opens only from the folders ODCFOLDERS names, canonical paths compared.
TEST_F(RemoteMarkTest, OpenFoldersLimitWhatHostsMayOpen)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    std::filesystem::create_directories(m_folder->Dir() / "jobs");
    std::filesystem::copy_file(m_folder->Dir() / "a.qdxx", m_folder->Dir() / "jobs" / "b.qdxx");
    const std::string dir = m_folder->Dir().string();
    m_server->SetOpenFolders(CString(kvt::AnsiToWideStr(dir + "/jobs;/nonexistent").c_str()));
    const std::string refused = R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)";
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + dir + R"(/a.qdxx"})"), refused);
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + dir + R"(/jobs/../a.qdxx"})"), refused);
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + dir + R"(/jobs/b.qdxx"})"), R"({"F":"ODC","DC":"b.qdxx","MSG":"","S":1}#)");
    m_server->SetOpenFolders(L"");
}

// Under the Chinese code page a host names files in GBK, as the settings
// name folders: a drawing in a Chinese folder opens, is saved and takes a
// vector file from there, and a simulated card reads its control file and
// writes its picture there, as under UTF-8.
TEST_F(RemoteMarkTest, UnderTheChineseCodePageChinesePathsWorkAsUnderUtf8)
{
    const std::wstring folder = kvt::Utf8ToWideStr(m_folder->Dir().string()) + L"/图纸";
    const std::string fsFolder = kvt::WideToUtf8Str(folder);
    std::filesystem::create_directories(fsFolder);
    COrvCADDoc* doc = NewDrawing("图纸/零件.qdxx");
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    std::ofstream(fsFolder + "/标志.txt") << "0,0\n40,0\n40,10\n0,0\n";
    std::ofstream(fsFolder + "/卡.io") << "IN=5\n";
    struct tagCodePage {
        tagCodePage() { kvt::SetAnsiCodePage("CP936"); }
        ~tagCodePage() { kvt::SetAnsiCodePage(""); }
    } chinese;
    auto gbk = [](const std::wstring& text) { return kvt::EncodeCodePage(936, text); };
    const std::string title = gbk(L"零件.qdxx");
    m_server->SetOpenFolders(CString(folder.c_str()));
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + gbk(folder + L"/零件.qdxx") + "\"}"),
              R"({"F":"ODC","DC":")" + title + R"(","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":")" + title + R"(","P":[{"N":0,"FP":")" + gbk(folder + L"/标志.txt") + "\"}]}"),
              R"({"F":"SPI","S":1,"MSG":""}#)");
    EXPECT_EQ(Ask(R"({"F":"SDC","DC":[")" + title + "\"]}"),
              R"({"F":"SDC","DC":[")" + title + R"("],"MSG":"Docs are already Save","S":1}#)");
    m_server->SetOpenFolders(L"");

    // The cards' settings file in GBK, taken by cards that stay open.
    std::ofstream(m_folder->Dir() / "config" / "MarkSim.cfg")
        << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=2\r\nIoFile=" << gbk(folder + L"/卡.io")
        << "\r\nSvgFolder=" << gbk(folder) << "\r\n[FileEnd]\r\n";
    m_mgr->ReInitDevices(L"", false, 0, nullptr);
    struct tagCardFiles {
        CSimCard* card;
        ~tagCardFiles()
        {
            card->SetIoFile(L"");
            card->SetSvgFolder(L"");
        }
    } forget{Card(0)};
    EXPECT_EQ(Ask(R"({"F":"GIS","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"GIS","I":[{"DS":")" + m_ids[0] + R"(","S":5}],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"ME","DC":")" + title + R"(","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_TRUE(std::filesystem::is_regular_file(fsFolder + "/" + m_ids[0] + ".svg"));
    CString where;
    EXPECT_TRUE(Card(0)->GetSvgError(where).IsEmpty()) << kvt::WideToUtf8Str(where.str());
    // A folder that is not there is named as the settings name it.
    Card(0)->SetSvgFolder(CString((folder + L"/无").c_str()));
    EXPECT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_FALSE(Card(0)->GetSvgError(where).IsEmpty());
    EXPECT_EQ(where.str(), folder + L"/无");
}

// A vector file that "ODC" opens answers with its drawing's title; asked
// again it is found open, not opened twice. The drawing is bound to the
// first device, so "GDAD" lists it and "M" marks it.
TEST_F(RemoteMarkTest, AVectorFileOpensOnceAndIsBoundToTheFirstDevice)
{
    CParaMgr::Instance()->m_SysPar.bAssocFirstDev = 1;
    std::ofstream(m_folder->Dir() / "logo.svg")
        << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">)"
        << R"(<rect x="0" y="0" width="20" height="10" fill="none" stroke="black"/></svg>)";
    const std::string odc = R"({"F":"ODC","DP":")" + PathOf("logo.svg") + "\"}";
    EXPECT_EQ(Ask(odc), R"({"F":"ODC","DC":"logo.svg","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(odc), R"({"F":"ODC","DC":"logo.svg","MSG":"[CodeErr]:File Already Open","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"GADC"})"), R"({"F":"GADC","DC":["logo.svg"],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"GDAD","DS":")" + m_ids[0] + "\"}"), R"({"F":"GDAD","DC":["logo.svg"],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    CParaMgr::Instance()->m_SysPar.bAssocFirstDev = 0;
}

// A host's drawing is read on a worker, however long that takes: its later
// requests wait for its reply, in order, while another host is answered,
// finds no such drawing yet, and asks for the same file, which then opens
// once. Nothing asks the operator anything.
TEST_F(RemoteMarkTest, ABigFileAHostOpensHoldsNoOtherHost)
{
    remotetest::GatedReader gate;
    const std::string path = PathOf("big.kvtgate");
    std::ofstream(path) << "0,0\n40,0\n40,10\n";
    const std::string odc = R"({"F":"ODC","DP":")" + path + "\"}";
    m_client->Send(odc + "#" + R"({"F":"GADC"}#)");
    ASSERT_TRUE(Pump([&] { return gate.Waiting() == 1; }));
    EXPECT_NE(gate.LastThread(), std::this_thread::get_id()) << "read off the UI thread";
    auto other = Connect();
    EXPECT_EQ(Ask(R"({"F":"GADC"})", other.get()), R"({"F":"GADC","DC":[],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"CDC","DC":["big.kvtgate"]})", other.get()),
              R"({"F":"CDC","DC":[],"MSG":"[Code Error]:No Doc Open","S":0}#)");
    other->Send(odc + "#");
    ASSERT_TRUE(Pump([&] { return gate.Waiting() == 2; }));
    EXPECT_TRUE(Replies(*m_client, 1, 0, 100).empty());

    gate.Open();
    const std::vector<std::string> first = Replies(*m_client, 2);
    const std::vector<std::string> second = Replies(*other, 1);
    ASSERT_EQ(first.size(), 2u);
    ASSERT_EQ(second.size(), 1u);
    // Whichever read ends first opens the drawing; the other finds it open.
    const std::string opened = R"({"F":"ODC","DC":"big.kvtgate","MSG":"","S":1}#)";
    const std::string found = R"({"F":"ODC","DC":"big.kvtgate","MSG":"[CodeErr]:File Already Open","S":1}#)";
    EXPECT_TRUE((first[0] == opened && second[0] == found) || (first[0] == found && second[0] == opened))
        << first[0] << second[0];
    EXPECT_EQ(first[1], R"({"F":"GADC","DC":["big.kvtgate"],"MSG":"","S":1}#)");
    EXPECT_EQ(m_frame->GetAllDocs().size(), 1u);
    EXPECT_EQ(m_server->GetRequestsAside(), 0u);
    EXPECT_TRUE(m_boxes.empty());
}

// The main window on show with the program's drawing view: the window's own
// work with a drawing a host opened (building it, its first picture) is done
// on the UI thread, between the requests of every host.
class RemoteDrawingViewTest : public RemoteMarkTest {
protected:
    const CRuntimeClass* ViewClass() const override { return RUNTIME_CLASS(COrvCADView); }
    void SetUp() override
    {
        RemoteMarkTest::SetUp();
        if (!HasFatalFailure())
            m_frame->ShowWindow(SW_SHOW);
        m_nSliceWas = COrvCADView::GetFirstPictureSlice();
    }
    void TearDown() override
    {
        COrvCADView::SetFirstPictureSlice(m_nSliceWas);
        RemoteMarkTest::TearDown();
    }
    int m_nSliceWas = 0;
};

// A big drawing a host opens is answered as soon as it is built, placed at
// the centre (on the worker that read it): its first picture is made
// afterwards, in slices of the UI thread with every host served between
// them (the other host asks and is answered while it is still being made),
// and its shapes are flattened once, not once for each of the frame, the
// view and the object list that ask for a repaint.
TEST_F(RemoteDrawingViewTest, ABigDrawingAHostOpensIsDrawnOnceWhileTheOtherHostIsAnswered)
{
    COrvCADView::SetFirstPictureSlice(1);
    std::ofstream(PathOf("big.dxf")) << kvttest::MakeDxf(30000);
    auto other = Connect();
    m_client->Send(R"({"F":"ODC","DP":")" + PathOf("big.dxf") + "\"}#");
    EXPECT_EQ(Replies(*m_client, 1, 0, 60000),
              std::vector<std::string>{R"({"F":"ODC","DC":"big.dxf","MSG":"","S":1}#)"});
    auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsPicturePartial()) << "the open's reply waited for the picture";
    EXPECT_EQ(Ask(R"({"F":"GADC"})", other.get()), R"({"F":"GADC","DC":["big.dxf"],"MSG":"","S":1}#)");
    EXPECT_TRUE(view->IsPicturePartial()) << "the other host waited for the picture";
    EXPECT_TRUE(Pump([&] { return !view->IsPicturePartial(); }, 60000));
    CDocument* doc = m_frame->GetActiveDoc();
    auto* drawing = doc ? dynamic_cast<COrvCADDoc*>(doc) : nullptr;
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(drawing->GetShapeVector().size(), 1u);
    const auto* group = dynamic_cast<const CGroupShape*>(drawing->GetShapeVector()[0]);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(view->GetPathCache().GetShapesMade(), group->GetChildCount()) << "each shape flattened once";
    const Gdiplus::RectF r = group->GetRectangle();
    EXPECT_NEAR(r.X + r.Width / 2, 0, 1e-3);
    EXPECT_NEAR(r.Y - r.Height / 2, 0, 1e-3);
    EXPECT_TRUE(m_boxes.empty());
}

// A big drawing another host closes while its first picture is painted aside
// (its outlines all flattened) goes at once, with the work on it; the
// drawing opened again is drawn whole.
TEST_F(RemoteDrawingViewTest, ADrawingClosedWhileItsFirstPictureIsPaintedGoesCleanly)
{
    COrvCADView::SetFirstPictureSlice(1);
    std::ofstream(PathOf("big.dxf")) << kvttest::MakeDxf(30000);
    const std::string odc = R"({"F":"ODC","DP":")" + PathOf("big.dxf") + "\"}";
    auto other = Connect();
    for (int round = 0; round < 2; ++round) {
        m_client->Send(odc + "#");
        ASSERT_EQ(Replies(*m_client, 1, 0, 60000),
                  std::vector<std::string>{R"({"F":"ODC","DC":"big.dxf","MSG":"","S":1}#)"})
            << round;
        auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        auto* drawing = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
        ASSERT_TRUE(view && drawing && drawing->GetShapeVector().size() == 1u);
        const auto* group = dynamic_cast<const CGroupShape*>(drawing->GetShapeVector()[0]);
        ASSERT_NE(group, nullptr);
        const size_t shapes = group->GetChildCount();
        if (round == 1) {
            EXPECT_TRUE(Pump([&] { return !view->IsPicturePartial(); }, 60000));
            break;
        }
        ASSERT_TRUE(Pump([&] { return view->GetPathCache().GetShapesMade() >= shapes; }, 60000));
        EXPECT_EQ(Ask(R"({"F":"CDC","DC":["big.dxf"]})", other.get()),
                  R"({"F":"CDC","DC":["big.dxf"],"MSG":"Docs are already Closed","S":1}#)");
        EXPECT_EQ(Ask(R"({"F":"GADC"})", other.get()), R"({"F":"GADC","DC":[],"MSG":"","S":1}#)");
        Pump([] { return false; }, 100);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A drawing of one shape of a million segments that a host opens (a DXF's
// LWPOLYLINE, an Illustrator path of curves) is flattened a piece at a time
// in its first picture, as a drawing of many shapes is: the open is answered
// and another host's "GMS" too while the shape is still being flattened;
// the picture it ends with is the one the view paints whole; a drawing
// closed while its shape is half flattened goes cleanly.
TEST_F(RemoteDrawingViewTest, AHostIsAnsweredWhileAShapeOfAMillionSegmentsIsFlattened)
{
    COrvCADView::SetFirstPictureSlice(1);
    {
        std::ofstream dxf(PathOf("one.dxf"));
        dxf << "0\nSECTION\n2\nENTITIES\n0\nLWPOLYLINE\n8\nCUT\n90\n1000000\n70\n0\n";
        char b[64];
        for (int i = 0; i < 1000000; ++i) {
            const double r = 1 + 60.0 * i / 1000000, a = i * 0.05;
            std::snprintf(b, sizeof b, "10\n%.4f\n20\n%.4f\n", r * std::cos(a), r * std::sin(a));
            dxf << b;
        }
        dxf << "0\nENDSEC\n0\nEOF\n";
    }
    const std::string loop = "40.5 40.2 40.8 40.6 41 41 c\n41 41 40.6 40.5 40 40 c\n";
    std::ofstream(PathOf("one.ai"), std::ios::binary)
        << kvttest::PackedIllustrator("40 40 m\n", 8 + loop.size() * 500000, loop).toStdString();
    auto other = Connect();
    const struct {
        std::string name;
        bool bCloseHalfMade;
    } rounds[] = {{"one.dxf", false}, {"one.ai", false}, {"one.dxf", true}};
    for (const auto& [name, closeHalfMade] : rounds) {
        SCOPED_TRACE(name);
        const std::string cdc = R"({"F":"CDC","DC":[")" + name + "\"]}";
        const std::string closed = R"({"F":"CDC","DC":[")" + name + R"("],"MSG":"Docs are already Closed","S":1}#)";
        m_client->Send(R"({"F":"ODC","DP":")" + PathOf(name) + "\"}#");
        ASSERT_EQ(Replies(*m_client, 1, 0, 120000),
                  std::vector<std::string>{R"({"F":"ODC","DC":")" + name + R"(","MSG":"","S":1}#)"});
        auto* view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        ASSERT_NE(view, nullptr);
        const CShapePathCache& cache = view->GetPathCache();
        EXPECT_TRUE(view->IsPicturePartial());
        EXPECT_EQ(cache.GetShapesMade(), 0u) << "the shape was flattened before the open's reply";
        const std::string gms = Ask(R"({"F":"GMS"})", other.get());
        EXPECT_EQ(gms.rfind(R"({"F":"GMS")", 0), 0u) << gms;
        EXPECT_EQ(cache.GetShapesMade(), 0u) << "the other host waited for the shape";
        if (closeHalfMade) {
            EXPECT_EQ(Ask(cdc, other.get()), closed);
            continue;
        }
        ASSERT_TRUE(Pump([&] { return !view->IsPicturePartial(); }, 120000));
        EXPECT_EQ(cache.GetShapesMade(), 1u) << "flattened once";
        const QImage sliced = view->GetBackBuffer().copy();
        COrvCADView::SetFirstPictureSlice(0);
        view->InvalidateShapeCache();
        view->GetClientWidget()->repaint();
        COrvCADView::SetFirstPictureSlice(1);
        EXPECT_FALSE(view->IsPicturePartial());
        EXPECT_TRUE(view->GetBackBuffer() == sliced) << "the picture made in slices is the one painted whole";
        EXPECT_EQ(Ask(cdc, other.get()), closed);
    }
    EXPECT_EQ(Ask(R"({"F":"GADC"})", other.get()), R"({"F":"GADC","DC":[],"MSG":"","S":1}#)");
    EXPECT_TRUE(m_boxes.empty());
}

// A shape edit's "FP" file is read on a worker too: the drawing stays as
// it was until the file is read; a drawing closed meanwhile is not found
// then; one file named by two items puts a drawing of its own in each place.
TEST_F(RemoteMarkTest, AShapeEditsFileIsReadWhileOthersAreServed)
{
    remotetest::GatedReader gate;
    const std::string path = PathOf("logo.kvtgate");
    std::ofstream(path) << "0,0\n40,0\n40,10\n0,0\n";
    COrvCADDoc* doc = NewDrawing("edit.qdxx", {L"A", L"B"});
    ASSERT_NE(doc, nullptr);
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    const std::vector<CBaseShape*> before = list;
    const std::string fp =
        R"({"F":"SPI","DC":"edit.qdxx","P":[{"N":0,"FP":")" + path + R"("},{"N":1,"FP":")" + path + "\"}]}";
    m_client->Send(fp + "#");
    ASSERT_TRUE(Pump([&] { return gate.Waiting() == 1; }));
    auto other = Connect();
    EXPECT_EQ(Ask(R"({"F":"GAEN","Doc":"edit.qdxx"})", other.get()),
              R"({"F":"GAEN","Doc":"edit.qdxx","EName":["A","B"],"S":1,"MSG":""}#)");
    EXPECT_EQ(list, before) << "nothing changes while the file is read";
    gate.Open();
    EXPECT_EQ(Replies(*m_client), std::vector<std::string>{R"({"F":"SPI","S":1,"MSG":""}#)"});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetShapeKind(), CAD_SHAPE_GROUP);
    EXPECT_EQ(list[1]->GetShapeKind(), CAD_SHAPE_GROUP);
    EXPECT_NE(list[0], list[1]);
    EXPECT_EQ(gate.Reads(), 1) << "read once for both";

    gate.Close();
    m_client->Send(fp + "#");
    ASSERT_TRUE(Pump([&] { return gate.Waiting() == 1; }));
    EXPECT_EQ(Ask(R"({"F":"CDC","DC":["edit.qdxx"]})", other.get()),
              R"({"F":"CDC","DC":["edit.qdxx"],"MSG":"Docs are already Closed","S":1}#)");
    gate.Open();
    EXPECT_EQ(Replies(*m_client),
              std::vector<std::string>{R"({"F":"SPI","S":0,"MSG":"[Code Error]:No Doc[edit.qdxx]"}#)"});
}

// The message loop's idle pass is spaced while requests stream in: a
// toolbar button still follows what the last request changed, with nothing
// but the loop's own timers after it. How soon is DrawingCyclesBench's to
// measure (goal: within the spacing).
TEST_F(RemoteMarkTest, AToolbarButtonFollowsARemoteOpenRightAfterAStreamOfRequests)
{
    COrvCADDoc* saved = NewDrawing("part.qdxx");
    ASSERT_NE(saved, nullptr);
    saved->OnCloseDocument();
    auto* bar = qobject_cast<QToolBar*>(m_frame->m_wndToolBar.GetWidget());
    ASSERT_NE(bar, nullptr);
    QAction* save = nullptr;
    for (QAction* a : bar->actions())
        if (kvt::GetActionCommand(a) == ID_FILE_SAVE)
            save = a;
    ASSERT_NE(save, nullptr);
    CIdlePass idle([this](LONG count) { return m_app->OnIdle(count); });
    // Only the loop serves the server here, as in the program.
    auto loopUntil = [&](const std::function<bool()>& pred) {
        QElapsedTimer t;
        t.start();
        while (!pred() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    loopUntil([&] { return !idle.Pending(); });
    EXPECT_FALSE(save->isEnabled()) << "no drawing, nothing to save";

    const int kRequests = 300;
    std::vector<std::string> replies;
    auto replied = [&] {
        m_client->Drain();
        std::string r;
        while (m_client->TakeReply(r))
            replies.push_back(r);
        return replies.size() >= size_t(kRequests) + 1;
    };
    for (int i = 0; i < kRequests; ++i) {
        m_client->Send(R"({"F":"L"}#)");
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    m_client->Send(R"({"F":"ODC","DP":")" + PathOf("part.qdxx") + "\"}#");
    loopUntil(replied);
    ASSERT_EQ(replies.size(), size_t(kRequests) + 1);
    EXPECT_EQ(replies.back(), R"({"F":"ODC","DC":"part.qdxx","MSG":"","S":1}#)");
    loopUntil([&] { return save->isEnabled(); });
    EXPECT_TRUE(save->isEnabled());
}

// A document that would ask where to be saved is not saved remotely, and
// says so: it is open, its save failed.
TEST_F(RemoteMarkTest, SaveRefusesADocumentWithoutAPlace)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    doc->SetPathName(L"", FALSE);
    doc->SetTitle(L"untitled");
    EXPECT_EQ(Ask(R"({"F":"SDC","DC":["untitled"]})"), R"({"F":"SDC","DC":[],"MSG":"[Code Error]:Save Fail","S":0}#)");
    EXPECT_EQ(Ask(R"({"F":"SDC"})"), R"({"F":"SDC","DC":[],"MSG":"[Code Error]:Save Fail","S":0}#)");
    EXPECT_TRUE(m_boxes.empty());
}

// A save that cannot write its file (a full disk: here a file size limit)
// says it failed; the next save removes what saves killed midway left.
TEST_F(RemoteMarkTest, SaveSaysWhenTheDiskRefusesAndClearsLeftoversOfKilledSaves)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    doc->SetModifiedFlag(TRUE);
    {
        struct rlimit old {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        struct rlimit small = old;
        small.rlim_cur = 16;
        auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const std::string reply = Ask(R"({"F":"SDC","DC":["a.qdxx"]})");
        setrlimit(RLIMIT_FSIZE, &old);
        signal(SIGXFSZ, oldHandler);
        EXPECT_EQ(reply, R"({"F":"SDC","DC":[],"MSG":"[Code Error]:Save Fail","S":0}#)");
    }
    m_boxes.clear();

    // Two saves killed midway, one save still writing (it holds its lock),
    // and files of the user that only look alike.
    const auto dir = m_folder->Dir();
    for (const char* name : {"a.qdxx.saving-Ab12Cd", "a.qdxx.saving-zz99zz", "a.qdxx.saving-RUNNIN",
                             "a.qdxx.saving-toolong", "b.qdxx.saving-Ab12Cd", "a.qdxx.backup"})
        std::ofstream(dir / name) << "partial";
    const int running = open((dir / "a.qdxx.saving-RUNNIN").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(running, 0);
    ASSERT_EQ(flock(running, LOCK_EX), 0);
    EXPECT_EQ(Ask(R"({"F":"SDC","DC":["a.qdxx"]})"),
              R"({"F":"SDC","DC":["a.qdxx"],"MSG":"Docs are already Save","S":1}#)");
    close(running);
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().find(".qdxx.") != std::string::npos)
            left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a.qdxx.backup", "a.qdxx.saving-RUNNIN", "a.qdxx.saving-toolong",
                                              "b.qdxx.saving-Ab12Cd"}));
}

TEST_F(RemoteMarkTest, MarkStartsOnEveryNamedDeviceOrOnNone)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Bound(1, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0], b = m_ids[1];
    auto m = [&](const std::string& ds) { return Ask(R"({"F":"M","DS":)" + ds + "}"); };
    EXPECT_EQ(m("[]"), R"({"F":"M","DS":[],"MSG":"[CodeErr]:Not Send Dev","S":0}#)");
    EXPECT_EQ(m(R"([")" + a + R"(","X",5])"), R"({"F":"M","DS":["X",""],"MSG":"[CodeErr]:Dev is error","S":0}#)");
    EXPECT_EQ(m(R"([")" + a + R"(",")" + a + R"("])"), R"({"F":"M","DS":[")" + a + R"("],"MSG":"Is Marking","S":0}#)");
    SetInputs(1, kStop);
    EXPECT_EQ(m(R"([")" + a + R"(",")" + b + R"("])"),
              R"({"F":"M","DS":[")" + b + R"("],"MSG":"[CodeErr]:The Stop Signal is opened","S":0}#)");
    SetInputs(0, kDoor);
    EXPECT_EQ(Ask(R"({"F":"M"})"),
              R"({"F":"M","DS":[")" + a + R"("],"MSG":"[CodeErr]:The security door is opened","S":0}#)");
    EXPECT_EQ(m_server->GetRunningMarks(), 0) << "nothing started";
    SetInputs(0, 0);
    SetInputs(1, 0);
    EXPECT_EQ(Ask(R"({"F":"CDAD","DS":")" + b + "\"}"), R"({"F":"CDAD","MSG":"","S":1}#)");
    EXPECT_EQ(m(R"([")" + b + R"("])"), R"({"F":"M","DS":[")" + b + R"("],"MSG":"[CodeErr]:no shape exist","S":0}#)");

    // Both ready: both start, each tells its own end.
    ASSERT_EQ(Bound(1, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    EXPECT_EQ(m(R"([")" + a + R"(",")" + b + R"("])"),
              R"({"F":"M","DS":[")" + a + R"(",")" + b + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(m(R"([")" + a + R"("])"), R"({"F":"M","DS":[")" + a + R"("],"MSG":"Is Marking","S":0}#)");
    std::vector<std::string> ends = Replies(*m_client, 2, 50);
    std::sort(ends.begin(), ends.end());
    std::vector<std::string> want{Ms("MS", 0, 1, "MarkDone"), Ms("MS", 1, 1, "MarkDone")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ends, want);
}

// "ST" from any client stops every mark, and every mark it stopped says so;
// a host that goes mid-mark leaves nothing behind.
TEST_F(RemoteMarkTest, StopFromAnotherClientCancelsAndALeavingHostIsHarmless)
{
    ASSERT_NE(NewDrawing("a.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Bound(1, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    auto other = Connect();
    const std::string both = R"({"F":"M","DS":[")" + m_ids[0] + R"(",")" + m_ids[1] + "\"]}";
    EXPECT_EQ(Ask(both), R"({"F":"M","DS":[")" + m_ids[0] + R"(",")" + m_ids[1] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"ST"})", other.get()), R"({"F":"ST","S":1}#)");
    std::vector<std::string> ends = Replies(*m_client, 2);
    std::sort(ends.begin(), ends.end());
    std::vector<std::string> want{Ms("MS", 0, 0, "Cancle"), Ms("MS", 1, 0, "Cancle")};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ends, want);
    EXPECT_TRUE(other->m_received.empty());

    // The host leaves while its card marks; the mark ends and the server goes on.
    auto leaving = Connect();
    leaving->Send(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}#");
    ASSERT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 1; }));
    leaving.reset();
    EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0; }, 5000, 50));
    EXPECT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
}

// A card that leaves while it marks (a cable pulled): its host hears that
// the mark failed, no mark stays counted as running, the other card marks on,
// and the card marks again once it is back.
TEST_F(RemoteMarkTest, ACardLeavingMidMarkEndsItsMarkAndTheServerGoesOn)
{
    ASSERT_NE(NewDrawing("a.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Bound(1, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string leaving = R"({"F":"M","DS":[")" + m_ids[1] + "\"]}";
    const std::string staying = R"({"F":"M","DS":[")" + m_ids[0] + "\"]}";
    ASSERT_EQ(Ask(leaving), R"({"F":"M","DS":[")" + m_ids[1] + R"("],"MSG":"","S":1}#)");
    ASSERT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 1; }));

    const auto simCards = [&](int count) {
        std::ofstream(m_folder->Dir() / "config" / "MarkSim.cfg")
            << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=" << count << "\r\n[FileEnd]\r\n";
    };
    const std::wstring usb = L"usb#9-9";
    simCards(1);
    m_frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(usb.c_str()));
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
    EXPECT_EQ(Replies(*m_client, 1), std::vector<std::string>{Ms("MS", 1, 0, "[CodeErr]:Mark Error")});
    EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0; }));
    EXPECT_EQ(Ask(leaving), R"({"F":"M","DS":[")" + m_ids[1] + R"("],"MSG":"[CodeErr]:Dev is error","S":0}#)");
    EXPECT_EQ(Ask(staying), R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});

    simCards(2);
    m_frame->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(usb.c_str()));
    ASSERT_TRUE(m_frame->WaitDeviceChanges(5000));
    Pump([] { return false; }, 200);
    EXPECT_EQ(Ask(leaving), R"({"F":"M","DS":[")" + m_ids[1] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 1, 1, "MarkDone")});
}

TEST_F(RemoteMarkTest, MarkingOnlyNamedShapesPutsEveryVisibilityBack)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx", {L"L1", L"L2", L"L1"});
    ASSERT_NE(doc, nullptr);
    {
        // The shapes reach x 80 mm: a field of 200 mm holds them.
        auto lock = m_mgr->ZdcParLock();
        m_mgr->GetZdcParByIndex(0)->dFieldSize = 200.0;
    }
    std::vector<CBaseShape*> shapes = doc->GetShapeList();
    shapes[2]->SetVisible(false);
    auto visible = [&] {
        std::string v;
        for (CBaseShape* s : doc->GetShapeList())
            v += s->IsVisible() ? '1' : '0';
        return v;
    };
    const std::string mss = R"({"F":"MSS","DC":"a.qdxx","N":["L1"],"DS":[")" + m_ids[0] + "\"]}";
    EXPECT_EQ(Ask(R"({"F":"MSS","DC":"a.qdxx","N":[]})"), R"({"F":"MSS","DS":[],"MSG":"[CodeErr]:Not Send N","S":0}#)");
    EXPECT_EQ(Ask(mss), R"({"F":"MSS","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(visible(), "101") << "only the named shapes, also one hidden before";
    // A second request while the first marks keeps the first saved state.
    EXPECT_EQ(Ask(R"({"F":"MSS","DC":"a.qdxx","N":["L2"],"DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"MSS","DS":[")" + m_ids[0] + R"("],"MSG":"Is Marking","S":0}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(visible(), "110");
    EXPECT_EQ(m_server->GetSavedVisibleCount(), 0u);
    // Two laser-on rectangles: the first and the third shape.
    EXPECT_NEAR(LaserMinX(0), 0.0, 0.5);

    // Refused: the visibilities come back at once.
    SetInputs(0, kDoor);
    EXPECT_EQ(Ask(R"({"F":"MSS","DC":"a.qdxx","N":["L2"]})"),
              R"({"F":"MSS","DS":[")" + m_ids[0] + R"("],"MSG":"[CodeErr]:The security door is opened","S":0}#)");
    EXPECT_EQ(visible(), "110");
    SetInputs(0, 0);

    // The document closes while its shapes are hidden: nothing is touched later.
    EXPECT_EQ(Ask(mss), R"({"F":"MSS","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    // Closing it ends its mark, which is no mark done.
    m_client->Send(std::string(R"({"F":"CDC","DC":["a.qdxx"]})") + "#");
    std::vector<std::string> replies = Replies(*m_client, 2);
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies,
              (std::vector<std::string>{R"({"F":"CDC","DC":["a.qdxx"],"MSG":"Docs are already Closed","S":1}#)",
                                        Ms("MS", 0, 0, "[CodeErr]:Mark Error")}));
    EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0 && m_server->GetSavedVisibleCount() == 0; }));
}

TEST_F(RemoteMarkTest, OffsetsAreSetAndEachPairMarksWithItsOwn)
{
    ASSERT_NE(NewDrawing("a.qdxx"), nullptr);
    // Shapes span x 0 to 20 and y 0 to 10.
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"SOR"})", R"({"F":"SOR","S":0,"MSG":"[Code Error]:Not Send Doc"}#)"},
        {R"({"F":"SOR","DC":"b"})", R"({"F":"SOR","S":0,"MSG":"[Code Error]:Not find Doc[b]"}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","X":10})",
         R"({"F":"SOR","S":1,"MSG":"R = 0.000000,X = 10.000000,Y = 0.000000,CX = 20.000000,CY = 5.000000"}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","CX":1})",
         R"({"F":"SOR","S":1,"MSG":"R = 0.000000,X = 10.000000,Y = 0.000000,CX = 20.000000,CY = 5.000000"}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","X":0,"R":90,"CX":1,"CY":2})",
         R"({"F":"SOR","S":1,"MSG":"R = 90.000000,X = 0.000000,Y = 0.000000,CX = 1.000000,CY = 2.000000"}#)"},
        {R"({"F":"SORM","P":[]})", R"({"F":"SORM","S":0,"MSG":""}#)"},
        {R"({"F":"SORM","P":[{"DC":"a.qdxx"}]})", R"({"F":"SORM","S":0,"MSG":"[Code Error]:Not Send DEV"}#)"},
        {R"({"F":"SORM","P":[{"DEV":"X","DC":"a.qdxx"}]})", R"({"F":"SORM","S":0,"MSG":"device X not found"}#)"},
        {R"({"F":"SORM","P":[{"DEV":")" + m_ids[0] + R"("}]})",
         R"({"F":"SORM","S":0,"MSG":"[Code Error]:Not Send Doc"}#)"},
        {R"({"F":"SORM","P":[{"DEV":")" + m_ids[0] + R"(","DC":"a.qdxx"},{"DEV":")" + m_ids[1] + R"(","DC":"b"}]})",
         R"({"F":"SORM","S":0,"MSG":"Doc b not found"}#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    EXPECT_EQ(m_server->GetRunningMarks(), 0);

    // Each pair's mark keeps the offsets set for it, though the next pair's
    // are set before it runs.
    const std::string pairs = R"({"F":"SORM","X":7,"R":0,"CX":0,"CY":0,"P":[{"DEV":")" + m_ids[0] +
                              R"(","DC":"a.qdxx"},{"DEV":")" + m_ids[1] + R"(","DC":"a.qdxx"}]})";
    EXPECT_EQ(Ask(pairs),
              R"({"F":"SORM","S":1,"MSG":"R = 0.000000,X = 7.000000,Y = 0.000000,CX = 0.000000,CY = 0.000000"}#)");
    EXPECT_EQ(Ask(R"({"F":"SOR","DC":"a.qdxx","X":-30})").find(R"("S":1)"), 11u);
    EXPECT_EQ(Replies(*m_client, 2, 50).size(), 2u);
    EXPECT_NEAR(LaserMinX(0), 7.0, 0.01);
    EXPECT_NEAR(LaserMinX(1), 7.0, 0.01);
    // A pair whose card marks is refused, and so is the request.
    ASSERT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(pairs), R"({"F":"SORM","S":0,"MSG":"Is Marking"}#)");
    EXPECT_EQ(m_server->GetRunningMarks(), 1);
}

// A drawing that leaves a device's field (110 mm: x and y from -55 to 55)
// is refused before anything starts, by every mark command, with "S" 0 and
// the field and extent in "MSG"; offsets that bring it inside let it mark.
TEST_F(RemoteMarkTest, AMarkLeavingTheFieldIsRefusedBeforeAnythingStarts)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx", {L"L1"});  // x 0 to 20
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0];
    auto refused = [&](const std::string& reply, const std::string& name) {
        return reply.rfind(R"({"F":")" + name + "\"", 0) == 0 &&
               reply.find(R"("MSG":"[CodeErr]:Out Of Field:)") != std::string::npos &&
               reply.find("90.00") != std::string::npos && reply.find(a) != std::string::npos &&
               reply.find(R"("S":0)") != std::string::npos;
    };
    // Moved out by its offset: x 70 to 90.
    EXPECT_TRUE(refused(Ask(R"({"F":"MR","DS":[")" + a + R"("],"O":[[{"X":70}]]})"), "MR"));
    // Placed out: x 0 to 90.
    auto wide = std::make_unique<CRectangle>(Gdiplus::RectF(10.0f, 10.0f, 80.0f, 10.0f));
    wide->SetCaption(L"L2");
    doc->AddShape(std::move(wide));
    const std::string requests[][2] = {
        {R"({"F":"M","DS":[")" + a + "\"]}", "M"},
        {R"({"F":"M"})", "M"},
        {R"({"F":"MR","O":[[{"X":0}]]})", "MR"},
        {R"({"F":"ME","DC":"a.qdxx","DS":[")" + a + "\"]}", "ME"},
        {R"({"F":"ME","DC":"a.qdxx"})", "ME"},
        {R"({"F":"MSS","DC":"a.qdxx","N":["L2"],"DS":[")" + a + "\"]}", "MSS"},
        {R"({"F":"SORM","P":[{"DEV":")" + a + R"(","DC":"a.qdxx"}]})", "SORM"},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":10,"Y":5}],"M":1})", "SPI"},
    };
    for (const auto& r : requests) {
        // The message names the drawing and its first shape outside.
        const std::string reply = Ask(r[0]);
        EXPECT_TRUE(refused(reply, r[1])) << r[0];
        EXPECT_NE(reply.find(R"(\"a.qdxx\")"), std::string::npos) << reply;
        EXPECT_NE(reply.find(R"(\"L2\")"), std::string::npos) << reply;
    }
    EXPECT_EQ(m_server->GetRunningMarks(), 0);
    EXPECT_TRUE(Card(0)->GetLastVectors().empty());
    EXPECT_TRUE(m_boxes.empty()) << "a host is answered, not the operator asked";

    // Moved back inside by the request's offset: x -40 to 50.
    EXPECT_EQ(Ask(R"({"F":"MR","DS":[")" + a + R"("],"O":[[{"X":-40}]]})"),
              R"({"F":"MR","DS":[")" + a + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MRS", 0, 1, "MarkDone")});
    EXPECT_NEAR(LaserMinX(0), -40.0, 0.01);
}

// A drawing holding a point with no finite position (a polygon of radius
// 1e39, its other shapes inside the field) is refused as every drawing
// outside the field is, and the sentence says what holds it rather than an
// extent inside the field.
TEST_F(RemoteMarkTest, APointWithNoPositionIsRefusedForWhatItIs)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx", {L"L1"});  // x 0 to 20
    ASSERT_NE(doc, nullptr);
    doc->AddShape(kvttest::FarPolygon(L"Star"));
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string reply = Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}");
    EXPECT_EQ(0u, reply.find(R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"[CodeErr]:Out Of Field:)")) << reply;
    for (const char* part : {R"(\"a.qdxx\")", R"(\"Star\")", "no finite position", "110.00", R"(,"S":0}#)"})
        EXPECT_NE(std::string::npos, reply.find(part)) << part << " in " << reply;
    EXPECT_EQ(std::string::npos, reply.find("reaches")) << "no extent: the other shape lies inside";
    EXPECT_EQ(m_server->GetRunningMarks(), 0);
    EXPECT_TRUE(Card(0)->GetLastVectors().empty());
    EXPECT_TRUE(m_boxes.empty()) << "a host is answered, not the operator asked";
}

// A refusal names a drawing by its title, as "GADC" lists it, whatever file
// it would be saved as: a DXF a host opened ("shapes.qdxx" beside it) and a
// drawing never saved (its would-be file in the program folder).
TEST_F(RemoteMarkTest, ARefusalNamesTheDrawingByItsTitle)
{
    std::ofstream(m_folder->Dir() / "shapes.dxf")
        << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n200\n21\n0\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(Ask(R"({"F":"ODC","DP":")" + PathOf("shapes.dxf") + "\"}"),
              R"({"F":"ODC","DC":"shapes.dxf","MSG":"","S":1}#)");
    auto* fresh = dynamic_cast<COrvCADDoc*>(m_tmpl->OpenDocumentFile(nullptr));
    ASSERT_NE(fresh, nullptr);
    fresh->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0.0f, 10.0f, 200.0f, 10.0f)));
    const std::string untitled = kvt::WideToAnsiStr(fresh->GetTitle().str());
    ASSERT_EQ(Ask(R"({"F":"GADC"})"), R"({"F":"GADC","DC":["shapes.dxf",")" + untitled + R"("],"MSG":"","S":1}#)");
    for (const std::string& title : {std::string("shapes.dxf"), untitled}) {
        const std::string reply = Ask(R"({"F":"ME","DC":")" + title + R"(","DS":[")" + m_ids[0] + "\"]}");
        EXPECT_NE(reply.find(R"("MSG":"[CodeErr]:Out Of Field:)"), std::string::npos) << reply;
        EXPECT_NE(reply.find(R"(\")" + title + R"(\")"), std::string::npos) << reply;
        EXPECT_EQ(reply.find("qdx"), std::string::npos) << reply;
    }
    EXPECT_EQ(m_server->GetRunningMarks(), 0);
}

// A host opens a drawing that an earlier version saved with a polygon of
// radius 1e39: it opens as for the operator, without that shape, answered as
// any open; the operator is told only after the host has its answer, and the
// drawing marks what it kept.
TEST_F(RemoteMarkTest, ADrawingWithAShapeNoViewShowsOpensForAHostWithoutIt)
{
    ASSERT_TRUE(
        kvttest::WriteEarlierDrawing(QString::fromStdString(PathOf("part.qdxx")), kvttest::EarlierShapes().front()));
    bool answeredFirst = false;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& r) {
        m_client->Drain();
        std::string reply;
        answeredFirst = m_client->TakeReply(reply) && reply == R"({"F":"ODC","DC":"part.qdxx","MSG":"","S":1}#)";
        m_boxes.push_back(r.text);
        return int(IDOK);
    });
    m_client->Send(R"({"F":"ODC","DP":")" + PathOf("part.qdxx") + "\"}#");
    ASSERT_TRUE(Pump([&] { return !m_boxes.empty(); }));
    RecordBoxes();
    EXPECT_TRUE(answeredFirst);
    CString told;
    told.Format(CLang::Instance()->GetString(L"IDS_OPEN_SHAPES_LEFT_OUT").GetString(), 1, 10);
    EXPECT_EQ(std::vector<std::wstring>{told.str() + L"\n" + kvt::AnsiToWideStr(PathOf("part.qdxx"))}, m_boxes);
    ASSERT_EQ(Bound(0, "part.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"M","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_NEAR(LaserMinX(0), -30.0, 0.01) << "the kept shapes, x -30 to 20";
}

// "ME" and "SORM" bind every device and check its drawing before any mark
// starts: a second device that refuses leaves the first one's documents and
// the offsets as they were, and nothing starts.
TEST_F(RemoteMarkTest, ARefusedSecondDeviceLeavesTheFirstAsItWas)
{
    ASSERT_NE(NewDrawing("a.qdxx"), nullptr);  // x 0 to 20
    ASSERT_NE(NewDrawing("b.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "b.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    // The second device's set has a 20 mm field: x -10 to 10.
    ASSERT_EQ(Ask(R"({"F":"SDAP","DS":")" + m_ids[1] + R"(","P":"Co2"})"), R"({"F":"SDAP","MSG":"","S":1}#)");
    {
        auto lock = m_mgr->ZdcParLock();
        m_mgr->GetZdcParByIndex(1)->dFieldSize = 20.0;
    }
    m_mgr->SetOffsetValues(0, 1, 2, 3, 4);
    const std::string both = R"([")" + m_ids[0] + R"(",")" + m_ids[1] + R"("])";
    const std::string requests[] = {
        R"({"F":"ME","DC":"a.qdxx","DS":)" + both + "}",
        R"({"F":"SORM","X":0,"P":[{"DEV":")" + m_ids[0] + R"(","DC":"a.qdxx"},{"DEV":")" + m_ids[1] +
            R"(","DC":"a.qdxx"}]})",
    };
    for (const std::string& request : requests) {
        const std::string reply = Ask(request);
        EXPECT_NE(reply.find(R"("MSG":"[CodeErr]:Out Of Field:)"), std::string::npos) << reply;
        EXPECT_NE(reply.find(R"("S":0)"), std::string::npos) << reply;
        EXPECT_EQ(Ask(R"({"F":"GDAD","DS":")" + m_ids[0] + "\"}"), R"({"F":"GDAD","DC":["b.qdxx"],"MSG":"","S":1}#)")
            << request;
        double r, x, y, cx, cy;
        m_mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
        EXPECT_EQ(std::vector<double>({r, x, y, cx, cy}), std::vector<double>({0, 1, 2, 3, 4})) << request;
        EXPECT_EQ(m_server->GetRunningMarks(), 0) << request;
    }
    EXPECT_TRUE(Card(0)->GetLastVectors().empty());
}

// A host's "ME" has its drawing's job made and checked against the field off
// the UI thread, of copies of the shapes: meanwhile another host is answered
// and sees the device held, the drawing may change under the check, and
// the host hears of its mark once the check ended, then of its end.
TEST_F(RemoteMarkTest, AMarksJobIsCheckedAsideOfCopiesWhileOthersAreAnswered)
{
    COrvCADDoc* doc = NewDrawing("part.qdxx", {L"a", L"b"});
    ASSERT_NE(doc, nullptr);
    // The flattener waits at its first shape until the test lets it go,
    // noting the threads and shapes it was given.
    std::mutex lock;
    std::condition_variable cond;
    bool open = false;
    int waiting = 0;
    bool onUi = false;
    std::vector<const CBaseShape*> flattened;
    CBaseMarkMgr::SetShapeFlattener([&](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
        std::unique_lock<std::mutex> held(lock);
        onUi = onUi || kvt::IsUiThread();
        flattened.push_back(shape);
        ++waiting;
        cond.wait_for(held, std::chrono::seconds(10), [&] { return open; });
        return FlattenMarkShape(shape, paths, text);
    });
    struct tagRestore {
        ~tagRestore() { InstallMarkShapeBinding(); }
    } restore;
    m_client->Send(R"({"F":"ME","DC":"part.qdxx","DS":[")" + m_ids[0] + "\"]}#");
    ASSERT_TRUE(Pump([&] {
        std::lock_guard<std::mutex> held(lock);
        return waiting > 0;
    }));
    auto other = Connect();
    EXPECT_EQ(Ask(R"({"F":"GMS","DS":[")" + m_ids[0] + "\"]}", other.get()),
              R"({"F":"GMS","MS":[{"DS":")" + m_ids[0] + R"(","S":1}],"MSG":"","S":1}#)")
        << "the device is held for the mark";
    EXPECT_TRUE(Replies(*m_client, 1, 0, 100).empty()) << "no reply before the check ended";
    for (CBaseShape* shape : doc->GetShapeList())
        shape->Move(1000, 0);  // out of the field: the check has its copies
    {
        std::lock_guard<std::mutex> held(lock);
        EXPECT_FALSE(onUi) << "made off the UI thread";
        for (const CBaseShape* shape : flattened)
            EXPECT_EQ(std::count(doc->GetShapeList().begin(), doc->GetShapeList().end(), shape), 0) << "made of copies";
        open = true;
    }
    cond.notify_all();
    EXPECT_EQ(Replies(*m_client, 1),
              std::vector<std::string>{R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)"});
    // The mark itself takes the drawing as it is when it starts: now out of
    // its field. Its job too is made of copies off the UI thread.
    const std::vector<std::string> end = Replies(*m_client, 1, 50);
    ASSERT_EQ(end.size(), 1u);
    EXPECT_NE(end[0].find("Out Of Field"), std::string::npos) << end[0];
    EXPECT_EQ(m_server->GetRequestsAside(), 0u);
    std::lock_guard<std::mutex> held(lock);
    EXPECT_EQ(flattened.size(), 4u) << "two shapes, checked, then marked";
    EXPECT_FALSE(onUi);
}

// A host closes its drawing while the mark it asked for is still being made
// (its job checked against the field, or made of copies; the card has
// nothing yet): the mark ends as no mark done, said once (in the request's
// own reply while its job was checked, else in "MS" after "S" 1), and the
// card marks nothing of the drawing that is gone.
TEST_F(RemoteMarkTest, ADrawingClosedWhileItsMarksJobIsMadeIsNotMarked)
{
    const std::string me = R"({"F":"ME","DC":"part.qdxx","DS":[")" + m_ids[0] + "\"]}";
    const std::string marking = R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)";
    const struct {
        const char* stage;
        int heldAt;  // the shape flattened that holds: the request's check flattens two, then the mark's job
        std::vector<std::string> replies;
    } stages[] = {
        {"checked", 1, {R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"[CodeErr]:Mark Error","S":0}#)"}},
        {"copied", 3, {marking, Ms("MS", 0, 0, "[CodeErr]:Mark Error")}},
    };
    auto other = Connect();
    for (const auto& s : stages) {
        SCOPED_TRACE(s.stage);
        ASSERT_NE(NewDrawing("part.qdxx", {L"a", L"b"}), nullptr);
        // The flattener holds there until the test lets it go.
        std::mutex lock;
        std::condition_variable cond;
        bool open = false;
        int calls = 0;
        CBaseMarkMgr::SetShapeFlattener(
            [&](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
                std::unique_lock<std::mutex> held(lock);
                if (++calls >= s.heldAt)
                    cond.wait_for(held, std::chrono::seconds(30), [&] { return open; });
                return FlattenMarkShape(shape, paths, text);
            });
        struct tagRestore {
            ~tagRestore() { InstallMarkShapeBinding(); }
        } restore;
        const size_t before = Card(0)->GetLastVectors().size();
        m_client->Send(me + "#");
        ASSERT_TRUE(Pump([&] {
            std::lock_guard<std::mutex> held(lock);
            return calls >= s.heldAt;
        }));
        EXPECT_EQ(Ask(R"({"F":"CDC","DC":["part.qdxx"]})", other.get()),
                  R"({"F":"CDC","DC":["part.qdxx"],"MSG":"Docs are already Closed","S":1}#)");
        {
            std::lock_guard<std::mutex> held(lock);
            open = true;
        }
        cond.notify_all();
        EXPECT_EQ(Replies(*m_client, s.replies.size(), 50), s.replies);
        EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0; }));
        EXPECT_EQ(Card(0)->GetLastVectors().size(), before) << "nothing marked";
    }
    EXPECT_TRUE(Replies(*m_client, 1, 20, 300).empty()) << "each mark said its end once";
}

// A serial frame whose handler shows a box (an "ODC" of a damaged drawing)
// runs once, though the next frame comes in and the UI's messages flow while
// the box is up; the next frame runs after it, whole.
TEST_F(RemoteMarkTest, ASerialFrameRunsOnceWhileItsHandlerShowsABox)
{
    int master = -1, slave = -1;
    char name[256] = {};
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    setenv("KVT_COM_PORTS", (std::string("1=") + name).c_str(), 1);
    m_server->SetComParams(0, 6, 1, 0, 0, 1);
    m_server->Start();
    ASSERT_TRUE(m_server->IsComOpen());
    std::ofstream(m_folder->Dir() / "bad.qdxx") << "not a drawing";
    auto send = [&](const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    };
    int boxes = 0;
    kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest&) {
        if (boxes++ == 0) {
            // A box runs its own message loop: the next frame is read and posted meanwhile.
            send(R"({"F":"GADC"}#)");
            int waiting = 1;
            for (int i = 0; i < 1000 && waiting > 0 && ioctl(slave, FIONREAD, &waiting) == 0; ++i)
                Sleep(2);
            for (int i = 0; i < 50; ++i) {
                kvt::PumpMessages();
                Sleep(2);
            }
        }
        return int(IDOK);
    });
    send(R"({"F":"ODC","DP":")" + PathOf("bad.qdxx") + "\"}#");
    std::string received;
    auto drain = [&] {
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        for (ssize_t got = 1; got > 0 && poll(&p, 1, 0) > 0;)
            if ((got = read(master, buf, sizeof buf)) > 0)
                received.append(buf, static_cast<size_t>(got));
        return std::count(received.begin(), received.end(), '#') >= 2;
    };
    Pump(drain);
    Pump([] { return false; }, 200);  // a frame handled twice would answer again
    drain();
    EXPECT_EQ(received, R"({"F":"ODC","DC":"","MSG":"","S":0}#)"
                        R"({"F":"GADC","DC":[],"MSG":"","S":1}#)");
    EXPECT_EQ(boxes, 1);
    m_server->SetComParams(0, 6, 1, 0, 0, 0);
    m_server->CloseCom();
    unsetenv("KVT_COM_PORTS");
    close(master);
    close(slave);
}

// A name holding "}#", which ends a frame, leaves every reply one frame on
// TCP and on the serial port: a host that cuts at "}#" gets the whole reply,
// and its JSON parser reads the name unchanged.
TEST_F(RemoteMarkTest, ANameHoldingTheFrameEndKeepsEveryReplyOneFrame)
{
    COrvCADDoc* doc = NewDrawing("c}#d.qdxx", {L"L}#1"});
    ASSERT_NE(doc, nullptr);
    doc->OnCloseDocument();
    // As a host writes them: '}' escaped in the request's strings.
    const std::string title = R"(c\u007d#d.qdxx)";
    const std::string odc = R"({"F":"ODC","DP":")" + PathOf("") + title + "\"}";
    struct {
        std::string request, key, value;
    } cases[] = {
        {odc, "DC", "c}#d.qdxx"},
        {odc, "DC", "c}#d.qdxx"},  // found open
        {R"({"F":"GADC"})", "DC", "c}#d.qdxx"},
        {R"({"F":"GAEN","Doc":")" + title + "\"}", "EName", "L}#1"},
        {R"({"F":"SOR","DC":"x\u007d#"})", "MSG", "[Code Error]:Not find Doc[x}#]"},
    };
    auto check = [](const std::string& reply, const std::string& key, const std::string& value) {
        EXPECT_EQ(reply.find("}#"), reply.size() - 2) << reply;
        const QJsonObject parsed =
            QJsonDocument::fromJson(QByteArray::fromStdString(reply.substr(0, reply.size() - 1))).object();
        const QJsonValue v = parsed.value(QString::fromStdString(key));
        EXPECT_EQ((v.isArray() ? v.toArray().first() : v).toString().toStdString(), value) << reply;
    };
    for (const auto& c : cases)
        check(Ask(c.request), c.key, c.value);

    SerialHost serial(*m_server);
    ASSERT_TRUE(m_server->IsComOpen());
    const int master = serial.master;
    for (const auto& c : cases) {
        const std::string request = c.request + "#";
        ASSERT_EQ(write(master, request.data(), request.size()), static_cast<ssize_t>(request.size()));
        // Cut as a host cuts: at the first '#' after a '}'.
        std::string received;
        Pump([&] {
            char buf[4096];
            pollfd p{master, POLLIN, 0};
            for (ssize_t got = 1; got > 0 && poll(&p, 1, 0) > 0;)
                if ((got = read(master, buf, sizeof buf)) > 0)
                    received.append(buf, static_cast<size_t>(got));
            return received.find("}#") != std::string::npos;
        });
        const size_t end = received.find("}#");
        ASSERT_NE(end, std::string::npos) << c.request;
        check(received.substr(0, end + 2), c.key, c.value);
        EXPECT_EQ(received.size(), end + 2) << "one frame: " << received;
    }
}

// A host on the serial port that asks far faster than it reads: the replies
// the line cannot take are dropped, and the run log says so once for the
// burst, not once for every reply dropped after a reply went out.
TEST_F(RemoteMarkTest, RepliesDroppedInASerialBurstAreLoggedOnce)
{
    const std::string warning = "serial port does not take its replies";
    auto logged = [&] {
        const std::string log = coretest::ReadWholeRunLog();
        size_t n = 0;
        for (size_t at = log.find(warning); at != std::string::npos; at = log.find(warning, at + 1))
            ++n;
        return n;
    };
    const size_t before = logged();
    struct tagFixedLen {
        CTcpMark& server;
        const int enabled = server.GetFixedLenEnable(), length = server.GetFixedLen();
        ~tagFixedLen()
        {
            server.SetFixedLenEnable(enabled);
            server.SetFixedLen(length);
        }
    } restore{*m_server};
    m_server->SetFixedLenEnable(1);
    m_server->SetFixedLen(1024);  // replies of a kilobyte: the queue holds 64 of them
    SerialHost serial(*m_server, 10);
    ASSERT_TRUE(m_server->IsComOpen());
    // The host reads 128 bytes every 10 ms: the queue, once full, takes
    // seconds to drain, while replies go out all along.
    std::atomic<bool> done{false};
    std::atomic<size_t> received{0};
    std::thread reader([&] {
        char buf[128];
        while (!done) {
            pollfd p{serial.master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0) {
                const ssize_t got = read(serial.master, buf, sizeof buf);
                if (got > 0)
                    received += static_cast<size_t>(got);
            }
            Sleep(10);
        }
    });
    std::string burst;
    for (int i = 0; i < 64; ++i)
        burst += R"({"F":"L"}#)";
    const int rounds = 50;
    for (int round = 0; round < rounds; ++round) {
        EXPECT_EQ(write(serial.master, burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
        Pump([] { return false; }, 20);
    }
    done = true;
    reader.join();
    EXPECT_LT(received.load(), size_t(rounds) * 64 * 1024) << "replies were dropped";
    EXPECT_EQ(logged() - before, 1u);
}

// Ports through the simulated card's control file: an input set there is
// read by GIS; outputs set by SOS appear in its ".out" file.
TEST_F(RemoteMarkTest, PortsAreReadAndSetOnlyOnKnownDevices)
{
    const std::string io = (m_folder->Dir() / "card1.io").string();
    std::ofstream(io) << "IN=5\n";
    Card(0)->SetIoFile(CString(kvt::AnsiToWideStr(io).c_str()));
    const std::string a = m_ids[0];
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"GIS","DS":[")" + a + R"(","X"]})",
         R"({"F":"GIS","I":[{"DS":")" + a + R"(","S":5}],"MSG":"","S":1}#)"},
        {R"({"F":"GIS","DS":[]})", R"({"F":"GIS","I":[],"MSG":"","S":1}#)"},
        {R"({"F":"GOS"})", R"({"F":"GOS","O":[],"MSG":"[CodeErr]:No Dev","S":0}#)"},
        {R"({"F":"SOS","DS":[{"DS":")" + a + R"(","P":261}]})",
         R"({"F":"SOS","O":[{"DS":")" + a + R"(","S":5}],"MSG":"","S":1}#)"},
        {R"({"F":"SOS","DS":[{"DS":"X","P":255}]})", R"({"F":"SOS","O":[],"MSG":"[CodeErr]:Dev is error","S":0}#)"},
        {R"({"F":"SOS","DS":[{"DS":"X"},{"DS":")" + a + R"(","P":1}]})",
         R"({"F":"SOS","O":[{"DS":")" + a + R"(","S":1}],"MSG":"[CodeErr]:No Dev","S":1}#)"},
        {R"({"F":"GOS","DS":[")" + a + R"("]})", R"({"F":"GOS","O":[{"DS":")" + a + R"(","S":1}],"MSG":"","S":1}#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    std::ifstream out(io + ".out");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("OUT=1"), std::string::npos) << text;
    Card(0)->SetIoFile(L"");
}

TEST_F(RemoteMarkTest, TextsCaptionsPensAndTheHeadAnswerAsTheProtocolSays)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx", {L"R1"});
    ASSERT_NE(doc, nullptr);
    const std::string gbk = kvt::EncodeCodePage(936, L"\u6ca1\u6709\u627e\u5230 \u5bf9\u5e94\u7684\u6587\u6863[b]");
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"GAEN"})", R"({"F":"GAEN","Doc":"a.qdxx","EName":["R1"],"S":1,"MSG":""}#)"},
        {R"({"F":"GAEN","Doc":"b"})", R"({"F":"GAEN","EName":[],"S":0,"MSG":")" + gbk + "\"}#"},
        {R"({"F":"GTC","DC":"a.qdxx"})", R"({"F":"GTC","MSG":"[Code Error]:Not Find TN","S":0}#)"},
        {R"({"F":"GTC","TN":"R1"})", R"({"F":"GTC","MSG":"[Code Error]:Not Find Doc","S":0}#)"},
        {R"({"F":"GLMTC","DS":5})", R"({"F":"GLMTC","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"GLMTC","DS":"X"})", R"({"F":"GLMTC","MSG":"[CodeErr]:Not find Dev","S":0}#)"},
        {R"({"F":"GLMTC","DS":")" + m_ids[0] + "\"}", R"({"F":"GLMTC","C":[],"MSG":"","S":1}#)"},
        {R"({"F":"GP"})", R"({"F":"GP","P":{},"S":0,"MSG":"[CodeErr]:Not Send N"}#)"},
        {R"({"F":"GP","N":256})", R"({"F":"GP","P":{},"S":0,"MSG":"[CodeErr]:N is Over"}#)"},
        {R"({"F":"GP","N":-1})", R"({"F":"GP","P":{},"S":0,"MSG":"[CodeErr]:N is Over"}#)"},
        {R"({"F":"SETPOS","X":1,"Y":2})", R"({"F":"SETPOS","MSG":"[CodeErr]:Not Send Dev","S":0}#)"},
        {R"({"F":"SETPOS","DS":"A","X":1})", R"({"F":"SETPOS","MSG":"[CodeErr]:Not Send X or Y","S":0}#)"},
        {R"({"F":"SETPOS","DS":"X","X":1,"Y":2})", R"({"F":"SETPOS","MSG":"","S":0}#)"},
        {R"({"F":"SETPOS","DS":")" + m_ids[0] + R"(","X":1,"Y":2})", R"({"F":"SETPOS","MSG":"","S":1}#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    EXPECT_NEAR(Card(0)->GetHeadX(), 1.0, 1e-9);
    const std::string pen0 = Ask(R"({"F":"GP","N":0})");
    EXPECT_EQ(pen0.rfind(R"({"F":"GP","P":{"S":)", 0), 0u) << pen0;
    EXPECT_NE(pen0.find(R"(},"S":1,"MSG":""}#)"), std::string::npos) << pen0;
}

TEST_F(RemoteMarkTest, PensAndTheOutlinePreviewChangeOnlyWhenWhole)
{
    COrvCADDoc* other = NewDrawing("b.qdxx");
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_TRUE(other && doc);
    ASSERT_EQ(m_frame->GetActiveDoc(), doc);
    std::vector<tagPenPar>& pens = doc->GetDocParam().GetPenList();
    ASSERT_GT(pens.size(), 2u);
    SetKnownPen(pens[1]);
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"SP","P":{"W":9}})", R"({"F":"SP","P":{},"S":0,"MSG":"[CodeErr]:Not Send N"}#)"},
        {R"({"F":"SP","N":256,"P":{"W":9}})", R"({"F":"SP","P":{},"S":0,"MSG":"[CodeErr]:N is Over"}#)"},
        {R"({"F":"SP","N":1,"DC":"x","P":{"W":9}})", R"({"F":"SP","P":{},"S":0,"MSG":""}#)"},
        {R"({"F":"SP","N":1,"P":{}})", R"({"F":"SP","P":{},"S":0,"MSG":"[CodeErr]:Not Send P"}#)"},
        {R"({"F":"SP","N":1,"P":{"W":9}})", R"({"F":"SP","P":{"S":100,"P":20,"F":30,"W":9,"C":255},"S":1,"MSG":""}#)"},
        {R"({"F":"GP","N":1})", R"({"F":"GP","P":{"S":100,"P":20,"F":30,"W":9,"C":255},"S":1,"MSG":""}#)"},
        {R"({"F":"RP","OUTLINETYPE":1,"SPEED":500,"OFFSETX":1,"OFFSETY":2,"SCALEX":1})",
         R"({"F":"RP","S":0,"MSG":"[CodeErr]:Not Send CONTAINS"}#)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    // The preview block changes only whole.
    const CString path = doc->GetPathName();
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    tagZdcPar* set = m_mgr->GetZdcParByDocName(path);
    ASSERT_NE(set, nullptr);
    EXPECT_FLOAT_EQ(set->fOutlineScaleX, 1.0f) << "the refused request changed nothing";
    EXPECT_EQ(
        Ask(R"({"F":"RP","OUTLINETYPE":1,"SPEED":500,"OFFSETX":1,"OFFSETY":2,"SCALEX":3,"SCALEY":4,"CONTAINS":1})"),
        R"({"F":"RP","S":1,"MSG":""}#)");
    EXPECT_FLOAT_EQ(set->fOutlineScaleY, 4.0f);
    EXPECT_EQ(set->nOutlineContains, 1);
    m_mgr->StopMark(L"", 1);

    // Another document's file takes a pen only whole; the active one keeps its pens.
    const std::string partial = Ask(R"({"F":"SP","N":1,"DC":"b.qdxx","P":{"S":1,"P":2,"F":3,"W":4}})");
    EXPECT_NE(partial.find(R"(},"S":0,"MSG":"[CodeErr]:Not Send C"}#)"), std::string::npos) << partial;
    EXPECT_EQ(pens[1].nPulseWidth, 9);
}

// A pen set for another open drawing is that drawing's pen from then on: the
// host reads it back, the drawing marks with it, and saving the drawing
// keeps it (the file alone took it, and the save wrote the old pen back).
TEST_F(RemoteMarkTest, APenSetForAnotherOpenDrawingIsWhatItMarksAndSaves)
{
    COrvCADDoc* db = NewDrawing("db.qdxx");
    ASSERT_NE(db, nullptr);
    db->GetShapeList()[0]->SetPen(5);
    SetKnownPen(db->GetDocParam().GetPenList().at(5));
    ASSERT_TRUE(db->OnSaveDocument(db->GetPathName()));
    COrvCADDoc* active = NewDrawing("a.qdxx");
    ASSERT_NE(active, nullptr);
    const tagPenPar activePen = active->GetDocParam().GetPenList().at(5);
    const std::string pen = R"("P":{"S":2222,"P":33,"F":44,"W":5,"C":65280})";
    EXPECT_EQ(Ask(R"({"F":"SP","N":5,"DC":"db.qdxx",)" + pen + "}"), R"({"F":"SP",)" + pen + R"(,"S":1,"MSG":""}#)");
    EXPECT_EQ(m_frame->GetActiveDoc(), db) << "its tab came forward";
    EXPECT_EQ(Ask(R"({"F":"GP","N":5})"), R"({"F":"GP",)" + pen + R"(,"S":1,"MSG":""}#)");
    EXPECT_EQ(active->GetDocParam().GetPenList().at(5).fSpeed, activePen.fSpeed) << "the other drawing keeps its pen";

    EXPECT_EQ(Ask(R"({"F":"ME","DC":"db.qdxx","DS":[")" + m_ids[0] + "\"]}"),
              R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    const std::vector<std::pair<int, tagPenPar>> marked = Card(0)->GetLastPens();
    ASSERT_EQ(marked.size(), 1u);
    EXPECT_EQ(marked[0].first, 5);
    EXPECT_EQ(marked[0].second.fSpeed, 2222.0f);
    EXPECT_EQ(marked[0].second.fPower, 33.0f);

    // Saved, closed and opened again: the file holds the new pen.
    EXPECT_EQ(Ask(R"({"F":"SDC","DC":["db.qdxx"]})"),
              R"({"F":"SDC","DC":["db.qdxx"],"MSG":"Docs are already Save","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"CDC","DC":["db.qdxx"]})"),
              R"({"F":"CDC","DC":["db.qdxx"],"MSG":"Docs are already Closed","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + PathOf("db.qdxx") + "\"}"), R"({"F":"ODC","DC":"db.qdxx","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"GP","N":5})"), R"({"F":"GP",)" + pen + R"(,"S":1,"MSG":""}#)");
}

// An offset list with no entry, or an object in its place, marks nothing:
// refused before any mark starts, as the other refusals are; the card stays
// free.
TEST_F(RemoteMarkTest, EmptyOffsetListIsRefusedBeforeAnyMarkStarts)
{
    ASSERT_NE(NewDrawing("a.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string dev = m_ids[0];
    for (const std::string& request :
         {std::string(R"({"F":"MR","O":[[]]})"), R"({"F":"MR","DS":[")" + dev + R"("],"O":[[]]})",
          R"({"F":"MR","DS":[")" + dev + R"("],"O":[7]})", R"({"F":"MR","DS":[")" + dev + R"("],"O":[{"X":5}]})",
          std::string(R"({"F":"MR","O":[{"N":0,"X":1e300}]})")}) {
        EXPECT_EQ(Ask(request), R"({"F":"MR","DS":[],"MSG":"[CodeErr]:Bad Value[O]","S":0}#)") << request;
        EXPECT_EQ(m_server->GetRunningMarks(), 0) << request;
    }
    EXPECT_TRUE(Replies(*m_client, 1, 50, 300).empty()) << "no late \"MRS\"";
}

// A message cut at its bound keeps whole characters: the reply stays UTF-8.
TEST_F(RemoteMarkTest, LongDocumentNameIsCutBeforeACharacter)
{
    std::string title;
    for (int i = 0; i < 400; ++i)
        title += "\xe4\xb8\xad";
    const std::string head = "[Code Error]:Not find Doc[";
    // 26 + 332 * 3 = 1022 bytes; the next character would end past 1023.
    const std::string kept = head + title.substr(0, 332 * 3);
    EXPECT_EQ(Ask(R"({"F":"SOR","DC":")" + title + R"("})"), R"({"F":"SOR","S":0,"MSG":")" + kept + "\"}#");
    EXPECT_EQ(Ask(R"({"F":"SORM","P":[{"DEV":")" + m_ids[0] + R"(","DC":")" + title + R"("}]})"),
              R"({"F":"SORM","S":0,"MSG":"Doc )" + title.substr(0, 339 * 3) + "\"}#");  // 4 + 1017 bytes
}

// Values the card cannot take (a speed that never ends a mark, offsets and
// positions of 1e300 or infinity) are refused and change nothing; the
// bounds themselves are taken.
TEST_F(RemoteMarkTest, ValuesTheCardCannotTakeAreRefusedAndChangeNothing)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx");
    ASSERT_NE(doc, nullptr);
    std::vector<tagPenPar>& pens = doc->GetDocParam().GetPenList();
    ASSERT_GT(pens.size(), 1u);
    SetKnownPen(pens[1]);
    const std::string pen1 = R"("P":{"S":100,"P":20,"F":30,"W":4,"C":255})";
    auto sp = [&](const std::string& bad) {
        return R"({"F":"SP",)" + pen1 + R"(,"S":0,"MSG":"[CodeErr]:Bad Value[)" + bad + "]\"}#";
    };
    const std::string dev = m_ids[0];
    const std::string noMove = R"({"F":"SETPOS","MSG":"[CodeErr]:Bad Value[)";
    // An outline block that is whole but for one value.
    auto rp = [](const std::string& value) {
        std::string block =
            R"({"F":"RP","OUTLINETYPE":1,"SPEED":500,"OFFSETX":1,"OFFSETY":2,"SCALEX":1,"SCALEY":1,"CONTAINS":1})";
        const std::string key = value.substr(0, value.find(':') + 1);
        const size_t at = block.find(key);
        const size_t end = block.find_first_of(",}", at);
        return block.replace(at, end - at, value);
    };
    auto rpBad = [](const std::string& key) {
        return R"({"F":"RP","S":0,"MSG":"[CodeErr]:Bad Value[)" + key + "]\"}#";
    };
    auto sos = [&](const std::string& word) {
        return R"({"F":"SOS","DS":[{"DS":")" + dev + R"(","P":1},{"DS":")" + dev + R"(","P":)" + word + "}]}";
    };
    const std::string sosBad = R"({"F":"SOS","O":[],"MSG":"[CodeErr]:Bad Value[P]","S":0}#)";
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"SP","N":1,"P":{"S":-5}})", sp("S")},
        {R"({"F":"SP","N":1,"P":{"S":0}})", sp("S")},
        {R"({"F":"SP","N":1,"P":{"S":1e-300}})", sp("S")},
        {R"({"F":"SP","N":1,"P":{"S":1e999}})", sp("S")},
        {R"({"F":"SP","N":1,"P":{"S":20001}})", sp("S")},
        {R"({"F":"SP","N":1,"P":{"P":1e9}})", sp("P")},
        {R"({"F":"SP","N":1,"P":{"P":-1}})", sp("P")},
        {R"({"F":"SP","N":1,"P":{"F":-1}})", sp("F")},
        {R"({"F":"SP","N":1,"P":{"F":-1e999}})", sp("F")},
        {R"({"F":"SP","N":1,"P":{"W":1099511627776}})", sp("W")},
        {R"({"F":"SP","N":1,"P":{"W":0}})", sp("W")},
        // One bad value refuses the good ones beside it.
        {R"({"F":"SP","N":1,"P":{"S":300,"P":40,"W":-3}})", sp("W")},
        {R"({"F":"SETPOS","DS":")" + dev + R"(","X":1e300,"Y":2})", noMove + R"(X]","S":0}#)"},
        {R"({"F":"SETPOS","DS":")" + dev + R"(","X":1,"Y":-1e999})", noMove + R"(Y]","S":0}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","X":1e300})", R"({"F":"SOR","S":0,"MSG":"[Code Error]:Bad Value[X]"}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","X":1,"R":1e999})", R"({"F":"SOR","S":0,"MSG":"[Code Error]:Bad Value[R]"}#)"},
        {R"({"F":"SOR","DC":"a.qdxx","CX":1,"CY":100001})", R"({"F":"SOR","S":0,"MSG":"[Code Error]:Bad Value[CY]"}#)"},
        {R"({"F":"SORM","Y":1e999,"P":[{"DEV":")" + dev + R"(","DC":"a.qdxx"}]})",
         R"({"F":"SORM","S":0,"MSG":"[Code Error]:Bad Value[Y]"}#)"},
        {R"({"F":"MR","DS":[")" + dev + R"("],"O":[[{"X":1},{"N":0,"Y":1e300}]]})",
         R"({"F":"MR","DS":[],"MSG":"[CodeErr]:Bad Value[Y]","S":0}#)"},
        {R"({"F":"MR","O":[[{"R":-1e999}]]})", R"({"F":"MR","DS":[],"MSG":"[CodeErr]:Bad Value[R]","S":0}#)"},
        // The outline preview takes the values the parameter set's file may hold.
        {rp(R"("OUTLINETYPE":3)"), rpBad("OUTLINETYPE")},
        {rp(R"("OUTLINETYPE":-1)"), rpBad("OUTLINETYPE")},
        {rp(R"("OUTLINETYPE":0.5)"), rpBad("OUTLINETYPE")},
        {rp(R"("SPEED":0)"), rpBad("SPEED")},
        {rp(R"("SPEED":-1)"), rpBad("SPEED")},
        {rp(R"("SPEED":1e300)"), rpBad("SPEED")},
        {rp(R"("SPEED":1e999)"), rpBad("SPEED")},
        {rp(R"("OFFSETX":1e300)"), rpBad("OFFSETX")},
        {rp(R"("OFFSETY":-1e999)"), rpBad("OFFSETY")},
        {rp(R"("SCALEX":0)"), rpBad("SCALEX")},
        {rp(R"("SCALEY":-1)"), rpBad("SCALEY")},
        {rp(R"("SCALEY":1e300)"), rpBad("SCALEY")},
        {rp(R"("CONTAINS":2)"), rpBad("CONTAINS")},
        // Output words that would read as every bit set.
        {sos("-1"), sosBad},
        {sos("1099511627776"), sosBad},
        {sos("1e300"), sosBad},
        {sos("2.5"), sosBad},
    };
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Ask(R"({"F":"SOR","DC":"a.qdxx","X":3,"Y":4,"R":5,"CX":6,"CY":7})").find(R"("S":1)"), 11u);
    ASSERT_EQ(Ask(R"({"F":"SETPOS","DS":")" + dev + R"(","X":1,"Y":2})"), R"({"F":"SETPOS","MSG":"","S":1}#)");
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
        EXPECT_FLOAT_EQ(pens[1].fSpeed, 100) << c.request;
        EXPECT_FLOAT_EQ(pens[1].fPower, 20) << c.request;
        EXPECT_FLOAT_EQ(pens[1].fFreq, 30) << c.request;
        EXPECT_EQ(pens[1].nPulseWidth, 4) << c.request;
        double r, x, y, cx, cy;
        m_mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
        EXPECT_EQ(std::vector<double>({r, x, y, cx, cy}), std::vector<double>({5, 3, 4, 6, 7})) << c.request;
        EXPECT_DOUBLE_EQ(Card(0)->GetHeadX(), 1.0) << c.request;
        EXPECT_EQ(m_server->GetRunningMarks(), 0) << c.request;
        EXPECT_EQ(m_mgr->GetOutPortState(CString(kvt::AnsiToWideStr(dev).c_str()), true) & 0xFF, 0) << c.request;
        if (const tagZdcPar* set = m_mgr->GetZdcParByDocName(doc->GetPathName())) {
            EXPECT_FLOAT_EQ(set->fOutlineSpeed, 1000.0f) << c.request;
            EXPECT_FLOAT_EQ(set->fOutlineScaleY, 1.0f) << c.request;
            EXPECT_EQ(set->nOutlineType, 0) << c.request;
        }
    }

    // The bounds are values the card takes, and answer as before.
    EXPECT_EQ(Ask(R"({"F":"SP","N":1,"P":{"S":20000,"P":100,"F":4000,"W":65535}})"),
              R"({"F":"SP","P":{"S":20000,"P":100,"F":4000,"W":65535,"C":255},"S":1,"MSG":""}#)");
    EXPECT_EQ(Ask(R"({"F":"SP","N":1,"P":{"S":1,"P":0,"F":1,"W":1}})"),
              R"({"F":"SP","P":{"S":1,"P":0,"F":1,"W":1,"C":255},"S":1,"MSG":""}#)");
    EXPECT_EQ(Ask(R"({"F":"SETPOS","DS":")" + dev + R"(","X":-100000,"Y":100000})"),
              R"({"F":"SETPOS","MSG":"","S":1}#)");
}

// A shape's bounds as "x,y,w,h" rounded to 0.01 mm, for comparing layouts.
std::string Bounds(const CBaseShape* shape)
{
    const Gdiplus::RectF r = shape->GetRectangle();
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.2f,%.2f,%.2f,%.2f", r.X, r.Y, r.Width, r.Height);
    return buf;
}

std::vector<std::string> Layout(const CBaseDoc* doc)
{
    std::vector<std::string> out;
    for (const CBaseShape* shape : doc->GetShapeList())
        out.push_back(Bounds(shape));
    return out;
}

// Every refusal leaves the document as it was.
TEST_F(RemoteMarkTest, ShapeEditsAreRefusedWholeBeforeAnythingChanges)
{
    COrvCADDoc* doc = NewDrawing("a.qdxx", {L"R1", L"R2"});
    ASSERT_NE(doc, nullptr);
    const std::vector<std::string> before = Layout(doc);
    const std::string longText(5000, 'x');
    // A drawing of a hundred megabytes of lines, packed into a small file.
    const std::string packed = PathOf("packed.ai");
    std::ofstream(packed) << kvttest::PackedIllustrator("0 0 m\n", size_t(100) << 20, "100 200 l\n").toStdString();
    auto reply = [](const char* name, const std::string& msg) {
        return std::string(R"({"F":")") + name + R"(","S":0,"MSG":")" + msg + "\"}#";
    };
    struct {
        std::string request, reply;
    } cases[] = {
        {R"({"F":"SPIJ","P":[{"N":0,"X":5}]})", reply("SPIJ", "[Code Error]:Not Send Doc")},
        {R"({"F":"SPIN","P":[{"N":"R1","X":5}]})", reply("SPIN", "[Code Error]:Not Send Doc")},
        {R"({"F":"SPIJ","DC":"b","P":[{"N":0}]})", reply("SPIJ", "[Code Error]:No Doc[b]")},
        {R"({"F":"SPI","DC":"b","P":[{"N":0}]})", reply("SPI", "[Code Error]:No Doc[b]")},
        {R"({"F":"SPIJ","DC":"a.qdxx","M":1,"P":[{"N":0},{"N":1},{"N":0}]})",
         reply("SPIJ", "[Code Error]:Over Shape Count[2]")},
        {R"({"F":"SPIJ","DC":"a.qdxx","P":[]})", reply("SPIJ", "[Code Error]:N Error")},
        {R"({"F":"SPIN","DC":"a.qdxx"})", reply("SPIN", "[Code Error]:N Error")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5},{"N":2,"X":5}]})", reply("SPI", "[Code Error]:N Error")},
        {R"({"F":"SPIJ","DC":"a.qdxx","P":[{"N":-1}]})", reply("SPIJ", "[Code Error]:N Error")},
        {R"({"F":"SPIJ","DC":"a.qdxx","P":[{"N":"0"}]})", reply("SPIJ", "[Code Error]:N Error")},
        {R"({"F":"SPIN","DC":"a.qdxx","P":[{"N":0}]})", reply("SPIN", "[Code Error]:N Error")},
        {R"({"F":"SPIN","DC":"a.qdxx","P":[{"N":"R1","X":5},{"N":"r2","X":5}]})",
         reply("SPIN", "[Code Error]:text name no find")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5},{"N":1,"W":-1,"H":2}]})",
         reply("SPI", "[Code Error]:Bad Value[W]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5},{"N":1,"W":3,"H":0}]})",
         reply("SPI", "[Code Error]:Bad Value[H]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5},{"N":1,"W":1e-320,"H":2}]})",
         reply("SPI", "[Code Error]:Bad Value[W]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":1,"W":3,"H":0.0009}]})", reply("SPI", "[Code Error]:Bad Value[H]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":"5","Y":1}]})", reply("SPI", "[Code Error]:Bad Value[X]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":1e300,"Y":1}]})", reply("SPI", "[Code Error]:Bad Value[X]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5,"Y":1,"FH":0}]})", reply("SPI", "[Code Error]:Bad Value[FH]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5,"Y":1,"T":")" + longText + "\"}]}",
         reply("SPI", "[Code Error]:Bad Value[T]")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5,"Y":1},{"N":1,"FP":"/no/such.dxf"}]})",
         reply("SPI", "[Code Error]:FP path fial")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":0,"X":5,"Y":1},{"N":1,"FP":")" + PathOf("a.qdxx") + "\"}]}",
         reply("SPI", "[Code Error]:FP path fial")},
        {R"({"F":"SPI","DC":"a.qdxx","P":[{"N":1,"FP":")" + packed + "\"}]}",
         reply("SPI", "[Code Error]:FP path fial")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.request), c.reply) << c.request.substr(0, 200);
        EXPECT_EQ(Layout(doc), before) << c.request.substr(0, 200);
    }

    // The first device marking: refused before any edit.
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Ask(R"({"F":"M"})"), R"({"F":"M","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)");
    EXPECT_EQ(Ask(R"({"F":"SPIJ","DC":"a.qdxx","M":1,"P":[{"N":0,"X":5,"Y":5}]})"),
              reply("SPIJ", "[Code Error]:Is Marking"));
    EXPECT_EQ(Layout(doc), before);
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});

    // Without "DC" and without an active document.
    doc->OnCloseDocument();
    EXPECT_EQ(Ask(R"({"F":"SPI","P":[{"N":0}]})"), reply("SPI", "[Code Error]:No Doc[(null)]"));
}

// SPIJ edits from the poses it recorded first (the server keeps them for
// the program's life: each test has a title of its own); SPI from where the
// shapes stand.
TEST_F(RemoteMarkTest, ShapeEditsMoveSizeTurnAndFill)
{
    COrvCADDoc* doc = NewDrawing("move.qdxx", {L"R1", L"R2"});
    ASSERT_NE(doc, nullptr);
    auto line = std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{0, -20}, {10, -20}}, false);
    line->SetCaption(L"L1");
    doc->AddShape(std::move(line));
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    const std::string r0 = Bounds(list[0]);
    auto ok = [](const char* name) { return std::string(R"({"F":")") + name + R"(","S":1,"MSG":""}#)"; };
    const std::string shift = R"({"F":"SPIJ","DC":"move.qdxx","P":[{"N":0,"AX":1,"AY":2}]})";
    EXPECT_EQ(Ask(shift), ok("SPIJ"));
    EXPECT_EQ(Ask(shift), ok("SPIJ"));
    EXPECT_EQ(Bounds(list[0]), "1.00,12.00,20.00,10.00") << "displaced once from the recorded pose";

    // Turned by 10 from the recorded pose however often SPIJ asks; SPI adds up.
    std::unique_ptr<CBaseShape> once(list[0]->Clone());
    once->Move(-1, -2);
    std::unique_ptr<CBaseShape> twice(once->Clone());
    float cx = 10, cy = 5;
    once->Rotate(cx, cy, 10);
    twice->Rotate(cx, cy, 20);
    const std::string turn = R"({"F":"SPIJ","DC":"move.qdxx","P":[{"N":0,"R":10}]})";
    EXPECT_EQ(Ask(turn), ok("SPIJ"));
    EXPECT_EQ(Ask(turn), ok("SPIJ"));
    EXPECT_EQ(Bounds(list[0]), Bounds(once.get()));
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"move.qdxx","P":[{"N":0,"R":10,"AX":50}]})"), ok("SPI"));
    EXPECT_EQ(Bounds(list[0]), Bounds(twice.get())) << "SPI turns on and ignores AX";
    EXPECT_EQ(Ask(R"({"F":"SPIJ","DC":"move.qdxx","P":[{"N":1}]})"), ok("SPIJ"));
    EXPECT_EQ(Bounds(list[0]), r0) << "back at the recorded pose";

    // Size about the lower-left corner, then the centre; a line keeps no height.
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"move.qdxx","P":[{"N":1,"W":40,"H":20,"X":100,"Y":50},{"N":2,"W":30,"H":5}]})"),
              ok("SPI"));
    EXPECT_EQ(Bounds(list[1]), "80.00,60.00,40.00,20.00");
    EXPECT_EQ(Bounds(list[2]), "0.00,-20.00,30.00,0.00");
    EXPECT_EQ(doc->GetSelection(), std::vector<CBaseShape*>{list[2]}) << "the shape handled last is selected";
    EXPECT_FALSE(doc->IsModified());

    // By caption, the first shape that has it.
    EXPECT_EQ(Ask(R"({"F":"SPIN","DC":"move.qdxx","P":[{"N":"R2","X":0,"Y":0}]})"), ok("SPIN"));
    EXPECT_EQ(Bounds(list[1]), "-20.00,10.00,40.00,20.00");

    // A fill takes the shape's place; a filled shape is not filled again; an
    // open line cannot be filled.
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"move.qdxx","P":[{"N":0,"FL":1}]})"), ok("SPI"));
    CBaseShape* filled = list[0];
    EXPECT_EQ(filled->GetShapeKind(), CAD_SHAPE_FILLED);
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"move.qdxx","P":[{"N":0,"FL":1}]})"), ok("SPI"));
    EXPECT_EQ(list[0], filled);
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"move.qdxx","P":[{"N":2,"FL":1}]})"),
              R"({"F":"SPI","S":0,"MSG":"[Code Error]:Bad Value[FL]"}#)");
    EXPECT_EQ(list[2]->GetShapeKind(), CAD_SHAPE_POLYLINE);
}

TEST_F(RemoteMarkTest, ShapeEditsChangeTextsAndPutVectorFilesInPlace)
{
    COrvCADDoc* doc = NewDrawing("text.qdxx", {L"R1"});
    ASSERT_NE(doc, nullptr);
    auto plain = std::make_unique<CFonts>();
    plain->SetFonts(L"AB", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    plain->SetCaption(L"T1");
    doc->AddShape(std::move(plain));
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"SN";
    auto serial = std::make_unique<CFonts>();
    serial->SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    doc->AddShape(std::move(serial));
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    EXPECT_EQ(Ask(R"({"F":"SPIN","DC":"text.qdxx","P":[{"N":"T1","T":"XYZ","FH":8}]})"),
              R"({"F":"SPIN","S":1,"MSG":""}#)");
    auto textOf = [](CBaseShape* shape, double& height) {
        CString text, font;
        int n = 0;
        FONTS_PAR fp;
        CODEBAR_PAR cp;
        VARTEXT_PAR v;
        static_cast<CFonts*>(shape)->GetFonts(text, n, font, fp, cp, v);
        height = fp.dHeight;
        return kvt::WideToAnsiStr(text.str());
    };
    double height = 0;
    EXPECT_EQ(textOf(list[1], height), "XYZ");
    EXPECT_DOUBLE_EQ(height, 8.0);
    // A variable text keeps its text but takes the height.
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"text.qdxx","P":[{"N":2,"T":"XYZ","FH":6}]})"), R"({"F":"SPI","S":1,"MSG":""}#)");
    EXPECT_EQ(textOf(list[2], height), "SN");
    EXPECT_DOUBLE_EQ(height, 6.0);
    // A code its symbology cannot encode is refused and the code stays.
    FONTS_PAR codePar;
    codePar.nTextKind = 1;
    CODEBAR_PAR ean;
    ean.nSymbology = 13;  // EAN: digits only
    auto code = std::make_unique<CFonts>();
    code->SetFonts(L"123456789012", 0, L"DejaVu Sans", codePar, ean, VARTEXT_PAR());
    ASSERT_TRUE(code->GetLastError().IsEmpty()) << kvt::WideToAnsiStr(code->GetLastError().str());
    doc->AddShape(std::move(code));
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"text.qdxx","P":[{"N":1,"T":"OK"},{"N":3,"T":"ABC"}]})"),
              R"({"F":"SPI","S":0,"MSG":"[Code Error]:Bad Value[T]"}#)");
    EXPECT_EQ(textOf(list[3], height), "123456789012");
    EXPECT_EQ(textOf(list[1], height), "XYZ") << "nothing changed";
    // A text is turned back to its recorded pose too.
    const std::string turn = R"({"F":"SPIJ","DC":"text.qdxx","P":[{"N":1,"R":30}]})";
    EXPECT_EQ(Ask(turn), R"({"F":"SPIJ","S":1,"MSG":""}#)");
    const std::string turned = Bounds(list[1]);
    EXPECT_EQ(Ask(turn), R"({"F":"SPIJ","S":1,"MSG":""}#)");
    EXPECT_EQ(Bounds(list[1]), turned);

    // A vector file takes the rectangle's place, corner and size; only from
    // the folders hosts may open from.
    const std::string svg = PathOf("logo.svg");
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="100mm" height="50mm" viewBox="0 0 100 50">)"
                          R"(<rect x="0" y="0" width="100" height="50" fill="none" stroke="black"/></svg>)";
    const std::string r0 = Bounds(list[0]);
    const std::string fp = R"({"F":"SPI","DC":"text.qdxx","P":[{"N":0,"FP":")" + svg + "\"}]}";
    m_server->SetOpenFolders(L"/nonexistent-folder");
    EXPECT_EQ(Ask(fp), R"({"F":"SPI","S":0,"MSG":"[Code Error]:FP path fial"}#)");
    m_server->SetOpenFolders(L"");
    EXPECT_EQ(Ask(fp), R"({"F":"SPI","S":1,"MSG":""}#)");
    EXPECT_EQ(list[0]->GetShapeKind(), CAD_SHAPE_GROUP);
    EXPECT_EQ(Bounds(list[0]), r0);
    EXPECT_EQ(kvt::WideToAnsiStr(list[0]->GetCaption().str()), svg);
    // Every vector format the program reads will do: here coordinate text.
    const std::string txt = PathOf("outline.txt");
    std::ofstream(txt) << "0,0\n40,0\n40,10\n0,0\n";
    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"text.qdxx","P":[{"N":0,"FP":")" + txt + "\"}]}"),
              R"({"F":"SPI","S":1,"MSG":""}#)");
    EXPECT_EQ(kvt::WideToAnsiStr(list[0]->GetCaption().str()), txt);
    EXPECT_EQ(Bounds(list[0]), r0);
}

// With "M", the edits are made and the document is marked on the first device.
TEST_F(RemoteMarkTest, ShapeEditsMarkOnTheFirstDeviceAfterEditing)
{
    COrvCADDoc* doc = NewDrawing("mark.qdxx", {L"R1"});
    ASSERT_NE(doc, nullptr);
    const std::vector<CBaseShape*>& list = doc->GetShapeList();
    SetInputs(0, kDoor);
    EXPECT_EQ(Ask(R"({"F":"SPIJ","DC":"mark.qdxx","M":1,"P":[{"N":0,"AX":5,"AY":0}]})"),
              R"({"F":"SPIJ","S":0,"MSG":"[CodeErr]:The security door is opened"}#)");
    EXPECT_EQ(Bounds(list[0]), "5.00,10.00,20.00,10.00") << "edited, not marked";
    SetInputs(0, 0);
    EXPECT_EQ(Ask(R"({"F":"SPIJ","DC":"mark.qdxx","M":1,"P":[{"N":0,"AX":7,"AY":0}]})"),
              R"({"F":"SPIJ","S":1,"MSG":""}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    const double moved = LaserMinX(0);
    EXPECT_EQ(Ask(R"({"F":"SPIJ","DC":"mark.qdxx","M":1,"P":[{"N":0,"AX":0,"AY":0}]})"),
              R"({"F":"SPIJ","S":1,"MSG":""}#)");
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_NEAR(moved - LaserMinX(0), 7.0, 0.01) << "each mark is of the edited document";
}

// A mark asked for and a shape replaced right after it, in the same write or
// from a second client: the mark copies the document as the card takes it,
// never the shape the edit freed.
TEST_F(RemoteMarkTest, AShapeReplacedRightAfterAMarkIsAskedForIsNotReadFreed)
{
    const std::string svg = PathOf("logo.svg");
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">)"
                          R"(<rect x="0" y="0" width="40" height="20" fill="none" stroke="black"/></svg>)";
    const std::pair<std::string, int> edits[] = {{R"("FL":1)", CAD_SHAPE_FILLED},
                                                 {R"("FP":")" + svg + "\"", CAD_SHAPE_GROUP}};
    for (const bool twoClients : {false, true})
        for (const auto& [edit, kind] : edits) {
            SCOPED_TRACE(edit + (twoClients ? " from a second client" : " in one write"));
            COrvCADDoc* doc = NewDrawing("part.qdxx", {L"R1"});
            ASSERT_NE(doc, nullptr);
            std::unique_ptr<Client> other = twoClients ? Connect() : nullptr;
            const std::string me = R"({"F":"ME","DC":"part.qdxx","DS":[")" + m_ids[0] + R"("]}#)";
            const std::string spi = R"({"F":"SPI","DC":"part.qdxx","P":[{"N":0,)" + edit + "}]}#";
            if (other) {
                m_client->Send(me);
                other->Send(spi);
            } else {
                m_client->Send(me + spi);
            }
            // Both requests handled before the UI thread runs anything
            // queued: the mark's worker is still waiting to copy the document.
            std::vector<std::string> replies;
            for (int i = 0; i < 2500 && replies.size() < 2; ++i) {
                m_server->Poll();
                for (Client* c : {m_client.get(), other.get()}) {
                    if (!c)
                        continue;
                    c->Drain();
                    for (std::string r; replies.size() < 2 && c->TakeReply(r);)
                        replies.push_back(r);
                }
                Sleep(2);
            }
            ASSERT_EQ(replies.size(), 2u);
            EXPECT_EQ(doc->GetShapeList()[0]->GetShapeKind(), kind) << "the shape was replaced before the copy";
            const std::vector<std::string> done = Replies(*m_client, 1, 50);
            replies.insert(replies.end(), done.begin(), done.end());
            std::sort(replies.begin(), replies.end());
            std::vector<std::string> want{R"({"F":"ME","DS":[")" + m_ids[0] + R"("],"MSG":"","S":1}#)",
                                          R"({"F":"SPI","S":1,"MSG":""}#)", Ms("MS", 0, 1, "MarkDone")};
            std::sort(want.begin(), want.end());
            EXPECT_EQ(replies, want);
            EXPECT_NEAR(LaserMinX(0), 0.0, 0.5);
            other.reset();
            doc->OnCloseDocument();
        }
}

// A format of the test's own: coordinate lines under an extension no reader takes.
CGroupShape* ReadTestRows(const CString& path, const tagVectorReadOptions&)
{
    return CGroupShape::ParserTextFile(path);
}

// A reader added as one row serves every place that reads vector files: the
// file dialogs' filters and preview, the import, the dynamic re-read, the
// drop on the main window and the hosts' "ODC" and "FP".
TEST_F(RemoteMarkTest, AReaderAddedInOneRowServesEveryPlaceThatReads)
{
    ASSERT_TRUE(AddVectorReader({{L".kvtrow"}, L"IDS_FILTER_TEST_ROWS", ReadTestRows}));
    struct Unregister {
        ~Unregister() { RemoveVectorReader(L".kvtrow"); }
    } unregister;
    EXPECT_FALSE(AddVectorReader({{L".kvtrow"}, L"IDS_FILTER_TEST_ROWS", ReadTestRows}))
        << "an extension has one reader";
    const std::string file = PathOf("outline.kvtrow");
    const CString path((m_folder->Dir() / "outline.kvtrow").wstring().c_str());
    std::ofstream(file) << "0,0\n40,0\n40,10\n0,0\n";

    const std::wstring label = CLang::Instance()->GetString(L"IDS_FILTER_TEST_ROWS").str();
    const std::wstring filter = GetVectorFileFilter(true).str();
    EXPECT_NE(filter.find(L";*.txt;*.kvtrow|"), std::wstring::npos) << "among all vector files";
    EXPECT_NE(filter.find(L"|" + label + L"|*.kvtrow|"), std::wstring::npos) << "under its own label";
    std::wstring openFilter;
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest& r) {
        openFilter = r.filter;
        return kvt::FileDialogAnswer();
    });
    m_frame->OnFileOpen();
    kvt::SetFileDialogHandler({});
    EXPECT_NE(openFilter.find(L";*.kvtrow|"), std::wstring::npos) << "File > Open";
    CCustOpenFileDlg preview(TRUE, nullptr, nullptr, 0, L"", nullptr, 0, FALSE, 0);
    EXPECT_TRUE(preview.PreviewFile(path));
    EXPECT_EQ(preview.GetPreviewShapes().size(), 1u);

    COrvCADDoc* doc = NewDrawing("rows.qdxx", {});
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(m_frame->GetActiveDoc(), doc);
    CGroupShape* imported = doc->LoadVectors(path, 0, false, false);
    ASSERT_NE(imported, nullptr);
    EXPECT_TRUE(doc->IsAbleToUndo());
    imported->m_nVecFilePar[0] = 1;  // read again before every mark
    std::ofstream(file) << "0,0\n80,0\n80,10\n0,0\n";
    EXPECT_TRUE(doc->ReloadDynamicFiles(false));
    ASSERT_EQ(doc->GetShapeList().size(), 1u);
    EXPECT_NE(doc->GetShapeList()[0], imported) << "read again";

    kvt::tagDropFiles drop;
    drop.paths = {(m_folder->Dir() / "OUTLINE.KVTROW").wstring()};
    std::filesystem::copy_file(file, drop.paths.front());
    m_frame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(static_cast<HDROP>(&drop)), 0);
    EXPECT_EQ(doc->GetShapeList().size(), 2u) << "dropped";

    EXPECT_EQ(Ask(R"({"F":"SPI","DC":"rows.qdxx","P":[{"N":0,"FP":")" + file + "\"}]}"),
              R"({"F":"SPI","S":1,"MSG":""}#)");
    EXPECT_EQ(kvt::WideToAnsiStr(doc->GetShapeList()[0]->GetCaption().str()), file);
    EXPECT_NE(Ask(R"({"F":"ODC","DP":")" + file + "\"}").find(R"("S":1)"), std::string::npos);
    EXPECT_TRUE(m_boxes.empty());

    EXPECT_TRUE(RemoveVectorReader(L".kvtrow"));
    EXPECT_EQ(GetDocFileKind(path), DOCFILE_UNKNOWN);
    EXPECT_EQ(LoadVectorFileCore(path), nullptr);
}

}  // namespace

namespace {

// A drawing (saved at name) whose one shape is the text "SN" and a serial
// number of three digits from 1, captioned "S1", bound to the first card.
// How often the run log holds text.
size_t RunLogCount(const std::string& text)
{
    const std::string log = coretest::ReadWholeRunLog();
    size_t n = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// A drawing saved at path with one text of the parts, captioned "S1".
COrvCADDoc* TextDrawing(CMultiDocTemplate* tmpl, const std::filesystem::path& path, const VARTEXT_PAR& vp)
{
    auto* doc = dynamic_cast<COrvCADDoc*>(tmpl->OpenDocumentFile(nullptr));
    if (!doc)
        return nullptr;
    auto text = std::make_unique<CFonts>();
    text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    text->SetCaption(L"S1");
    doc->AddShape(std::move(text));
    const CString file(path.wstring().c_str());
    if (!doc->OnSaveDocument(file))
        return nullptr;
    doc->SetPathName(file, FALSE);
    return doc;
}

COrvCADDoc* SerialDrawing(CMultiDocTemplate* tmpl, const std::filesystem::path& path)
{
    return TextDrawing(tmpl, path, kvttest::SerialTextParts(L"SN", 1, 3));
}

// Every command that marks the drawing "name" (its text "S1") on device dev;
// with file, also the shape edits that read it first in the text's place.
struct MarkRequest {
    const char* what;
    std::string request;
    const char* done;  // the worker's reply
};
std::vector<MarkRequest> MarkRequests(const std::string& dev, const std::string& name, const std::string& file = "")
{
    std::vector<MarkRequest> rows = {
        {"M", R"({"F":"M","DS":[")" + dev + "\"]}", "MS"},
        {"M without devices", R"({"F":"M"})", "MS"},
        {"ME", R"({"F":"ME","DC":")" + name + R"(","DS":[")" + dev + "\"]}", "MS"},
        {"MSS", R"({"F":"MSS","DC":")" + name + R"(","N":["S1"],"DS":[")" + dev + "\"]}", "MS"},
        {"MR", R"({"F":"MR","DS":[")" + dev + R"("],"O":[[{"X":0}]]})", "MRS"},
        {"SORM", R"({"F":"SORM","X":0,"R":0,"CX":0,"CY":0,"P":[{"DEV":")" + dev + R"(","DC":")" + name + R"("}]})",
         "MS"},
        {"SPIJ with M", R"({"F":"SPIJ","DC":")" + name + R"(","M":1,"P":[{"N":0,"AX":0,"AY":0}]})", "MS"},
    };
    if (!file.empty())
        for (const char* edit : {"SPIJ", "SPI", "SPIN"}) {
            const std::string n = std::string(edit) == "SPIN" ? R"("S1")" : "0";
            rows.push_back({edit,
                            std::string(R"({"F":")") + edit + R"(","DC":")" + name + R"(","M":1,"P":[{"N":)" + n +
                                R"(,"FP":")" + file + "\"}]}",
                            "MS"});
        }
    return rows;
}

}  // namespace

// Every mark a host starts steps the drawing's serial number once, as F2
// does: each command marked twice writes two numbers one apart, a drawing
// marked on both cards by one request writes the same number on each, and
// F2 after them writes the next.
TEST_F(RemoteMarkTest, EveryMarkAHostStartsStepsTheSerialNumberOnce)
{
    COrvCADDoc* doc = SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx");
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Bound(0, "sn.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0], b = m_ids[1];
    const std::string glmtc = R"({"F":"GLMTC","DS":")" + a + "\"}";
    auto marked = [](int n) {
        char text[80];
        std::snprintf(text, sizeof text, R"({"F":"GLMTC","C":["SN%03d"],"MSG":"","S":1}#)", n);
        return std::string(text);
    };
    const std::vector<MarkRequest> rows = MarkRequests(a, "sn.qdxx");
    int next = 1;
    for (const MarkRequest& row : rows)
        for (int twice = 0; twice < 2; ++twice, ++next) {
            EXPECT_NE(Ask(row.request).find(R"("S":1)"), std::string::npos) << row.what;
            EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms(row.done, 0, 1, "MarkDone")}) << row.what;
            EXPECT_EQ(Ask(glmtc), marked(next)) << row.what;
            // A host asks what the drawing shows: the number the next mark writes.
            char shown[80];
            std::snprintf(shown, sizeof shown, R"({"F":"GTC","C":["SN%03d"],"MSG":"","S":1}#)", next + 1);
            EXPECT_EQ(Ask(R"({"F":"GTC","TN":"S1","DC":"sn.qdxx"})"), shown) << row.what;
        }

    // Refused before it starts (door open): nothing steps.
    SetInputs(0, kDoor);
    EXPECT_NE(Ask(rows[0].request).find(R"("S":0)"), std::string::npos);
    SetInputs(0, 0);

    // One request on both cards: the same number on each, then one step.
    ASSERT_EQ(Bound(1, "sn.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    EXPECT_NE(Ask(R"({"F":"ME","DC":"sn.qdxx","DS":[")" + a + R"(",")" + b + "\"]}").find(R"("S":1)"),
              std::string::npos);
    EXPECT_EQ(Replies(*m_client, 2, 50).size(), 2u);
    EXPECT_EQ(Ask(glmtc), marked(next));
    EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":")" + b + "\"}"), marked(next));
    ++next;

    // F2 in the window marks the next number, and the property pane shows
    // the one after it without a click.
    ASSERT_EQ(Ask(R"({"F":"CDAD","DS":")" + b + "\"}"), R"({"F":"CDAD","MSG":"","S":1}#)");
    doc->SelectShape(doc->GetShapeVector()[0], false);
    doc->OnSelectionChanged();
    m_frame->RefreshObjectList(1);
    auto* preview = m_frame->m_paneObjProp.GetDialog()->GetWidget()->findChild<QLabel*>("preview");
    ASSERT_NE(preview, nullptr);
    const QString after = QString::asprintf("SN%03d", next + 1);
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Ask(glmtc) == marked(next); }, 5000, 50));
    EXPECT_TRUE(Pump([&] { return preview->text() == after; })) << preview->text().toStdString();
    EXPECT_TRUE(m_boxes.empty());
}

namespace {

// Holds the nth shape flattened off the UI thread (where a mark's job is
// checked against the field, or made of copies of the shapes) until let go;
// the program's flattener is back at its end.
class CFlattenHold {
public:
    explicit CFlattenHold(int n) : m_nAt(n)
    {
        CBaseMarkMgr::SetShapeFlattener(
            [this](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
                if (!kvt::IsUiThread()) {
                    std::unique_lock<std::mutex> held(m_lock);
                    if (++m_nCalls == m_nAt) {
                        m_bHolding = true;
                        m_cond.wait_for(held, std::chrono::seconds(60), [&] { return m_bOpen; });
                        m_bHolding = false;
                    }
                }
                return FlattenMarkShape(shape, paths, text);
            });
    }
    ~CFlattenHold()
    {
        LetGo();
        InstallMarkShapeBinding();
    }
    bool Holding()
    {
        std::lock_guard<std::mutex> held(m_lock);
        return m_bHolding;
    }
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> held(m_lock);
            m_bOpen = true;
        }
        m_cond.notify_all();
    }

private:
    const int m_nAt;
    std::mutex m_lock;
    std::condition_variable m_cond;
    int m_nCalls = 0;
    bool m_bHolding = false;
    bool m_bOpen = false;
};

// Where a mark a host asked for stands when something happens to it.
enum class MarkStage { Read, Checked, Copied, OnCard };
const char* StageName(MarkStage stage)
{
    return stage == MarkStage::Read      ? "its file read"
           : stage == MarkStage::Checked ? "checked"
           : stage == MarkStage::Copied  ? "copied"
                                         : "on the card";
}
// The request's command.
std::string CommandOf(const MarkRequest& row)
{
    const size_t at = row.request.find(R"("F":")") + 5;
    return row.request.substr(at, row.request.find('"', at) - at);
}
// A shape edit whose "FP" file is read aside before anything else.
bool ReadsFile(const MarkRequest& row)
{
    return row.request.find(R"("FP")") != std::string::npos;
}
// "ME" and "MSS" check their job against the field aside: the first shape
// flattened off the UI thread is the check's, the next the mark's own job.
bool ChecksAside(const MarkRequest& row)
{
    return row.request.find(R"("F":"ME")") != std::string::npos ||
           row.request.find(R"("F":"MSS")") != std::string::npos;
}
// The flattening off the UI thread that holds a mark at the stage (0: none).
int HeldFlattening(const MarkRequest& row, MarkStage stage)
{
    if (stage == MarkStage::Read || stage == MarkStage::OnCard)
        return 0;
    return stage == MarkStage::Checked ? 1 : ChecksAside(row) ? 2 : 1;
}

}  // namespace

// "ST" from another host ends every mark asked for before it, on every road
// that marks and at whatever stage the mark is: the file a shape edit reads
// first still read, its job checked against the field or made of copies
// (all held here), or taken by the card (whose clock stands still). Each
// mark answers "Cancle" with "S" 0 once: a request not yet answered (its file
// read or its job checked) in its own reply, and nothing follows; one
// answered "S" 1 in its "MS" (or "MRS"). The card marks nothing of it; short
// of the card, its serial number does not step, and a shape edit stopped
// while its file was read changes nothing (the text is still there).
TEST_F(RemoteMarkTest, AStopEndsEveryMarkAskedBeforeItAtWhateverStage)
{
    ASSERT_NE(SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "sn.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string file = PathOf("logo.kvtgate");
    std::ofstream(file) << "0,0\n40,0\n40,10\n0,0\n";
    auto other = Connect();
    CSimCard* card = Card(0);
    int next = 1;  // the number the next mark writes
    for (const MarkRequest& row : MarkRequests(m_ids[0], "sn.qdxx", file))
        for (MarkStage stage : {MarkStage::Read, MarkStage::Checked, MarkStage::Copied, MarkStage::OnCard}) {
            // An edit that reads its file is stopped only then: past it, the
            // file would take the text's place (the same road without a file
            // is a row of its own).
            if ((stage == MarkStage::Read) != ReadsFile(row) || (stage == MarkStage::Checked && !ChecksAside(row)))
                continue;
            SCOPED_TRACE(std::string(row.what) + ", " + StageName(stage));
            CFlattenHold hold(HeldFlattening(row, stage));
            std::optional<remotetest::GatedReader> gate;
            if (stage == MarkStage::Read)
                gate.emplace();
            const size_t passes = card->GetPassTexts().size();
            m_client->Send(row.request + "#");
            if (stage == MarkStage::OnCard)
                ASSERT_TRUE(Pump([&] { return card->GetPassTexts().size() > passes; }));
            else if (gate)
                ASSERT_TRUE(Pump([&] { return gate->Waiting() == 1; }));
            else
                ASSERT_TRUE(Pump([&] { return hold.Holding(); }));
            EXPECT_EQ(Ask(R"({"F":"ST"})", other.get()), R"({"F":"ST","S":1}#)");
            const size_t notStarted = RunLogCount("mark on " + m_ids[0] + " not started: stopped");
            hold.LetGo();
            if (gate)
                gate->Open();
            if (stage == MarkStage::Read || stage == MarkStage::Checked) {
                // The mark never started: its request says so, and the
                // visibilities "MSS" set are back at once.
                const std::string stopped =
                    gate ? R"({"F":")" + CommandOf(row) + R"(","S":0,"MSG":"Cancle"}#)"
                         : R"({"F":")" + CommandOf(row) + R"(","DS":[")" + m_ids[0] + R"("],"MSG":"Cancle","S":0}#)";
                EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{stopped});
                EXPECT_EQ(m_server->GetSavedVisibleCount(), 0u);
                EXPECT_EQ(RunLogCount("mark on " + m_ids[0] + " not started: stopped"), notStarted + 1);
            } else {
                // The request's own reply, then the mark's end.
                const std::vector<std::string> replies = Replies(*m_client, 2, stage == MarkStage::OnCard ? 0 : 50);
                ASSERT_EQ(replies.size(), 2u);
                EXPECT_NE(replies[0].find(R"("S":1)"), std::string::npos) << replies[0];
                EXPECT_EQ(replies[1], Ms(row.done, 0, 0, "Cancle"));
            }
            EXPECT_TRUE(Pump([&] { return m_server->GetRunningMarks() == 0; }));
            EXPECT_TRUE(card->GetLastVectors().empty()) << "the card marked nothing";
            // A pass the card took spent its number (the part may be half done).
            EXPECT_EQ(card->GetPassTexts().size(), passes + (stage == MarkStage::OnCard ? 1 : 0));
            if (stage == MarkStage::OnCard)
                ++next;
            char shown[80];
            std::snprintf(shown, sizeof shown, R"({"F":"GTC","C":["SN%03d"],"MSG":"","S":1}#)", next);
            EXPECT_EQ(Ask(R"({"F":"GTC","TN":"S1","DC":"sn.qdxx"})"), shown);
        }
    EXPECT_TRUE(m_boxes.empty()) << testing::PrintToString(m_boxes);
}

// The operator's mark (F2, on the current card or in multi-card mode) whose
// text asks for a key input: a host's "ST" while the operator types ends it
// before the card takes it. Nothing is marked and nothing steps.
TEST_F(RemoteMarkTest, AStopWhileTheOperatorTypesEndsTheWindowsMark)
{
    ASSERT_NE(SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "sn.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    auto other = Connect();
    int asked = 0;
    CBaseMarkMgr::SetKeyInputFunctions([](const std::vector<tagDocShape>&) { return true; },
                                       [&](const std::vector<tagDocShape>&) {
                                           ++asked;
                                           EXPECT_EQ(Ask(R"({"F":"ST"})", other.get()), R"({"F":"ST","S":1}#)");
                                           return true;  // typed
                                       });
    struct tagRestore {
        ~tagRestore() { InstallMarkShapeBinding(); }
    } restore;
    CDlgMarkMcd* dlg = m_frame->GetMarkMcdDlg();
    ASSERT_NE(dlg, nullptr);
    for (int multi : {0, 1}) {
        SCOPED_TRACE(multi ? "multi-card mode" : "the current card");
        dlg->m_nMultiCardMode = multi;
        const int before = asked;
        m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        EXPECT_EQ(asked, before + 1);
        Pump([] { return false; }, 300, 50);
        EXPECT_TRUE(Card(0)->GetPassTexts().empty()) << "the card took no job";
        EXPECT_EQ(Ask(R"({"F":"GTC","TN":"S1","DC":"sn.qdxx"})"), R"({"F":"GTC","C":["SN001"],"MSG":"","S":1}#)");
    }
    dlg->m_nMultiCardMode = 0;
}

// A drawing another host opens while a host's mark is being made (its job
// checked aside or made of copies) is bound to the first card, as every
// drawing opened is, but takes no part in that mark: the card marks the
// named drawing's number alone, and the other drawing's number does not
// step. Each road that names its drawing.
TEST_F(RemoteMarkTest, ADrawingOpenedWhileAMarkIsMadeTakesNoPartInIt)
{
    COrvCADDoc* theirs = TextDrawing(m_tmpl, m_folder->Dir() / "b.qdxx", kvttest::SerialTextParts(L"B-", 1, 3));
    ASSERT_NE(theirs, nullptr);
    theirs->OnCloseDocument();
    ASSERT_NE(SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx"), nullptr);
    CParaMgr::Instance()->m_SysPar.bAssocFirstDev = 1;
    auto other = Connect();
    CSimCard* card = Card(0);
    const std::vector<MarkRequest> roads = MarkRequests(m_ids[0], "sn.qdxx");
    int next = 1;
    for (const MarkRequest& row : roads) {
        if (row.request.find(R"("DC")") == std::string::npos)
            continue;  // marks what is bound, names no drawing
        for (MarkStage stage : {MarkStage::Checked, MarkStage::Copied}) {
            if (stage == MarkStage::Checked && !ChecksAside(row))
                continue;
            SCOPED_TRACE(std::string(row.what) + ", " + StageName(stage));
            CFlattenHold hold(HeldFlattening(row, stage));
            m_client->Send(row.request + "#");
            ASSERT_TRUE(Pump([&] { return hold.Holding(); }));
            EXPECT_EQ(Ask(R"({"F":"ODC","DP":")" + PathOf("b.qdxx") + "\"}", other.get()),
                      R"({"F":"ODC","DC":"b.qdxx","MSG":"","S":1}#)");
            EXPECT_EQ(Ask(R"({"F":"GDAD","DS":")" + m_ids[0] + "\"}", other.get()),
                      R"({"F":"GDAD","DC":["sn.qdxx","b.qdxx"],"MSG":"","S":1}#)");
            hold.LetGo();
            const std::vector<std::string> replies = Replies(*m_client, 2, 50);
            ASSERT_EQ(replies.size(), 2u);
            EXPECT_NE(replies[0].find(R"("S":1)"), std::string::npos) << replies[0];
            EXPECT_EQ(replies[1], Ms(row.done, 0, 1, "MarkDone"));
            char text[16];
            std::snprintf(text, sizeof text, "SN%03d", next++);
            ASSERT_FALSE(card->GetPassTexts().empty());
            EXPECT_EQ(card->GetPassTexts().back(), std::vector<std::wstring>{kvt::AnsiToWideStr(text)});
            EXPECT_EQ(Ask(R"({"F":"GTC","TN":"S1","DC":"b.qdxx"})", other.get()),
                      R"({"F":"GTC","C":["B-001"],"MSG":"","S":1}#)");
            EXPECT_EQ(Ask(R"({"F":"CDC","DC":["b.qdxx"]})", other.get()),
                      R"({"F":"CDC","DC":["b.qdxx"],"MSG":"Docs are already Closed","S":1}#)");
        }
    }
    EXPECT_EQ(next, 7) << "ME and MSS at two stages, SORM and SPIJ at one";
    EXPECT_TRUE(m_boxes.empty()) << testing::PrintToString(m_boxes);
}

// The texts a host reads back are those its card marked: a card that comes
// into the slot of one that left (here one taken out of use as another
// arrives) has marked nothing yet, the card that stayed keeps its own, and
// the card that left gets its own back when it returns, in another slot.
TEST_F(RemoteMarkTest, ACardsLastTextsGoWithItAndNeverToTheCardInItsSlot)
{
    ASSERT_NE(SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx"), nullptr);
    const std::string a = m_ids[0], b = m_ids[1], c = "SIMCARD03";
    const auto texts = [&](const std::string& id) { return Ask(R"({"F":"GLMTC","DS":")" + id + "\"}"); };
    const auto said = [](const char* list) {
        return std::string(R"({"F":"GLMTC","C":[)") + list + R"(],"MSG":"","S":1}#)";
    };
    const auto mark = [&](const std::string& id) {
        EXPECT_EQ(Ask(R"({"F":"DAD","DC":"sn.qdxx","DS":")" + id + "\"}"), R"({"F":"DAD","MSG":"","S":1}#)") << id;
        EXPECT_NE(Ask(R"({"F":"M","DS":[")" + id + "\"]}").find(R"("S":1)"), std::string::npos) << id;
        EXPECT_EQ(Replies(*m_client, 1, 50),
                  std::vector<std::string>{R"({"F":"MS","DS":[")" + id + R"("],"S":1,"MSG":"MarkDone"}#)"})
            << id;
    };
    const auto cardsChange = [&](int count, std::map<std::wstring, int> takenOut, WPARAM change) {
        std::ofstream(m_folder->Dir() / "config" / "MarkSim.cfg")
            << "[FileBegin]\r\n[MarkSim]\r\nEnable=1\r\nCount=" << count << "\r\n[FileEnd]\r\n";
        CParaMgr::Instance()->m_SysPar.mapUsbDevSel = std::move(takenOut);
        const std::wstring usb = L"usb#9-9";
        m_frame->SendMessage(WM_DEVICECHANGE, change, reinterpret_cast<LPARAM>(usb.c_str()));
        EXPECT_TRUE(m_frame->WaitDeviceChanges(5000));
    };
    const auto slot = [&](const std::string& id) {
        return m_mgr->GetDeviceByID(CString(kvt::AnsiToWideStr(id).c_str()));
    };
    struct TakenOutBack {
        ~TakenOutBack() { CParaMgr::Instance()->m_SysPar.mapUsbDevSel.clear(); }
    } takenOutBack;

    mark(a);
    mark(b);
    ASSERT_EQ(texts(a), said(R"("SN001")"));
    ASSERT_EQ(texts(b), said(R"("SN002")"));
    ASSERT_EQ(slot(a), 0);

    cardsChange(3, {{L"SIMCARD01", 1}}, DBT_DEVICEARRIVAL);
    ASSERT_EQ(slot(c), 0) << "the new card took the slot the card that left freed";
    EXPECT_EQ(texts(c), said("")) << "it has marked nothing";
    EXPECT_EQ(texts(b), said(R"("SN002")"));
    EXPECT_EQ(texts(a), R"({"F":"GLMTC","MSG":"[CodeErr]:Not find Dev","S":0}#)");
    mark(c);
    EXPECT_EQ(texts(c), said(R"("SN003")"));

    cardsChange(3, {}, DBT_DEVICEARRIVAL);
    ASSERT_EQ(slot(a), 2);
    EXPECT_EQ(texts(a), said(R"("SN001")"));
    EXPECT_EQ(texts(c), said(R"("SN003")"));
    EXPECT_EQ(texts(b), said(R"("SN002")"));
    EXPECT_TRUE(m_boxes.empty()) << testing::PrintToString(m_boxes);
}

// A drawing whose text has no line left in its text file, or whose file
// cannot be read, is refused by every mark command before anything starts:
// "S" 0 with the protocol's "[CodeErr]:Mark Error", nothing marked, nothing
// stepped, the host answered and the operator not asked; the run log says
// once per request which card, drawing and text it was. A line added to
// the file is marked by the next request.
TEST_F(RemoteMarkTest, ATextWithoutItsLineIsRefusedByEveryMarkCommand)
{
    const auto lots = m_folder->Dir() / "lots.txt";
    std::ofstream(lots) << "A1\n";  // line 2 is past the end
    COrvCADDoc* doc = TextDrawing(m_tmpl, m_folder->Dir() / "lot.qdxx",
                                  kvttest::FileLineTextParts(L"LOT-", CString(lots.wstring().c_str()), L"2"));
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(Bound(0, "lot.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0];
    const std::vector<MarkRequest> rows = MarkRequests(a, "lot.qdxx");
    const std::string notStarted =
        "mark on " + a + " not started: drawing " + PathOf("lot.qdxx") + ", variable text S1: ";
    for (const char* file : {"lots.txt", "none.txt"}) {
        auto* text = dynamic_cast<CFonts*>(doc->GetShapeVector()[0]);
        ASSERT_NE(text, nullptr);
        text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(),
                       kvttest::FileLineTextParts(L"LOT-", CString((m_folder->Dir() / file).wstring().c_str()), L"2"));
        for (const MarkRequest& row : rows) {
            const size_t logged = RunLogCount(notStarted);
            const std::string reply = Ask(row.request);
            EXPECT_EQ(RunLogCount(notStarted), logged + 1) << file << " " << row.what;
            EXPECT_NE(reply.find(R"("MSG":"[CodeErr]:Mark Error")"), std::string::npos) << file << " " << reply;
            EXPECT_NE(reply.find(R"("S":0)"), std::string::npos) << file << " " << reply;
            EXPECT_EQ(text->GetShownText(), CString(L"LOT-")) << file << " " << row.what;
        }
    }
    EXPECT_EQ(m_server->GetRunningMarks(), 0);
    EXPECT_TRUE(Replies(*m_client, 1, 20, 300).empty()) << "no mark started, none ended";
    EXPECT_TRUE(Card(0)->GetLastVectors().empty());
    EXPECT_EQ(m_mgr->GetMarkCount(CString(kvt::AnsiToWideStr(a).c_str())), 0);
    EXPECT_TRUE(m_boxes.empty()) << "a host is answered, not the operator asked";

    auto* text = dynamic_cast<CFonts*>(doc->GetShapeVector()[0]);
    text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(),
                   kvttest::FileLineTextParts(L"LOT-", CString(lots.wstring().c_str()), L"2"));
    std::ofstream(lots) << "A1\nA2\n";
    EXPECT_NE(Ask(rows[0].request).find(R"("S":1)"), std::string::npos);
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":")" + a + "\"}"), R"({"F":"GLMTC","C":["LOT-A2"],"MSG":"","S":1}#)");
}

namespace {

// The text "V0-" and a value of column val of table t in the SQLite file db.
VARTEXT_PAR DatabaseTextParts(const std::filesystem::path& db)
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"V0-";
    auto row = std::make_unique<TEXT_SQL_PAR>();
    row->strDbPath = CString(db.wstring().c_str());
    row->strTable = L"t";
    row->strColumn = L"val";
    vp.AddPart(std::move(row));
    return vp;
}

// A database db with table t whose column val holds the values (a null
// QVariant is NULL); false when it cannot be made.
bool MakeRows(const std::filesystem::path& db, const QVariantList& values)
{
    bool ok = false;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "rows-maker");
        d.setDatabaseName(QString::fromStdString(db.string()));
        QSqlQuery q(d);
        ok = d.open() && q.exec("CREATE TABLE t (val TEXT)");
        for (const QVariant& v : values) {
            q.prepare("INSERT INTO t (val) VALUES (?)");
            q.addBindValue(v);
            ok = ok && q.exec();
        }
    }
    QSqlDatabase::removeDatabase("rows-maker");
    return ok;
}

// The reply refuses the mark with the protocol's failure reply.
bool RefusedAsMarkError(const std::string& reply)
{
    return reply.find(R"("S":0)") != std::string::npos &&
           reply.find(R"("MSG":"[CodeErr]:Mark Error")") != std::string::npos;
}

QString GuidText(const GUID& g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                 g.Data4[6], g.Data4[7])
        .toString(QUuid::WithoutBraces);
}

}  // namespace

// A mark whose next values cannot be kept (a folder where the store should
// be) is refused before the card starts by every command, "S" 0 with the
// protocol's "[CodeErr]:Mark Error", and F2 tells the operator why: a
// restart would mark the same numbers again. Nothing is marked or stepped;
// with the store back the next number is marked.
TEST_F(RemoteMarkTest, AMarkWhoseNextValuesCannotBeStoredIsRefusedBeforeItStarts)
{
    ASSERT_NE(SerialDrawing(m_tmpl, m_folder->Dir() / "sn.qdxx"), nullptr);
    ASSERT_EQ(Bound(0, "sn.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0];
    const CString id(kvt::AnsiToWideStr(a).c_str());
    const std::vector<MarkRequest> rows = MarkRequests(a, "sn.qdxx");
    const std::string glmtc = R"({"F":"GLMTC","DS":")" + a + "\"}";
    const std::string gtc = R"({"F":"GTC","TN":"S1","DC":"sn.qdxx"})";
    ASSERT_NE(Ask(rows[0].request).find(R"("S":1)"), std::string::npos);
    ASSERT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    ASSERT_EQ(Ask(glmtc), R"({"F":"GLMTC","C":["SN001"],"MSG":"","S":1}#)");

    const auto store = m_folder->Dir() / "config" / "VarCurValue.dat";
    const auto aside = m_folder->Dir() / "config" / "VarCurValue.aside";
    std::filesystem::rename(store, aside);
    std::filesystem::create_directory(store);
    for (const MarkRequest& row : rows) {
        const std::string reply = Ask(row.request);
        EXPECT_TRUE(RefusedAsMarkError(reply)) << row.what << " " << reply;
        EXPECT_EQ(Ask(gtc), R"({"F":"GTC","C":["SN002"],"MSG":"","S":1}#)") << row.what;
    }
    EXPECT_TRUE(Replies(*m_client, 1, 20, 300).empty()) << "no mark started, none ended";
    EXPECT_EQ(m_mgr->GetMarkCount(id), 1);
    EXPECT_TRUE(m_boxes.empty()) << "a host is answered, not the operator asked";

    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Told({store.wstring(), id.GetString()}); })) << testing::PrintToString(m_boxes);
    EXPECT_EQ(m_mgr->GetMarkCount(id), 1);

    std::filesystem::remove(store);
    std::filesystem::rename(aside, store);
    ASSERT_NE(Ask(rows[0].request).find(R"("S":1)"), std::string::npos);
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(Ask(glmtc), R"({"F":"GLMTC","C":["SN002"],"MSG":"","S":1}#)");
}

// A drawing file copied keeps its texts' GUIDs: each copy counts on its own,
// so neither marks a number the other's marks put in the store. Values an
// older store kept by GUID alone go to the first copy opened, not to both.
TEST_F(RemoteMarkTest, CopiesOfADrawingNeverDrawFromOneCounter)
{
    COrvCADDoc* doc = SerialDrawing(m_tmpl, m_folder->Dir() / "a.qdxx");
    ASSERT_NE(doc, nullptr);
    const QString guid = GuidText(doc->GetShapeVector()[0]->GetBaseID());
    for (const char* copy : {"b.qdxx", "c.qdxx", "d.qdxx"})
        std::filesystem::copy_file(m_folder->Dir() / "a.qdxx", m_folder->Dir() / copy);
    ASSERT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf("b.qdxx") + "\"}").find(R"("S":1)"), std::string::npos);
    ASSERT_EQ(Bound(0, "a.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    ASSERT_EQ(Bound(1, "b.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const auto mark = [&](const char* title, int card) {
        EXPECT_NE(
            Ask(std::string(R"({"F":"ME","DC":")") + title + R"(","DS":[")" + m_ids[card] + "\"]}").find(R"("S":1)"),
            std::string::npos);
        EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", card, 1, "MarkDone")});
    };
    for (int i = 0; i < 3; ++i)
        mark("a.qdxx", 0);
    mark("b.qdxx", 1);
    const auto shown = [&](const char* title) {
        return Ask(std::string(R"({"F":"GTC","TN":"S1","DC":")") + title + "\"}");
    };
    EXPECT_EQ(shown("a.qdxx"), R"({"F":"GTC","C":["SN004"],"MSG":"","S":1}#)");
    EXPECT_EQ(shown("b.qdxx"), R"({"F":"GTC","C":["SN002"],"MSG":"","S":1}#)");

    // Closed unsaved and opened again: each continues where it stopped.
    ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    for (const char* name : {"b.qdxx", "a.qdxx"})
        ASSERT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf(name) + "\"}").find(R"("S":1)"), std::string::npos) << name;
    EXPECT_EQ(shown("a.qdxx"), R"({"F":"GTC","C":["SN004"],"MSG":"","S":1}#)");
    EXPECT_EQ(shown("b.qdxx"), R"({"F":"GTC","C":["SN002"],"MSG":"","S":1}#)");

    // A line of an older store: the GUID, the part, the value and its type.
    std::ofstream(m_folder->Dir() / "config" / "VarCurValue.dat", std::ios::app)
        << guid.toStdString() << " 1 7 " << VARTEXT_ITEM_SERIAL << "\n";
    for (const char* name : {"c.qdxx", "d.qdxx"})
        ASSERT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf(name) + "\"}").find(R"("S":1)"), std::string::npos) << name;
    EXPECT_EQ(shown("c.qdxx"), R"({"F":"GTC","C":["SN007"],"MSG":"","S":1}#)");
    EXPECT_EQ(shown("d.qdxx"), R"({"F":"GTC","C":["SN001"],"MSG":"","S":1}#)") << "the older value went to c";
    ASSERT_NE(Ask(R"({"F":"CDC","DC":["c.qdxx"]})").find(R"("S":1)"), std::string::npos);
    ASSERT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf("c.qdxx") + "\"}").find(R"("S":1)"), std::string::npos);
    EXPECT_EQ(shown("c.qdxx"), R"({"F":"GTC","C":["SN007"],"MSG":"","S":1}#)") << "and stays with it";
    EXPECT_TRUE(m_boxes.empty());
}

// A blank line of a text file, and a NULL, empty or blank value of a
// database, would mark the prefix alone: they are passed over, never
// marked, and a source of nothing else is refused as one that ran out.
TEST_F(RemoteMarkTest, BlankLinesAndEmptyRowsAreNeverMarked)
{
    const auto lots = m_folder->Dir() / "lots.txt";
    const auto blank = m_folder->Dir() / "blank.txt";
    const auto db = m_folder->Dir() / "rows.db";
    std::ofstream(lots) << "A\n\nC\n";
    std::ofstream(blank) << "\n \n\t\n";
    ASSERT_TRUE(MakeRows(db, {"R1", QVariant(), "", "  ", "R2"}));
    const struct {
        const char* name;
        VARTEXT_PAR parts;
        std::vector<const char*> marked;  // then refused
    } sources[] = {
        {"lots", kvttest::FileLineTextParts(L"V0-", CString(lots.wstring().c_str()), L"1"), {"V0-A", "V0-C"}},
        {"blank", kvttest::FileLineTextParts(L"V0-", CString(blank.wstring().c_str()), L"1"), {}},
        {"rows", DatabaseTextParts(db), {"V0-R1", "V0-R2"}},
    };
    const std::string a = m_ids[0];
    const std::string m = R"({"F":"M","DS":[")" + a + "\"]}";
    for (const auto& src : sources) {
        const std::string title = std::string(src.name) + ".qdxx";
        ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / title, src.parts), nullptr) << src.name;
        ASSERT_EQ(Bound(0, title), R"({"F":"DAD","MSG":"","S":1}#)");
        for (const char* text : src.marked) {
            EXPECT_NE(Ask(m).find(R"("S":1)"), std::string::npos) << src.name << " " << text;
            EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")}) << text;
            EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":")" + a + "\"}"),
                      std::string(R"({"F":"GLMTC","C":[")") + text + R"("],"MSG":"","S":1}#)");
        }
        const std::string reply = Ask(m);
        EXPECT_TRUE(RefusedAsMarkError(reply)) << src.name << " " << reply;
        EXPECT_TRUE(Replies(*m_client, 1, 20, 300).empty()) << src.name << ": no mark started";
        ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    }
    EXPECT_TRUE(m_boxes.empty());
}

// A database another program holds locked: the mark that needs its next
// row is refused after a short wait, not the 5 s the database driver waits
// by default while every host waits too, and the operator is told it is
// locked (not that a table is missing). The row is marked once the lock goes.
TEST_F(RemoteMarkTest, ALockedDatabaseRefusesTheMarkSoonAndSaysItIsLocked)
{
    const auto db = m_folder->Dir() / "rows.db";
    ASSERT_TRUE(MakeRows(db, {"R1", "R2"}));
    ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / "db.qdxx", DatabaseTextParts(db)), nullptr);
    ASSERT_EQ(Bound(0, "db.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0];
    const std::string m = R"({"F":"M","DS":[")" + a + "\"]}";
    const std::string glmtc = R"({"F":"GLMTC","DS":")" + a + "\"}";
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", "lock-holder");
        holder.setDatabaseName(QString::fromStdString(db.string()));
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec("BEGIN EXCLUSIVE"));
        // R1 was read when the drawing was made: it is marked; R2 cannot be read.
        EXPECT_NE(Ask(m).find(R"("S":1)"), std::string::npos);
        EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
        EXPECT_EQ(Ask(glmtc), R"({"F":"GLMTC","C":["V0-R1"],"MSG":"","S":1}#)");
        const std::string notStarted = "mark on " + a + " not started: drawing " + PathOf("db.qdxx") +
                                       ", variable text S1: locked by another program: " + db.string();
        const size_t logged = RunLogCount(notStarted);
        QElapsedTimer t;
        t.start();
        const std::string reply = Ask(m);
        EXPECT_TRUE(RefusedAsMarkError(reply)) << reply;
        // The driver's own wait is 5 s a read; the program's short one stays far below.
        EXPECT_LT(t.elapsed(), 4000);
        EXPECT_EQ(RunLogCount(notStarted), logged + 1) << "as for every refused mark";

        // The program's own texts (no language file here) name the reason.
        m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
        EXPECT_TRUE(Pump([&] {
            return Told({db.wstring(), L"\"S1\"", L"locked"});
        })) << testing::PrintToString(m_boxes);
        ASSERT_TRUE(holder.commit());
    }
    QSqlDatabase::removeDatabase("lock-holder");
    EXPECT_NE(Ask(m).find(R"("S":1)"), std::string::npos);
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(Ask(glmtc), R"({"F":"GLMTC","C":["V0-R2"],"MSG":"","S":1}#)");
}

// A line of a text file longer than a text may be (here 1 MB) is refused
// where it is read, and the operator told which line: never laid out, so
// the drawing saves small and opens again whole.
TEST_F(RemoteMarkTest, AHugeLineIsRefusedAndTheDrawingStillSavesAndOpens)
{
    const auto lots = m_folder->Dir() / "lots.txt";
    std::ofstream(lots) << "A\n" << std::string(1 << 20, 'x') << "\nC\n";
    ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / "big.qdxx",
                          kvttest::FileLineTextParts(L"V0-", CString(lots.wstring().c_str()), L"1")),
              nullptr);
    ASSERT_EQ(Bound(0, "big.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
    const std::string a = m_ids[0];
    const std::string m = R"({"F":"M","DS":[")" + a + "\"]}";
    EXPECT_NE(Ask(m).find(R"("S":1)"), std::string::npos);
    EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
    EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":")" + a + "\"}"), R"({"F":"GLMTC","C":["V0-A"],"MSG":"","S":1}#)");
    const std::string reply = Ask(m);
    EXPECT_TRUE(RefusedAsMarkError(reply)) << reply;
    m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
    EXPECT_TRUE(Pump([&] { return Told({lots.wstring(), L"row 2 ", L"8192"}); })) << testing::PrintToString(m_boxes);

    EXPECT_NE(Ask(R"({"F":"SDC","DC":["big.qdxx"]})").find(R"("S":1)"), std::string::npos);
    EXPECT_LT(std::filesystem::file_size(m_folder->Dir() / "big.qdxx"), 1u << 20);
    ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    EXPECT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf("big.qdxx") + "\"}").find(R"("S":1)"), std::string::npos);
}

namespace {

// Sets column val of every row of table t in the SQLite file db.
bool SetRows(const std::filesystem::path& db, const QString& value)
{
    bool ok = false;
    {
        QSqlDatabase d = QSqlDatabase::addDatabase("QSQLITE", "rows-mender");
        d.setDatabaseName(QString::fromStdString(db.string()));
        QSqlQuery q(d);
        ok = d.open() && q.prepare("UPDATE t SET val = ?");
        q.addBindValue(value);
        ok = ok && q.exec();
    }
    QSqlDatabase::removeDatabase("rows-mender");
    return ok;
}

}  // namespace

// A line whose bytes are no text in the code page it is read in (a GBK file
// from a Chinese Windows PC, no byte-order mark, read in UTF-8; a stray byte
// in a UTF-8 file) is never marked as replacement characters: every mark is
// refused before the card starts, the operator's message and the run log
// name the file and the line. Read in CP936, or saved as UTF-8 with its
// mark, the same line is marked.
TEST_F(RemoteMarkTest, ALineThatIsNoTextInItsCodePageIsRefusedNamingTheFileAndLine)
{
    const auto restore = qScopeGuard([] { kvt::SetAnsiCodePage(""); });
    const std::wstring lot = L"批001";
    const std::string gbk = kvt::EncodeCodePage(936, lot);
    const struct {
        const char* name;
        const char* codePage;
        std::string bytes;
        bool marked;
    } files[] = {
        {"GBK read as UTF-8", "", "A1\r\n" + gbk + "\r\n", false},
        {"UTF-8 with a stray byte", "",
         "\xEF\xBB\xBF"
         "A1\n\xC5"
         "001\n",
         false},
        {"GBK read as CP936", "CP936", "A1\r\n" + gbk + "\r\n", true},
        {"UTF-8 with its mark", "",
         "\xEF\xBB\xBF"
         "A1\n" +
             kvt::WideToUtf8Str(lot) + "\n",
         true},
    };
    const std::string a = m_ids[0];
    const CString id(kvt::AnsiToWideStr(a).c_str());
    const std::string m = R"({"F":"M","DS":[")" + a + "\"]}";
    int marks = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        kvt::SetAnsiCodePage(f.codePage);
        const auto codes = m_folder->Dir() / "codes.txt";
        std::ofstream(codes, std::ios::binary) << f.bytes;
        ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / "codes.qdxx",
                              kvttest::FileLineTextParts(L"LOT-", CString(codes.wstring().c_str()), L"2")),
                  nullptr);
        ASSERT_EQ(Bound(0, "codes.qdxx"), R"({"F":"DAD","MSG":"","S":1}#)");
        if (f.marked) {
            EXPECT_NE(Ask(m).find(R"("S":1)"), std::string::npos);
            EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
            EXPECT_EQ(m_mgr->GetAdaptorById(id)->GetLastMarkTexts(), std::vector<std::wstring>{L"LOT-" + lot});
            EXPECT_EQ(m_mgr->GetMarkCount(id), ++marks);
        } else {
            const std::string line =
                "variable text S1: line 2 is not UTF-8 text in " + kvt::WideToUtf8Str(codes.wstring());
            const size_t logged = RunLogCount(line);
            const std::string reply = Ask(m);
            EXPECT_TRUE(RefusedAsMarkError(reply)) << reply;
            EXPECT_TRUE(Replies(*m_client, 1, 20, 300).empty()) << "no mark started";
            EXPECT_EQ(RunLogCount(line), logged + 1);
            m_boxes.clear();
            m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
            EXPECT_TRUE(Pump([&] {
                return Told({codes.wstring(), L"line 2 ", L"UTF-8", id.GetString()});
            })) << testing::PrintToString(m_boxes);
            EXPECT_EQ(m_mgr->GetMarkCount(id), marks);
        }
        ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    }
}

// A mark refused for the value its text holds (a row or line too wide for
// the field) reads its source again at the next attempt, on every road: the
// row or line mended meanwhile is what GTC answers and the next mark writes,
// and the drawing need not be opened again.
TEST_F(RemoteMarkTest, AMarkRefusedForItsValueTakesTheMendedSourceNextTime)
{
    const auto db = m_folder->Dir() / "rows.db";
    const auto lots = m_folder->Dir() / "lots.txt";
    const std::string wide(200, 'W');  // far wider than the 110 mm field
    ASSERT_TRUE(MakeRows(db, {QString::fromStdString(wide)}));
    const std::string a = m_ids[0];
    const std::string glmtc = R"({"F":"GLMTC","DS":")" + a + "\"}";
    const std::string gtc = R"({"F":"GTC","TN":"S1"})";
    const auto ask = [&](const std::string& road, const std::string& title) {
        if (road == "F2") {
            m_frame->SendMessage(WM_GLOBAL_SHORTCUT, 2, 0);
            return std::string();
        }
        return Ask(road == "M" ? R"({"F":"M","DS":[")" + a + "\"]}"
                               : R"({"F":"ME","DC":")" + title + R"(","DS":[")" + a + "\"]}");
    };
    const std::function<VARTEXT_PAR()> wideLine = [&] {
        std::ofstream(lots) << wide << "\n";
        return kvttest::FileLineTextParts(L"V0-", CString(lots.wstring().c_str()), L"1");
    };
    const std::function<bool()> mendLine = [&] { return bool(std::ofstream(lots) << "OK1\n"); };
    const struct {
        const char* source;
        const char* refusedBy;
        const char* markedBy;
        bool askFirst;  // GTC between the mend and the mark
        std::function<VARTEXT_PAR()> parts;
        std::function<bool()> mend;
    } cases[] = {
        {"database row", "ME", "M", false, [&] { return DatabaseTextParts(db); }, [&] { return SetRows(db, "OK1"); }},
        {"text file", "M", "ME", true, wideLine, mendLine},
        {"text file, F2", "F2", "F2", false, wideLine, mendLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const std::string title = std::string("wide") + c.refusedBy + ".qdxx";
        ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / title, c.parts()), nullptr);
        ASSERT_EQ(Bound(0, title), R"({"F":"DAD","MSG":"","S":1}#)");
        m_boxes.clear();
        const std::string refused = ask(c.refusedBy, title);
        if (refused.empty()) {
            EXPECT_TRUE(Pump([&] { return !m_boxes.empty(); })) << "F2 says why";
        } else {
            EXPECT_NE(refused.find(R"("MSG":"[CodeErr]:Out Of Field:)"), std::string::npos) << refused;
        }
        EXPECT_EQ(Ask(gtc), R"({"F":"GTC","C":["V0-)" + wide + R"("],"MSG":"","S":1}#)");

        ASSERT_TRUE(c.mend());
        if (c.askFirst) {
            EXPECT_EQ(Ask(gtc), R"({"F":"GTC","C":["V0-OK1"],"MSG":"","S":1}#)");
        }
        const std::string marked = ask(c.markedBy, title);
        if (marked.empty()) {
            EXPECT_TRUE(Pump([&] { return Ask(glmtc) == R"({"F":"GLMTC","C":["V0-OK1"],"MSG":"","S":1}#)"; },
                             kEventuallyMs, 50));
        } else {
            EXPECT_NE(marked.find(R"("S":1)"), std::string::npos) << marked;
            EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
            EXPECT_EQ(Ask(glmtc), R"({"F":"GLMTC","C":["V0-OK1"],"MSG":"","S":1}#)");
        }
        ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    }
}

// GTC right after a drawing is opened answers what its next mark writes:
// the line or row its source holds now, not the value saved in the file.
TEST_F(RemoteMarkTest, GtcAfterAnOpenAnswersWhatTheNextMarkWrites)
{
    const auto db = m_folder->Dir() / "rows.db";
    const auto lots = m_folder->Dir() / "lots.txt";
    ASSERT_TRUE(MakeRows(db, {"L001"}));
    std::ofstream(lots) << "L001\n";
    const struct {
        const char* name;
        VARTEXT_PAR parts;
        std::function<bool()> change;
    } cases[] = {
        {"file.qdxx", kvttest::FileLineTextParts(L"V0-", CString(lots.wstring().c_str()), L"1"),
         [&] { return bool(std::ofstream(lots) << "B001\n"); }},
        {"rows.qdxx", DatabaseTextParts(db), [&] { return SetRows(db, "B001"); }},
    };
    const std::string a = m_ids[0];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string gtc = std::string(R"({"F":"GTC","TN":"S1","DC":")") + c.name + "\"}";
        ASSERT_NE(TextDrawing(m_tmpl, m_folder->Dir() / c.name, c.parts), nullptr);
        ASSERT_EQ(Ask(gtc), R"({"F":"GTC","C":["V0-L001"],"MSG":"","S":1}#)");
        ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
        ASSERT_TRUE(c.change());
        ASSERT_NE(Ask(R"({"F":"ODC","DP":")" + PathOf(c.name) + "\"}").find(R"("S":1)"), std::string::npos);
        EXPECT_EQ(Ask(gtc), R"({"F":"GTC","C":["V0-B001"],"MSG":"","S":1}#)");
        EXPECT_NE(Ask(std::string(R"({"F":"ME","DC":")") + c.name + R"(","DS":[")" + a + "\"]}").find(R"("S":1)"),
                  std::string::npos);
        EXPECT_EQ(Replies(*m_client, 1, 50), std::vector<std::string>{Ms("MS", 0, 1, "MarkDone")});
        EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":")" + a + "\"}"), R"({"F":"GLMTC","C":["V0-B001"],"MSG":"","S":1}#)");
        ASSERT_NE(Ask(R"({"F":"CDC"})").find(R"("S":1)"), std::string::npos);
    }
}
