// The real program with its remote marking server switched on, in a private
// network namespace: a client on loopback logs in, is refused an unknown
// command, and the program ends on SIGTERM with nothing leaked. The
// libraries loaded at their first use are not in the process once it answers.
// Hosts open, edit and mark big drawings while another host is answered; a
// stop ends a mark whose job is still being made, and a mark takes only the
// drawing it names.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Circle.h"
#include "DocParam.h"
#include "FileUtil.h"
#include "Fonts.h"
#include "GeneratedDxf.h"
#include "LoopbackPort.h"
#include "PackedIllustrator.h"
#include "Rectangle.h"
#include "SerialTextParts.h"
#include "StagedProgram.h"

namespace {

// One reply: the bytes up to and including its '#', within ms; closed
// tells whether the connection ended first.
std::string ReadReply(int fd, int ms, bool* closed = nullptr)
{
    std::string reply;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (recv(fd, &c, 1, 0) != 1) {
            if (closed)
                *closed = true;
            break;
        }
        reply += c;
        if (c == '#')
            break;
    }
    return reply;
}

bool SendAll(int fd, const std::string& text)
{
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
}

// The lines of /proc/<pid>/maps that name one of the libraries the program
// loads only when a drawing needs them.
std::string LateLibrariesMapped(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return "maps unreadable";
    static const char* const kLate[] = {"libOrvDraw", "libqpdf", "libQt6Sql", "libzint", "libdxflib"};
    std::string found;
    for (const QByteArray& line : maps.readAll().split('\n'))
        for (const char* name : kLate)
            if (line.contains(name))
                found += line.toStdString() + "\n";
    return found;
}

bool WriteFile(const QString& path, const QByteArray& body)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(body) == body.size();
}

// The import benchmark's drawing of n entities, written into dir; its path.
std::string MakeDxfFile(const QTemporaryDir& dir, const char* name, int n)
{
    const QString path = dir.path() + "/" + name;
    const std::string body = kvttest::MakeDxf(n);
    EXPECT_TRUE(WriteFile(path, QByteArray(body.data(), qsizetype(body.size()))));
    return path.toStdString();
}

// A drawing of the program's own format: n squares and circles of 0.5 mm
// side by side in a 110 mm field (from y -50 mm up, 500 a row), then the
// shapes of more; its path.
std::string MakeNativeFile(const QTemporaryDir& dir, const char* name, int n,
                           std::vector<std::unique_ptr<CBaseShape>> more = {})
{
    const QString path = dir.path() + "/" + name;
    std::vector<std::unique_ptr<CBaseShape>> shapes = std::move(more);
    for (int i = 0; i < n; ++i) {
        const float x = 0.2f * float(i % 500) - 50, y = 0.2f * float(i / 500 % 500) - 50;
        if (i % 2)
            shapes.emplace_back(new CCircle(x, y, 0.05f));
        else
            shapes.emplace_back(new CRectangle(Gdiplus::RectF(x, y, 0.1f, 0.1f)));
    }
    std::vector<CBaseShape*> raw;
    for (const auto& s : shapes)
        raw.push_back(s.get());
    EXPECT_TRUE(CFileUtil::SaveQdx(CString(path.toStdWString().c_str()), CDocParam(), raw));
    return path.toStdString();
}

// The text prefix and a serial number of three digits from 1.
std::unique_ptr<CBaseShape> SerialText(const wchar_t* prefix)
{
    auto text = std::make_unique<CFonts>();
    text->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(prefix, 1, 3));
    return text;
}

// The staged program, its remote server on port, started in dir; with
// simCards simulated cards, their settings' keys simKeys (by default a fast
// clock: a mark ends soon after it starts), and more lines of the server's
// settings.
void StartServing(QTemporaryDir& dir, QProcess& app, int port, int simCards = 0,
                  const QByteArray& simKeys = "TimeScale=1.000000e+06\r\n", const QByteArray& settings = "")
{
    ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
    const QString prog = dir.path() + "/prog";
    ASSERT_TRUE(kvt::test::StageProgram(prog));
    const QByteArray tcp = "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\nPORT=" + QByteArray::number(port) +
                           "\r\n" + settings + "[FileEnd]\r\n";
    ASSERT_TRUE(WriteFile(prog + "/config/DlgPar.cfg", tcp));
    if (simCards > 0) {
        ASSERT_TRUE(WriteFile(prog + "/config/MarkSim.cfg",
                              "[FileBegin]\r\n[MarkSim]\r\nCount=" + QByteArray::number(simCards) + "\r\nEnable=1\r\n" +
                                  simKeys + "[FileEnd]\r\n"));
        ASSERT_TRUE(WriteFile(prog + "/config/KvtCAD.cfg",
                              "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n[FileEnd]\r\n"));
    }
    app.setProcessEnvironment(kvt::test::ProgramEnvironment(prog));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(prog + "/KvtApp", {});
    ASSERT_TRUE(app.waitForStarted(10000));
}

// A host connected to the program on port and logged in; -1 when it could
// not be.
int LoggedInHost(int port)
{
    const int fd = kvt::test::ConnectWithin(port, 30000);
    if (fd >= 0 && (!SendAll(fd, R"({"F":"L"}#)") || ReadReply(fd, 60000) != R"({"F":"L","MSG":"Logged in","S":1}#)")) {
        close(fd);
        return -1;
    }
    return fd;
}

// SIGTERM, and true when the program ended cleanly (under AddressSanitizer:
// without leaks).
bool EndsCleanly(QProcess& app)
{
    app.terminate();
    const bool ended = app.waitForFinished(15000);
    if (!ended) {
        app.kill();
        app.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the program did not end on SIGTERM";
    EXPECT_EQ(QProcess::NormalExit, app.exitStatus());
    EXPECT_EQ(0, app.exitCode()) << "leaks or a failure at exit (see the output above)";
    return ended && app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
}

// In a private network namespace (skipped without one), on a free port.
class RemoteAppE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
        port = kvttest::UnusedLoopbackPort();
        ASSERT_GT(port, 0);
    }
    int port = -1;
};

TEST_F(RemoteAppE2ETest, ProgramServesLoginAndRefusesUnknownCommands)
{
    QTemporaryDir dir;
    QProcess app;
    StartServing(dir, app, port);
    if (HasFatalFailure())
        return;

    const int fd = kvt::test::ConnectWithin(port, 30000);
    EXPECT_GE(fd, 0) << "the program did not listen on port " << port;
    if (fd >= 0) {
        ASSERT_TRUE(SendAll(fd, "{\"F\":\"L\"}#"));
        // The port listens before the start-up ends: the first reply waits
        // for the rest of it (far longer under a sanitizer on a loaded machine).
        EXPECT_EQ("{\"F\":\"L\",\"MSG\":\"Logged in\",\"S\":1}#", ReadReply(fd, 60000));
        EXPECT_EQ("", LateLibrariesMapped(app.processId()));
        ASSERT_TRUE(SendAll(fd, "{\"F\":\"NOSUCHCMD\"}#"));
        EXPECT_EQ("{\"F\":\"ERR\",\"MSG\":\"[CodeErr]:Not Send [F]\",\"S\":0}#", ReadReply(fd, 10000));
        close(fd);
    }
    EndsCleanly(app);
}

// A host polling "GMS" every 50 ms beside another that opens a drawing.
class CPoller {
public:
    explicit CPoller(int fd) : m_fd(fd), m_thread([this] { Run(); }) {}
    ~CPoller() { Stop(); }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    struct tagWait {
        std::chrono::steady_clock::time_point sent, answered;
        double ms;
    };
    std::vector<tagWait> Waits()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_waits;
    }
    bool Failed() const { return m_bFailed; }

private:
    void Run()
    {
        while (!m_bStop) {
            const auto sent = std::chrono::steady_clock::now();
            if (!SendAll(m_fd, R"({"F":"GMS"}#)") || ReadReply(m_fd, 120000).rfind(R"({"F":"GMS")", 0) != 0) {
                m_bFailed = true;
                return;
            }
            const auto answered = std::chrono::steady_clock::now();
            {
                std::lock_guard<std::mutex> lock(m_lock);
                m_waits.push_back({sent, answered, std::chrono::duration<double, std::milli>(answered - sent).count()});
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    int m_fd;
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bFailed{false};
    std::mutex m_lock;
    std::vector<tagWait> m_waits;
    std::thread m_thread;
};

// Hosts open big drawings through "ODC": a DXF of 20 MB opens while another
// host, polling "GMS" every 50 ms, is answered all through the read (the
// read once held it from start to end) and all through the window's work
// with the drawing read; so do a DXF of 2.1 MiB and the 50,000 entities of
// the import benchmark. An Illustrator file packing a hundred megabytes of
// lines into a few hundred kilobytes is refused as too large, and the other
// host is answered meanwhile too. The program told to end while a drawing is
// read ends cleanly. How long a poll waits is AppRemoteBench's to measure
// (goal: under 200 ms): a loaded machine stretches any wait.
TEST_F(RemoteAppE2ETest, HostsOpenBigDrawingsWhileAnotherHostIsAnswered)
{
    QTemporaryDir dir;
    const std::string big = MakeDxfFile(dir, "big.dxf", 150000);
    const std::string two = MakeDxfFile(dir, "two.dxf", 16500);
    const std::string bench = MakeDxfFile(dir, "bench.dxf", 50000);
    ASSERT_GT(QFileInfo(QString::fromStdString(big)).size(), 20 * 1000 * 1000);
    ASSERT_GT(QFileInfo(QString::fromStdString(two)).size(), qint64(2.1 * 1024 * 1024));
    const std::string packed = dir.path().toStdString() + "/packed.ai";
    ASSERT_TRUE(WriteFile(QString::fromStdString(packed),
                          kvttest::PackedIllustrator("0 0 m\n", size_t(100) << 20, "100 200 l\n")));
    QProcess app;
    StartServing(dir, app, port);
    if (HasFatalFailure())
        return;
    const int host = LoggedInHost(port);
    const int other = LoggedInHost(port);
    ASSERT_GE(host, 0);
    ASSERT_GE(other, 0);
    auto odc = [&](const std::string& path) {
        EXPECT_TRUE(SendAll(host, R"({"F":"ODC","DP":")" + path + "\"}#"));
        return ReadReply(host, 240000);
    };

    CPoller poller(other);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(R"({"F":"ODC","DC":"big.dxf","MSG":"","S":1}#)", odc(big));
    const auto answered = std::chrono::steady_clock::now();
    EXPECT_EQ(R"({"F":"ODC","DC":"two.dxf","MSG":"","S":1}#)", odc(two));
    EXPECT_EQ(R"({"F":"ODC","DC":"bench.dxf","MSG":"","S":1}#)", odc(bench));
    const auto refusing = std::chrono::steady_clock::now();
    EXPECT_EQ(R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Too Large","S":0}#)", odc(packed));
    const double refusalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - refusing).count();
    poller.Stop();
    EXPECT_FALSE(poller.Failed());

    // Polls asked and answered while the big drawing was read: the read
    // holds the other host no longer than a poll's own work. The poll
    // answered last before the open's reply may have waited for the window's
    // work (its reply follows the open's, but this side may see it first):
    // it is left out of the read's.
    std::vector<double> duringRead;
    double worst = 0;
    for (const CPoller::tagWait& w : poller.Waits()) {
        worst = std::max(worst, w.ms);
        if (w.sent >= sent && w.answered < answered)
            duringRead.push_back(w.ms);
    }
    if (!duringRead.empty())
        duringRead.pop_back();
    const double readMs = std::chrono::duration<double, std::milli>(answered - sent).count();
    const double worstDuringRead = duringRead.empty() ? 0 : *std::max_element(duringRead.begin(), duringRead.end());
    std::printf(
        "20 MB DXF through ODC: %.0f ms; %zu polls answered during its read, the longest in %.1f ms; the "
        "longest of all %zu in %.1f ms; the packed Illustrator file refused in %.0f ms\n",
        readMs, duringRead.size(), worstDuringRead, poller.Waits().size(), worst, refusalMs);
    EXPECT_GE(duringRead.size(), 5u) << "the other host is answered while the drawing is read";

    // The program told to end while a host's drawing is read ends at once,
    // cleanly: the read stops early.
    const std::string again = dir.path().toStdString() + "/again.dxf";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(big), QString::fromStdString(again)));
    ASSERT_TRUE(SendAll(host, R"({"F":"ODC","DP":")" + again + "\"}#"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto ending = std::chrono::steady_clock::now();
    EXPECT_TRUE(EndsCleanly(app));
    std::printf("ended %.0f ms after SIGTERM while a drawing was read\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ending).count());
    close(host);
    close(other);
}

// Two hosts' big SVG and Illustrator drawings are being read on the
// workers when SIGTERM comes: the reads stop and the program ends cleanly
// within a few seconds (the SVG read once ran Qt's whole parse first).
TEST_F(RemoteAppE2ETest, AStopWhileHostsReadSvgAndIllustratorDrawingsEndsCleanly)
{
    QTemporaryDir dir;
    QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" "
        "viewBox=\"0 0 2000 2000\">\n";
    QByteArray ai = "%!PS-Adobe-3.0\n%%EndComments\n";
    for (int i = 0; i < 300000; ++i) {
        const QByteArray x = QByteArray::number(i % 1000 * 2), y = QByteArray::number(i / 1000 % 1000 * 2);
        svg += "<path d=\"M" + x + " " + y + " l1.5 0 l0 1.5 c-0.5 0.5 -1.5 0.5 -1.5 -0.5\" stroke=\"black\"/>\n";
        ai += x + " " + y + " m\n" + x + " " + y + " l\n" + x + " " + y + " " + x + " " + y + " " + x + " " + y +
              " c\nS\n";
    }
    svg += "</svg>\n";
    const QString svgPath = dir.path() + "/big.svg", aiPath = dir.path() + "/big.ai";
    ASSERT_TRUE(WriteFile(svgPath, svg));
    ASSERT_TRUE(WriteFile(aiPath, ai));
    QProcess app;
    StartServing(dir, app, port);
    if (HasFatalFailure())
        return;
    int hosts[2];
    for (int& fd : hosts) {
        fd = LoggedInHost(port);
        ASSERT_GE(fd, 0);
    }
    ASSERT_TRUE(SendAll(hosts[0], R"({"F":"ODC","DP":")" + svgPath.toStdString() + "\"}#"));
    ASSERT_TRUE(SendAll(hosts[1], R"({"F":"ODC","DP":")" + aiPath.toStdString() + "\"}#"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto ending = std::chrono::steady_clock::now();
    EXPECT_TRUE(EndsCleanly(app));
    std::printf("ended %.0f ms after SIGTERM while an SVG and an Illustrator drawing were read\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - ending).count());
    for (int fd : hosts)
        close(fd);
}

// Which of two hosts' next replies comes first: 0 or 1 (-1 when neither
// came within ms); both replies, as far as they came within ms.
struct tagFirst {
    int nFirst = -1;
    std::string replies[2];
};
tagFirst FirstReply(const int (&fds)[2], int ms)
{
    tagFirst r;
    QElapsedTimer t;
    t.start();
    bool done[2] = {false, false};
    while (!(done[0] && done[1]) && t.elapsed() < ms) {
        pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
        if (poll(p, 2, 100) <= 0)
            continue;
        bool ended[2] = {false, false};
        for (int i = 0; i < 2; ++i) {
            char c = 0;
            ssize_t n = -1;
            while (!done[i] && (p[i].revents & POLLIN) && (n = recv(fds[i], &c, 1, MSG_DONTWAIT)) == 1) {
                r.replies[i] += c;
                done[i] = ended[i] = c == '#';
            }
            if (n == 0)
                return r;  // closed
        }
        // Two replies ending in the same look are in no order: -2.
        if (r.nFirst == -1 && (ended[0] || ended[1]))
            r.nFirst = ended[0] && ended[1] ? -2 : ended[0] ? 0 : 1;
    }
    return r;
}

// While a host opens a drawing of 100,000 shapes of the program's own
// format, marks it ("ME") or puts a DXF of 100,000 shapes in a shape's place
// ("SPI" with "FP"), another host asking "GMS" meanwhile is answered first:
// the window's thread does none of the host's long work (it once read the
// drawing, made the mark's job and placed the file before any other host
// was answered). The working host's replies keep the order of its requests.
TEST_F(RemoteAppE2ETest, AnotherHostIsAnsweredFirstWhileAHostOpensEditsOrMarksABigDrawing)
{
    QTemporaryDir dir;
    const std::string native = MakeNativeFile(dir, "big.qdxx", 100000);
    const std::string fp = MakeDxfFile(dir, "fp.dxf", 100000);
    const std::string target = MakeDxfFile(dir, "target.dxf", 12);
    QProcess app;
    StartServing(dir, app, port, 1);
    if (HasFatalFailure())
        return;
    const int host = LoggedInHost(port);
    const int other = LoggedInHost(port);
    ASSERT_GE(host, 0);
    ASSERT_GE(other, 0);
    ASSERT_TRUE(SendAll(host, R"({"F":"ODC","DP":")" + target + "\"}#"));
    ASSERT_EQ(R"({"F":"ODC","DC":"target.dxf","MSG":"","S":1}#)", ReadReply(host, 240000));

    const std::string gms = R"({"F":"GMS","MS":[{"DS":"SIMCARD01","S":)";
    const struct {
        const char* what;
        std::string request, reply;
    } cases[] = {
        {"opens", R"({"F":"ODC","DP":")" + native + "\"}", R"({"F":"ODC","DC":"big.qdxx","MSG":"","S":1}#)"},
        {"marks", R"({"F":"ME","DC":"big.qdxx","DS":["SIMCARD01"]})",
         R"({"F":"ME","DS":["SIMCARD01"],"MSG":"","S":1}#)"},
        {"edits", R"({"F":"SPI","DC":"target.dxf","P":[{"N":0,"FP":")" + fp + "\"}]}",
         R"({"F":"SPI","S":1,"MSG":""}#)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The host's next request waits for this one's reply.
        ASSERT_TRUE(SendAll(host, c.request + R"(#{"F":"GMS"}#)"));
        // Sent once the host's request is surely under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(SendAll(other, R"({"F":"GMS"}#)"));
        const tagFirst first = FirstReply({host, other}, 240000);
        EXPECT_EQ(first.nFirst, 1) << "host: " << first.replies[0] << " other: " << first.replies[1];
        EXPECT_EQ(first.replies[1].rfind(gms, 0), 0u) << first.replies[1];
        EXPECT_EQ(first.replies[0], c.reply);
        // Then the host's "GMS", and for a mark its end, in either order.
        bool asked = false, ended = c.reply.find(R"("F":"ME")") == std::string::npos;
        while (!(asked && ended)) {
            const std::string next = ReadReply(host, 240000);
            ASSERT_FALSE(next.empty()) << "asked " << asked << " ended " << ended;
            if (next.rfind(R"({"F":"MS")", 0) == 0 && !ended) {
                EXPECT_EQ(next, R"({"F":"MS","DS":["SIMCARD01"],"S":1,"MSG":"MarkDone"}#)");
                ended = true;
            } else {
                EXPECT_EQ(next.rfind(gms, 0), 0u) << next;
                asked = true;
            }
        }
    }
    close(host);
    close(other);
    EXPECT_TRUE(EndsCleanly(app));
}

// The x extent of what the laser marked in a simulated card's record ("" when
// it marked nothing): its lines drawn in black.
std::pair<double, double> MarkedExtent(const QString& record)
{
    QFile f(record);
    std::pair<double, double> extent{1e9, -1e9};
    if (!f.open(QIODevice::ReadOnly))
        return extent;
    static const QRegularExpression line(
        R"re(<line x1="([-0-9.]+)" y1="[-0-9.]+" x2="([-0-9.]+)"[^>]*stroke="black")re");
    for (auto m = line.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        for (int i : {1, 2}) {
            extent.first = std::min(extent.first, one.captured(i).toDouble());
            extent.second = std::max(extent.second, one.captured(i).toDouble());
        }
    }
    return extent;
}

// A host opens an SVG path of 60,000 segments 60 mm wide, far more than Qt
// Svg reads of a path (it once opened cut short, 32.8 mm wide, as if whole),
// and marks it: the simulated card's record reaches the whole 60 mm. A DXF
// too wide for the card's field is refused naming the drawing by its title,
// as "GADC" lists it (once by the name of the drawing file it would be saved
// as).
TEST_F(RemoteAppE2ETest, AHostMarksALongSvgPathWholeAndHearsDrawingsByTheirTitles)
{
    QTemporaryDir dir;
    const QString record = dir.path() + "/record";
    ASSERT_TRUE(QDir().mkpath(record));
    const std::string svg = dir.path().toStdString() + "/long.svg", dxf = dir.path().toStdString() + "/shapes.dxf";
    ASSERT_TRUE(WriteFile(QString::fromStdString(svg),
                          "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='20mm' viewBox='0 0 100 20'>"
                          "<path d='M0 5l" +
                              QByteArray(".001 .1 .001-.1 ").repeated(30000) + "' fill='none' stroke='black'/></svg>"));
    ASSERT_TRUE(WriteFile(QString::fromStdString(dxf),
                          "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n200\n21\n0\n0\nENDSEC\n0\nEOF\n"));
    QProcess app;
    StartServing(dir, app, port, 1, "TimeScale=1.000000e+06\r\nSvgFolder=" + record.toUtf8() + "\r\n");
    if (HasFatalFailure())
        return;
    const int host = LoggedInHost(port);
    ASSERT_GE(host, 0);
    auto ask = [&](const std::string& request) {
        EXPECT_TRUE(SendAll(host, request + "#"));
        return ReadReply(host, 240000);
    };
    EXPECT_EQ(R"({"F":"ODC","DC":"long.svg","MSG":"","S":1}#)", ask(R"({"F":"ODC","DP":")" + svg + "\"}"));
    EXPECT_EQ(R"({"F":"ME","DS":["SIMCARD01"],"MSG":"","S":1}#)",
              ask(R"({"F":"ME","DC":"long.svg","DS":["SIMCARD01"]})"));
    EXPECT_EQ(R"({"F":"MS","DS":["SIMCARD01"],"S":1,"MSG":"MarkDone"}#)", ReadReply(host, 240000));
    const auto [left, right] = MarkedExtent(record + "/SIMCARD01.svg");
    EXPECT_NEAR(right - left, 60.0, 0.01) << "from " << left << " to " << right;

    EXPECT_EQ(R"({"F":"ODC","DC":"shapes.dxf","MSG":"","S":1}#)", ask(R"({"F":"ODC","DP":")" + dxf + "\"}"));
    const std::string listed = ask(R"({"F":"GADC"})");
    EXPECT_NE(std::string::npos, listed.find(R"("long.svg","shapes.dxf"],)")) << listed;
    const std::string refused = ask(R"({"F":"ME","DC":"shapes.dxf","DS":["SIMCARD01"]})");
    EXPECT_EQ(0u, refused.find(R"({"F":"ME","DS":["SIMCARD01"],"MSG":"[CodeErr]:Out Of Field:)")) << refused;
    EXPECT_NE(std::string::npos, refused.find("shapes.dxf")) << refused;
    EXPECT_EQ(std::string::npos, refused.find("qdx")) << refused;
    close(host);
    EXPECT_TRUE(EndsCleanly(app));
}

// A host's request is in the run log once its reply is back: the program
// killed at that moment (a crash, a kill by a supervisor) loses no line.
TEST_F(RemoteAppE2ETest, ARequestIsInTheRunLogWhenTheProgramIsKilledAfterItsReply)
{
    QTemporaryDir dir;
    QProcess app;
    StartServing(dir, app, port);
    if (HasFatalFailure())
        return;
    const int fd = kvt::test::ConnectWithin(port, 30000);
    ASSERT_GE(fd, 0) << "the program did not listen on port " << port;
    ASSERT_TRUE(SendAll(fd, "{\"F\":\"L\"}#"));
    EXPECT_NE("", ReadReply(fd, 60000));  // the start-up is over
    std::string last;
    for (int i = 0; i < 5; ++i) {
        last = "{\"F\":\"GMS\",\"N\":\"killed-" + std::to_string(i) + "\"}";
        ASSERT_TRUE(SendAll(fd, last + "#"));
        ASSERT_NE("", ReadReply(fd, 10000)) << i;
    }
    kill(pid_t(app.processId()), SIGKILL);
    app.waitForFinished(10000);
    close(fd);

    const QString log = kvt::test::ProgramRunLog(dir.path() + "/prog");
    EXPECT_TRUE(log.contains(QString::fromUtf8("收到TCP指令: ") + QString::fromStdString(last)))
        << log.right(600).toStdString();
}

// Polls "GMS" on fd until the device shows a mark (held for one whose job
// is being made, or marking); false when it did not within ms.
bool WaitMarking(int fd, const std::string& id, int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (!SendAll(fd, R"({"F":"GMS","DS":[")" + id + "\"]}#"))
            return false;
        if (ReadReply(fd, ms).find(R"({"DS":")" + id + R"(","S":1})") != std::string::npos)
            return true;
    }
    return false;
}

// The highest y (mm, card coordinates) a simulated card's record of its last
// pass reaches, from the picture's view box; NaN without a record.
double RecordTop(const QString& svg)
{
    QFile f(svg);
    if (!f.open(QIODevice::ReadOnly))
        return std::nan("");
    const QByteArray text = f.readAll();
    const qsizetype at = text.indexOf("viewBox=\"");
    if (at < 0)
        return std::nan("");
    const QList<QByteArray> box = text.mid(at + 9, 80).split(' ');
    // The box's top is minus the top y, less a margin of 1 mm.
    return box.size() < 2 ? std::nan("") : -box[1].toDouble() - 1.0;
}

// Two hosts of the program, whose simulated cards record each finished pass
// in svg.
class RemoteAppMarkTest : public RemoteAppE2ETest {
protected:
    void TearDown() override
    {
        for (int fd : {host, other})
            if (fd >= 0)
                close(fd);
    }
    // Starts the program with cards at the clock's speed keys and logs both
    // hosts in.
    void Serve(int cards, const QByteArray& speed)
    {
        svg = dir.path() + "/svg";
        ASSERT_TRUE(QDir().mkpath(svg));
        StartServing(dir, app, port, cards, speed + "SvgFolder=" + svg.toUtf8() + "\r\n");
        if (HasFatalFailure())
            return;
        host = LoggedInHost(port);
        other = LoggedInHost(port);
        ASSERT_GE(host, 0);
        ASSERT_GE(other, 0);
    }
    // The host opens its drawing at path and asks for its mark ("ME") on the
    // first card; returns once the other host sees that card held for it.
    void MarkWhileOtherWatches(const std::string& path, const std::string& title)
    {
        ASSERT_EQ(Ask(host, R"({"F":"ODC","DP":")" + path + "\"}"),
                  R"({"F":"ODC","DC":")" + title + R"(","MSG":"","S":1}#)");
        ASSERT_TRUE(SendAll(host, R"({"F":"ME","DC":")" + title + R"(","DS":["SIMCARD01"]}#)"));
        ASSERT_TRUE(WaitMarking(other, "SIMCARD01", 240000));
    }
    // The reply to the request on fd.
    static std::string Ask(int fd, const std::string& request)
    {
        return SendAll(fd, request + "#") ? ReadReply(fd, 240000) : std::string();
    }

    QTemporaryDir dir;
    QProcess app;
    QString svg;
    int host = -1, other = -1;
};

// A host asks for the mark of a drawing of 200,000 shapes ("ME"); another
// host stops every mark ("ST") while the device is held for it and its job
// is still being made (checked against the field, or copied). The stop ends
// that mark: its host hears once that it was stopped (in the request's own
// reply while the job was checked, else in "MS" after it), and the card
// records no pass of it. Marked again, the drawing is marked whole and
// recorded, and no word of the stopped mark comes in between.
TEST_F(RemoteAppMarkTest, AStopEndsAMarkWhoseJobIsStillBeingMade)
{
    const std::string native = MakeNativeFile(dir, "big.qdxx", 200000);
    // A clock fast enough for the whole mark to end in seconds.
    Serve(1, "TimeScale=1.000000e+02\r\n");
    if (HasFatalFailure())
        return;
    MarkWhileOtherWatches(native, "big.qdxx");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Ask(other, R"({"F":"ST"})"), R"({"F":"ST","S":1}#)");
    const std::string marking = R"({"F":"ME","DS":["SIMCARD01"],"MSG":"","S":1}#)";
    const std::string reply = ReadReply(host, 240000);
    if (reply != R"({"F":"ME","DS":["SIMCARD01"],"MSG":"Cancle","S":0}#)") {
        EXPECT_EQ(reply, marking);
        EXPECT_EQ(ReadReply(host, 240000), R"({"F":"MS","DS":["SIMCARD01"],"S":0,"MSG":"Cancle"}#)");
    }
    EXPECT_FALSE(QFile::exists(svg + "/SIMCARD01.svg")) << "the card finished no pass";

    EXPECT_EQ(Ask(host, R"({"F":"ME","DC":"big.qdxx","DS":["SIMCARD01"]})"), marking);
    EXPECT_EQ(ReadReply(host, 240000), R"({"F":"MS","DS":["SIMCARD01"],"S":1,"MSG":"MarkDone"}#)");
    EXPECT_TRUE(QFile::exists(svg + "/SIMCARD01.svg"));
    EXPECT_TRUE(EndsCleanly(app));
}

// A host marks its drawing of 100,000 shapes and a serial number ("ME" on
// the first card); meanwhile another host opens its own drawing, a ring of
// 96 mm and a serial number, which the program binds to the first card as it
// binds every drawing it opens. The mark takes only the drawing it names:
// the card's last texts are the first host's number alone and its record
// stays below the ring's top, and the other host's own first mark, on the
// second card, writes its first number.
TEST_F(RemoteAppMarkTest, AMarkTakesOnlyTheDrawingItNames)
{
    std::vector<std::unique_ptr<CBaseShape>> texts;
    texts.push_back(SerialText(L"A-"));
    const std::string mine = MakeNativeFile(dir, "a.qdxx", 100000, std::move(texts));
    std::vector<std::unique_ptr<CBaseShape>> ring;
    ring.push_back(SerialText(L"B-"));
    ring.push_back(std::make_unique<CCircle>(0.0f, 0.0f, 48.0f));
    const std::string theirs = MakeNativeFile(dir, "b.qdxx", 0, std::move(ring));
    Serve(2, "TimeScale=1.000000e+06\r\n");
    if (HasFatalFailure())
        return;
    MarkWhileOtherWatches(mine, "a.qdxx");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(Ask(other, R"({"F":"ODC","DP":")" + theirs + "\"}"), R"({"F":"ODC","DC":"b.qdxx","MSG":"","S":1}#)");
    EXPECT_EQ(Ask(other, R"({"F":"GDAD","DS":"SIMCARD01"})"),
              R"({"F":"GDAD","DC":["a.qdxx","b.qdxx"],"MSG":"","S":1}#)")
        << "bound as every drawing opened";
    EXPECT_EQ(ReadReply(host, 240000), R"({"F":"ME","DS":["SIMCARD01"],"MSG":"","S":1}#)");
    EXPECT_EQ(ReadReply(host, 240000), R"({"F":"MS","DS":["SIMCARD01"],"S":1,"MSG":"MarkDone"}#)");
    EXPECT_EQ(Ask(host, R"({"F":"GLMTC","DS":"SIMCARD01"})"), R"({"F":"GLMTC","C":["A-001"],"MSG":"","S":1}#)");
    EXPECT_LT(RecordTop(svg + "/SIMCARD01.svg"), 40.0) << "the ring was marked";

    EXPECT_EQ(Ask(other, R"({"F":"ME","DC":"b.qdxx","DS":["SIMCARD02"]})"),
              R"({"F":"ME","DS":["SIMCARD02"],"MSG":"","S":1}#)");
    EXPECT_EQ(ReadReply(other, 240000), R"({"F":"MS","DS":["SIMCARD02"],"S":1,"MSG":"MarkDone"}#)");
    EXPECT_EQ(Ask(other, R"({"F":"GLMTC","DS":"SIMCARD02"})"), R"({"F":"GLMTC","C":["B-001"],"MSG":"","S":1}#)");
    EXPECT_GT(RecordTop(svg + "/SIMCARD02.svg"), 47.0) << "the ring, marked by its own host";
}

// True when the server closes fd within ms without a reply (a request the
// peer sent may make the close a reset).
bool ClosedUnanswered(int fd, int ms)
{
    bool closed = false;
    return ReadReply(fd, ms, &closed).empty() && closed;
}

// Every place of the client limit is taken by a host waiting for a reply:
// two for their drawings' reads ("ODC"), one for its mark's end ("MS", the
// card marking slowly). A newcomer is refused at once and the run log says
// so; no waiting host is closed for it (the one waiting for its mark's end
// was, as the idle one). Once the hosts have their replies, a newcomer takes
// the place of the one idle longest.
TEST_F(RemoteAppE2ETest, NoHostWaitingForItsReplyIsClosedForANewcomer)
{
    QTemporaryDir dir;
    const std::string part = MakeNativeFile(dir, "part.qdxx", 4);
    const std::string big[2] = {MakeDxfFile(dir, "big0.dxf", 150000), MakeDxfFile(dir, "big1.dxf", 150000)};
    QProcess app;
    // The card marks 10,000 times slower than real time: its mark lasts until stopped.
    StartServing(dir, app, port, 1, "TimeScale=1.000000e-04\r\n", "MAXCLIENTS=3\r\n");
    if (HasFatalFailure())
        return;
    const int marker = LoggedInHost(port);
    const int readers[2] = {LoggedInHost(port), LoggedInHost(port)};
    ASSERT_GE(marker, 0);
    ASSERT_GE(readers[0], 0);
    ASSERT_GE(readers[1], 0);
    ASSERT_TRUE(SendAll(marker, R"({"F":"ODC","DP":")" + part + "\"}#"));
    ASSERT_EQ(R"({"F":"ODC","DC":"part.qdxx","MSG":"","S":1}#)", ReadReply(marker, 240000));
    ASSERT_TRUE(SendAll(marker, R"({"F":"ME","DC":"part.qdxx","DS":["SIMCARD01"]}#)"));
    ASSERT_EQ(R"({"F":"ME","DS":["SIMCARD01"],"MSG":"","S":1}#)", ReadReply(marker, 240000));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(SendAll(readers[i], R"({"F":"ODC","DP":")" + big[i] + "\"}#"));

    const int newcomer = kvt::test::ConnectWithin(port, 30000);
    ASSERT_GE(newcomer, 0);
    SendAll(newcomer, R"({"F":"L"}#)");
    EXPECT_TRUE(ClosedUnanswered(newcomer, 60000)) << "the newcomer is refused at once";
    close(newcomer);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(R"({"F":"ODC","DC":"big)" + std::to_string(i) + R"(.dxf","MSG":"","S":1}#)",
                  ReadReply(readers[i], 240000));
    // The first reader is then the one idle longest.
    QThread::msleep(50);
    ASSERT_TRUE(SendAll(readers[1], R"({"F":"L"}#)"));
    EXPECT_EQ(R"({"F":"L","MSG":"Logged in","S":1}#)", ReadReply(readers[1], 60000));
    QThread::msleep(50);
    ASSERT_TRUE(SendAll(marker, R"({"F":"ST"}#)"));
    EXPECT_EQ(R"({"F":"ST","S":1}#)", ReadReply(marker, 60000));
    EXPECT_EQ(R"({"F":"MS","DS":["SIMCARD01"],"S":0,"MSG":"Cancle"}#)", ReadReply(marker, 60000));
    const QString log = kvt::test::ProgramRunLog(dir.path() + "/prog");
    EXPECT_TRUE(log.contains("CTcpMark has 3 clients, its limit, each waiting for its reply: the new client"))
        << log.right(2000).toStdString();

    const int later = LoggedInHost(port);
    EXPECT_GE(later, 0) << "with a host waiting for nothing, a newcomer is let in";
    EXPECT_TRUE(ClosedUnanswered(readers[0], 60000)) << "in the place of the host idle longest";
    for (int fd : {marker, readers[0], readers[1], later})
        close(fd);
    EXPECT_TRUE(EndsCleanly(app));
}

// Hosts ask for big drawings ("ODC") and leave at once: their reads are
// dropped (the run log says so for each), no drawing of theirs ever opens,
// and the program ends cleanly at once.
TEST_F(RemoteAppE2ETest, AReadForAHostThatLeftOpensNothing)
{
    QTemporaryDir dir;
    constexpr int kHosts = 6;
    std::vector<std::string> paths{MakeDxfFile(dir, "left0.dxf", 100000)};
    for (int i = 1; i < kHosts; ++i) {
        paths.push_back(dir.path().toStdString() + "/left" + std::to_string(i) + ".dxf");
        ASSERT_TRUE(QFile::copy(QString::fromStdString(paths[0]), QString::fromStdString(paths.back())));
    }
    QProcess app;
    StartServing(dir, app, port);
    if (HasFatalFailure())
        return;
    const int control = LoggedInHost(port);
    ASSERT_GE(control, 0);
    // The drawing the program starts with.
    ASSERT_TRUE(SendAll(control, R"({"F":"GADC"}#)"));
    const std::string none = ReadReply(control, 60000);
    ASSERT_EQ(none.rfind(R"({"F":"GADC","DC":[)", 0), 0u) << none;
    for (const std::string& path : paths) {
        const int fd = LoggedInHost(port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(SendAll(fd, R"({"F":"ODC","DP":")" + path + "\"}#"));
        close(fd);
    }
    std::string listed;
    int dropped = 0;
    QElapsedTimer t;
    t.start();
    while (dropped < kHosts && listed.empty() && t.elapsed() < 240000) {
        QThread::msleep(100);
        const QString log = kvt::test::ProgramRunLog(dir.path() + "/prog");
        dropped = int(std::count_if(paths.begin(), paths.end(), [&](const std::string& path) {
            return log.contains(QString::fromStdString("CTcpMark dropped \"ODC\" of " + path));
        }));
        if (!SendAll(control, R"({"F":"GADC"}#)"))
            break;
        if (const std::string r = ReadReply(control, 60000); r != none)
            listed = r;
    }
    EXPECT_EQ(listed, "") << "a drawing opened for a host that had left";
    EXPECT_EQ(dropped, kHosts) << "each read dropped";
    close(control);
    EXPECT_TRUE(EndsCleanly(app));
}

}  // namespace

int main(int argc, char** argv)
{
    // The drawings' texts are laid out with the platform's fonts.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
