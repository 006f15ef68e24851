// The real program on an X server of the test's own (Xvfb), where windows
// are shown and painted by the server as an operator sees them (offscreen,
// prompts answer themselves and every window is painted at once).
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <functional>

#include "ScriptedLaserSource.h"
#include "StagedProgram.h"
#include "XvfbScreen.h"

namespace {

constexpr int kStartMs = 60000;

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
        if (const std::string why = m_screen.Start(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
        m_prog = m_dir.path() + "/prog";
        ASSERT_TRUE(kvt::test::StageProgram(m_prog));
        // The cards are set up: no first-start prompt.
        Write("config/KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n[FileEnd]\r\n");
    }
    void TearDown() override
    {
        if (m_app.state() != QProcess::NotRunning) {
            m_app.kill();
            m_app.waitForFinished(10000);
        }
    }
    void Write(const QString& name, const QByteArray& bytes)
    {
        QDir(m_prog).mkpath(QFileInfo(m_prog + "/" + name).path());
        QFile f(m_prog + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Starts the program on the screen; true once its main window shows.
    bool StartProgram(const QStringList& moreEnv = {})
    {
        QProcessEnvironment env = kvt::test::ProgramEnvironment(m_prog);
        for (const QString& kv : moreEnv)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        m_screen.Use(env);
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app.start(m_prog + "/KvtApp", {});
        if (!m_app.waitForStarted(10000))
            return false;
        return Until([&] { return !QDir(m_prog + "/run").entryList({"*.sock"}, QDir::System).isEmpty(); }, kStartMs) &&
               Until([&] { return m_screen.WindowsOf(m_app.processId()) > 0; }, kStartMs);
    }
    bool Until(const std::function<bool()>& pred, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && m_app.state() == QProcess::Running) {
            if (pred())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // Keys to the program's main window, as typed.
    void Keys(const QStringList& args)
    {
        const QStringList ids =
            m_screen.Xdotool({"search", "--onlyvisible", "--pid", QString::number(m_app.processId())});
        if (!ids.isEmpty())
            m_screen.Xdotool({"windowfocus", "--sync", ids.front()});
        m_screen.Xdotool(args);
    }
    // File > Open by its key: true once its dialog shows (a start still
    // busy on a loaded machine may miss the first key).
    bool OpenFileDialog()
    {
        const int windows = m_screen.WindowsOf(m_app.processId());
        for (int attempt = 0; attempt < 10; ++attempt) {
            Keys({"key", "ctrl+o"});
            if (Until([&] { return m_screen.WindowsOf(m_app.processId()) > windows; }, 3000))
                return true;
        }
        return false;
    }
    // The program ended on SIGTERM, by itself and without a fault.
    void ExpectCleanStop(int ms)
    {
        kill(pid_t(m_app.processId()), SIGTERM);
        const bool ended = m_app.waitForFinished(ms);
        ASSERT_TRUE(ended) << "the program did not end on the stop";
        EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit) << "the program ended by a signal (an abort)";
        EXPECT_EQ(m_app.exitCode(), 0);
    }

    kvt::test::XvfbScreen m_screen;
    QTemporaryDir m_dir;
    QString m_prog;
    QProcess m_app;
};

// The share of pixels of r that differ between two pictures of the screen.
double Changed(const QImage& a, const QImage& b, const QRect& r)
{
    long changed = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return all ? double(changed) / double(all) : 0;
}

// A long DXF read shows the loading notice over the drawing: its text is on
// the screen while the read runs, not an empty box.
TEST_F(ScreenTest, TheLoadingNoticeIsPaintedWhileADxfIsRead)
{
    // About two seconds of reading on a desktop machine.
    const QString dxf = m_dir.path() + "/large.dxf";
    {
        QFile f(dxf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray body = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < 1500000; ++i) {
            const QByteArray x = QByteArray::number(i % 1000 / 10.0), y = QByteArray::number(i / 1000 / 15.0);
            body += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + y + "\n11\n" + x + "\n21\n" + y + ".5\n";
            if (body.size() > (1 << 20)) {
                ASSERT_EQ(f.write(body), body.size());
                body.clear();
            }
        }
        body += "0\nENDSEC\n0\nEOF\n";
        ASSERT_EQ(f.write(body), body.size());
    }
    ASSERT_TRUE(StartProgram()) << "the main window did not show";
    ASSERT_TRUE(OpenFileDialog()) << "File > Open showed no dialog";
    m_screen.Xdotool({"type", "--delay", "5", dxf});
    QThread::msleep(300);
    const QImage before = m_screen.Grab();
    ASSERT_FALSE(before.isNull());
    m_screen.Xdotool({"key", "Return"});

    // The notice's title is the language's "file loading".
    qulonglong notice = 0;
    ASSERT_TRUE(Until([&] { return (notice = m_screen.Window(QString::fromUtf8("文件加载"))) != 0; }, 30000))
        << "the loading notice did not show";
    const QRect place = m_screen.Geometry(notice).intersected(before.rect());
    ASSERT_FALSE(place.isEmpty());
    // Painted: its area no longer shows what lay there before (the file
    // dialog; an unpainted window keeps it), and holds its background and
    // its text's darker pixels.
    double shown = 0;
    int colours = 0;
    while (m_screen.Window(QString::fromUtf8("文件加载")) && shown < 0.1) {
        const QImage now = m_screen.Grab();
        shown = Changed(before, now, place);
        QSet<QRgb> seen;
        for (int y = place.top(); y <= place.bottom(); y += 2)
            for (int x = place.left(); x <= place.right(); x += 2)
                seen.insert(now.pixel(x, y));
        colours = int(seen.size());
    }
    EXPECT_GE(shown, 0.1) << "the notice's body was not painted while the read ran";
    EXPECT_GE(colours, 2) << "no text in the notice";
    ASSERT_TRUE(Until([&] { return m_screen.Window(QString::fromUtf8("文件加载")) == 0; }, 120000))
        << "the notice stayed after the read";
    ExpectCleanStop(30000);
}

// SIGTERM while the stop notice of a mark is open (a box owned by the
// marking pane or the main window) ends the program cleanly: the box is
// ended first, the window closes from the message loop, and the laser
// source gets its power-off.
TEST_F(ScreenTest, AStopUnderTheStopNoticeEndsCleanlyAndPowersTheSourceOff)
{
    ScriptedSource source;
    Write("config/MarkSim.cfg",
          "[FileBegin]\r\n[MarkSim]\r\nCount=1\r\nEnable=1\r\nIoFile=io.txt\r\n"
          "TimeScale=1.000000e+00\r\n[FileEnd]\r\n");
    Write("config/ZdcPar.cfg",
          "[FileBegin]\r\n[ZdcParList]\r\nCount=1\r\nName0=Fiber\r\n[Fiber]\r\n"
          "STOP_IN_HIGH=16\r\nSTOP_TEXT4=E-stop\r\nLASER_CTRL=1\r\nLASER_HOLD=0\r\n"
          "LASER_PORT=0\r\n[FileEnd]\r\n");
    Write("io.txt", "IN=0\n");
    // A drawing that takes many seconds to mark: 200 lines of 100 mm.
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (int i = 0; i < 200; ++i) {
        const QByteArray y = QByteArray::number(i * 0.5);
        dxf += "0\nLINE\n8\n0\n10\n0\n20\n" + y + "\n11\n100\n21\n" + y + "\n";
    }
    dxf += "0\nENDSEC\n0\nEOF\n";
    Write("zigzag.dxf", dxf);
    ASSERT_TRUE(StartProgram({"KVT_COM_PORTS=1=" + QString::fromStdString(source.m_device)}))
        << "the main window did not show";
    // The source is switched on beside the window.
    ASSERT_TRUE(Until([&] { return source.State("QSW") == 1; }, 30000)) << "the source was not switched on";

    const int windows = m_screen.WindowsOf(m_app.processId());
    ASSERT_TRUE(OpenFileDialog()) << "File > Open showed no dialog";
    m_screen.Xdotool({"type", "--delay", "5", m_prog + "/zigzag.dxf"});
    m_screen.Xdotool({"key", "Return"});
    ASSERT_TRUE(Until([&] { return m_screen.WindowsOf(m_app.processId()) == windows; }, 20000));
    QThread::msleep(500);
    Keys({"key", "F2"});  // mark
    QThread::msleep(1500);
    Write("io.txt", "IN=16\n");  // the stop input
    const QString title = QString::fromUtf8("打标已停止");
    ASSERT_TRUE(Until([&] { return m_screen.Window(title) != 0; }, 20000)) << "the stop notice did not show";
    const size_t before = source.Lines().size();

    ExpectCleanStop(90000);
    const std::vector<std::string> lines = source.Lines();
    const std::vector<std::string> off = {"QSW=0", "?QSW", "DIO=0", "?DIO", "SHT=0", "?SHT", "EXT=0", "?EXT"};
    ASSERT_GE(lines.size(), before + off.size()) << "the source heard nothing at the exit";
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(off.size()), lines.end()), off);
    EXPECT_EQ(source.State("EXT"), 0) << "the source stayed on";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
