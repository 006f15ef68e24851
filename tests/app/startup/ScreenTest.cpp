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
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "ScriptedLaserSource.h"
#include "StagedProgram.h"
#include "XvfbScreen.h"

namespace {

constexpr int kStartMs = 60000;
// The lines of the drawing whose read the loading notice stands over.
constexpr int kLargeLines = 300000;

// The share of pixels of r that differ between two pictures of the screen.
double Changed(const QImage& a, const QImage& b, const QRect& r)
{
    long changed = 0, all = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x, ++all)
            changed += a.pixel(x, y) != b.pixel(x, y);
    return all ? double(changed) / double(all) : 0;
}

// Runs of marked places, gaps of fewer than `join` places bridged: the first
// and last place of each.
QList<QPair<int, int>> Runs(const std::vector<bool>& marked, int join)
{
    QList<QPair<int, int>> runs;
    for (int i = 0; i < int(marked.size()); ++i) {
        if (!marked[size_t(i)])
            continue;
        if (!runs.isEmpty() && i - runs.back().second <= join)
            runs.back().second = i;
        else
            runs.append({i, i});
    }
    return runs;
}

bool Dark(QRgb c)
{
    return qGray(c) < 110;
}

// The columns of r that hold dark pixels, as runs: the titles of a menu bar.
QList<QPair<int, int>> DarkColumnRuns(const QImage& img, const QRect& r, int join)
{
    std::vector<bool> marked(size_t(img.width()), false);
    for (int x = r.left(); x <= r.right(); ++x)
        for (int y = r.top(); y <= r.bottom() && !marked[size_t(x)]; ++y)
            marked[size_t(x)] = Dark(img.pixel(x, y));
    return Runs(marked, join);
}

// The rows of r where a pixel stands out from r's commonest colour, as runs
// (a picture's own gaps of a few rows bridged) at least `least` rows tall:
// the pictures down a menu's left side (its separators are thinner).
QList<QPair<int, int>> PictureRows(const QImage& img, const QRect& r, int least)
{
    std::map<QRgb, int> count;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++count[img.pixel(x, y)];
    QRgb ground = 0;
    for (const auto& [c, n] : count)
        if (n > count[ground])
            ground = c;
    std::vector<bool> marked(size_t(img.height()), false);
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right() && !marked[size_t(y)]; ++x)
            marked[size_t(y)] = std::abs(qGray(img.pixel(x, y)) - qGray(ground)) > 25;
    QList<QPair<int, int>> rows;
    for (const auto& run : Runs(marked, 3))
        if (run.second - run.first + 1 >= least)
            rows.append(run);
    return rows;
}

// The longest row of dark pixels in r, in pixels: a drawn line's length.
int LongestDarkRow(const QImage& img, const QRect& r)
{
    int longest = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(), run = 0; x <= r.right(); ++x) {
            run = Dark(img.pixel(x, y)) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    return longest;
}

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
        if (const std::string why = m_screen.Start(QString("%1x%2").arg(m_size.width()).arg(m_size.height()));
            !why.empty())
            GTEST_SKIP() << why;
        PointerAway();
        ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
        m_prog = m_dir.path() + "/prog";
        ASSERT_TRUE(kvt::test::StageProgram(m_prog));
        // The cards are set up: no first-start prompt. The run log tells
        // what the program did with the keys.
        Write("config/KvtCAD.cfg",
              "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\nILOGLEVEL=3\r\n[FileEnd]\r\n");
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
    // The pointer off every window: no tooltip or hover changes what the
    // screen shows.
    void PointerAway()
    {
        m_screen.Xdotool({"mousemove", QString::number(m_size.width() - 1), QString::number(m_size.height() - 1)});
    }
    // The main window made as large as the screen, as a window manager
    // maximises it (the X server here has none): after it was first shown.
    void FillScreen()
    {
        m_screen.Xdotool({"windowmove", QString::number(m_main), "0", "0", "windowsize", QString::number(m_main),
                          QString::number(m_size.width()), QString::number(m_size.height())});
    }
    // A left click at a point of the screen.
    void ClickAt(const QPoint& p)
    {
        m_screen.Xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    // Starts the program on the screen; true once its main window shows.
    bool StartProgram(const QStringList& moreEnv = {}, const QStringList& args = {})
    {
        QProcessEnvironment env = kvt::test::ProgramEnvironment(m_prog);
        for (const QString& kv : moreEnv)
            env.insert(kv.section('=', 0, 0), kv.section('=', 1));
        m_screen.Use(env);
        // Qt's runtime folder of its own, not one shared by every test.
        QDir(m_prog).mkpath("xdg-run");
        QFile::setPermissions(m_prog + "/xdg-run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", m_prog + "/xdg-run");
        m_app.setProcessEnvironment(env);
        m_app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Started from the drawings' folder, where its file dialog opens.
        m_app.setWorkingDirectory(m_dir.path());
        m_app.start(m_prog + "/KvtApp", args);
        if (!m_app.waitForStarted(10000))
            return false;
        return Until([&] { return !QDir(m_prog + "/run").entryList({"*.sock"}, QDir::System).isEmpty(); }, kStartMs) &&
               Until(
                   [&] {
                       const QList<qulonglong> ids = m_screen.WindowsOf(m_app.processId());
                       m_main = ids.isEmpty() ? 0 : ids.front();
                       return m_main != 0;
                   },
                   kStartMs);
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
    // Gives a window the keyboard and waits until the server says it has
    // it: without a window manager nobody else hands it over, and keys typed
    // meanwhile go where the focus was.
    bool Focus(qulonglong window)
    {
        return Until(
            [&] {
                if (m_screen.Focused() == window)
                    return true;
                m_screen.GiveFocus(window);
                return false;
            },
            kStartMs);
    }
    // Keys to the program's main window, as typed.
    bool Keys(const QStringList& args)
    {
        if (!Focus(m_main))
            return false;
        m_screen.Xdotool(args);
        return true;
    }
    // How often a line is in the program's run log.
    int Logged(const QString& line) const { return int(kvt::test::ProgramRunLog(m_prog).count(line)); }
    // File > Open by its key: the dialog's window once it has the keyboard,
    // 0 when it did not show. Keys typed before it has the keyboard go to
    // the main window, which the dialog blocks: where the program does not
    // take the keyboard to its dialog itself, the test hands it over.
    qulonglong OpenFileDialog()
    {
        const QList<qulonglong> before = m_screen.WindowsOf(m_app.processId());
        if (!Keys({"key", "ctrl+o"}))
            return 0;
        qulonglong dialog = 0;
        QElapsedTimer sent, seen;
        sent.start();
        Until(
            [&] {
                if (!dialog) {
                    // Its title is the language's "open".
                    for (qulonglong id : m_screen.WindowsOf(m_app.processId()))
                        if (id != m_main && !before.contains(id) && m_screen.Name(id) == QString::fromUtf8("打开"))
                            dialog = id, seen.start();
                    // A start still busy took the key before its menus were
                    // in place: asked again (a key too many meets the main
                    // window, which the dialog blocks).
                    if (!dialog && sent.elapsed() > 15000 && Keys({"key", "ctrl+o"}))
                        sent.start();
                    return false;
                }
                if (m_screen.Focused() == dialog)
                    return true;
                if (seen.elapsed() > 2000)
                    m_screen.GiveFocus(dialog);
                return false;
            },
            2 * kStartMs);
        return dialog && m_screen.Focused() == dialog ? dialog : 0;
    }
    // A drawing's name typed into the file dialog and taken with Return;
    // true once `taken` holds. Only the name, in the dialog's own folder: a
    // path selects each folder it names in the dialog's list, and a list
    // that keeps one then opens it. The keyboard is checked to be the
    // dialog's before each key; a name that did not arrive (the field was
    // not the focus yet) is typed again over what the field holds.
    bool EnterName(qulonglong dialog, const QString& name, const std::function<bool()>& taken,
                   const std::function<void()>& beforeReturn = {})
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!Focus(dialog))
                return false;
            m_screen.Xdotool({"key", "ctrl+a"});
            m_screen.Xdotool({"type", "--delay", "5", name});
            if (beforeReturn)
                beforeReturn();
            if (!Focus(dialog))
                return false;
            m_screen.Xdotool({"key", "Return"});
            // Taken; or the dialog still stands long after the key, when
            // the name is typed again. A dialog that went without the
            // drawing coming is waited out.
            QElapsedTimer sent;
            sent.start();
            bool stands = false;
            Until(
                [&] {
                    if (taken())
                        return true;
                    stands = sent.elapsed() > 20000 && m_screen.WindowsOf(m_app.processId()).contains(dialog);
                    return stands;
                },
                2 * kStartMs);
            if (taken())
                return true;
            if (!stands)
                return false;
        }
        return false;
    }
    // The screen once r holds still, differing in a tenth of r at least from
    // `from` when given; null when it does not within kStartMs.
    QImage Settled(const QRect& r, const QImage& from = {})
    {
        QImage last;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStartMs) {
            QThread::msleep(300);
            QImage now = m_screen.Grab();
            if (now.isNull())
                continue;
            const QRect in = r.intersected(now.rect());
            if (!last.isNull() && Changed(last, now, in) < 0.01 && (from.isNull() || Changed(from, now, in) >= 0.1))
                return now;
            last = std::move(now);
        }
        return {};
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

    QSize m_size{1280, 1024};  // the screen's
    kvt::test::XvfbScreen m_screen;
    QTemporaryDir m_dir;
    QString m_prog;
    QProcess m_app;
    qulonglong m_main = 0;  // the main window
};

// A long DXF read shows the loading notice over the drawing: its text is on
// the screen while the read runs, not an empty box.
TEST_F(ScreenTest, TheLoadingNoticeIsPaintedWhileADxfIsRead)
{
    // Some two seconds of reading on a desktop machine.
    {
        QFile f(m_dir.path() + "/large.dxf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray body = "0\nSECTION\n2\nENTITIES\n";
        for (int i = 0; i < kLargeLines; ++i) {
            const double y = i / 1000 / 15.0;
            const QByteArray x = QByteArray::number(i % 1000 / 10.0);
            body += "0\nLINE\n8\n0\n10\n" + x + "\n20\n" + QByteArray::number(y) + "\n11\n" + x + "\n21\n" +
                    QByteArray::number(y + 0.5) + "\n";
            if (body.size() > (1 << 20)) {
                ASSERT_EQ(f.write(body), body.size());
                body.clear();
            }
        }
        body += "0\nENDSEC\n0\nEOF\n";
        ASSERT_EQ(f.write(body), body.size());
    }
    ASSERT_TRUE(StartProgram()) << "the main window did not show";
    const QImage bare = Settled(QRect(0, 0, 1 << 16, 1 << 16));
    ASSERT_FALSE(bare.isNull()) << "the main window was not painted";
    const qulonglong dialog = OpenFileDialog();
    ASSERT_NE(dialog, 0u) << "File > Open showed no dialog, or it did not get the keyboard";

    // The notice's title is the language's "file loading".
    const QString title = QString::fromUtf8("文件加载");
    qulonglong notice = 0;
    QImage before;
    const int reads = Logged("LoadVectors");
    ASSERT_TRUE(EnterName(
        dialog, "large.dxf", [&] { return (notice = m_screen.Window(title)) != 0 || Logged("LoadVectors") > reads; },
        // What an unpainted window over it would go on showing: the dialog,
        // painted over what lay there, as it stands when Return is typed.
        [&] { before = Settled(m_screen.Geometry(dialog), bare); }))
        << "the file dialog did not take the drawing's name";
    ASSERT_FALSE(before.isNull()) << "the file dialog was not painted";
    ASSERT_TRUE(notice || Until([&] { return (notice = m_screen.Window(title)) != 0; }, kStartMs))
        << "the loading notice did not show";
    const QRect place = m_screen.Geometry(notice).intersected(before.rect());
    ASSERT_FALSE(place.isEmpty());
    // Painted: a picture taken while the notice stands (before and after
    // it) where its area no longer shows what lay there before (the file
    // dialog, which an unpainted window keeps showing) and its text's dark
    // pixels are new.
    double shown = 0;
    int text = 0;
    QElapsedTimer reading;
    reading.start();
    for (int gone = 0; gone < 2 && !(shown >= 0.5 && text >= 20) && reading.elapsed() < 4 * kStartMs;) {
        const QImage now = m_screen.Grab();
        if (!m_screen.Window(title)) {
            ++gone;  // a look that met another window going may miss it: twice
            QThread::msleep(50);
            continue;
        }
        gone = 0;
        shown = Changed(before, now, place);
        text = 0;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                text += qGray(now.pixel(x, y)) < 128 && now.pixel(x, y) != before.pixel(x, y);
    }
    EXPECT_GE(shown, 0.5) << "the notice's body was not painted while the read ran";
    EXPECT_GE(text, 20) << "the notice's text was not painted while the read ran";
    ASSERT_TRUE(Until([&] { return m_screen.Window(title) == 0; }, 4 * kStartMs)) << "the notice stayed after the read";
    ExpectCleanStop(kStartMs);
}

// A big SVG or Illustrator drawing opened with File > Open is being read
// on the window's thread when SIGTERM comes: the read stops (the run log
// says so), nothing is told, and the program ends within a few seconds
// (it once finished the read first, some seconds of it, before the stop).
TEST_F(ScreenTest, AStopDuringTheReadOfABigDrawingEndsTheRead)
{
    // 200,000 figures of lines and a curve each, some seconds of reading.
    QByteArray svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" "
        "width=\"200mm\" height=\"200mm\" viewBox=\"0 0 2000 2000\">\n";
    QByteArray ai = "%!PS-Adobe-3.0\n%%Creator: test\n%%EndComments\n";
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 1000 * 2, y = i / 1000 * 2 % 2000;
        const auto n = [](double v) { return QByteArray::number(v); };
        svg += "<path d=\"M" + n(x) + " " + n(y) +
               " l1.5 0 l0 1.5 c-0.5 0.5 -1.5 0.5 -1.5 -0.5\" fill=\"none\" "
               "stroke=\"black\"/>\n";
        ai += n(x) + " " + n(y) + " m\n" + n(x + 1.5) + " " + n(y) + " l\n" + n(x + 1.5) + " " + n(y + 1.5) + " l\n" +
              n(x + 1) + " " + n(y + 2) + " " + n(x) + " " + n(y + 2) + " " + n(x) + " " + n(y + 1) + " c\nS\n";
    }
    svg += "</svg>\n";
    ai += "%%EOF\n";
    Write("../big.svg", svg);
    Write("../big.ai", ai);
    for (const char* name : {"big.svg", "big.ai"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(StartProgram()) << "the main window did not show";
        const qulonglong dialog = OpenFileDialog();
        ASSERT_NE(dialog, 0u) << "File > Open showed no dialog, or it did not get the keyboard";
        const int reads = Logged("LoadVectors");
        ASSERT_TRUE(EnterName(dialog, name, [&] { return Logged("LoadVectors") > reads; }))
            << "the file dialog did not take the drawing's name";
        const qint64 pid = m_app.processId();
        kill(pid_t(pid), SIGTERM);
        QElapsedTimer t;
        t.start();
        const bool ended = m_app.waitForFinished(20000);
        std::printf("%s: ended %lld ms after SIGTERM\n", name, static_cast<long long>(t.elapsed()));
        ASSERT_TRUE(ended) << "the program did not end on the stop";
        EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_app.exitCode(), 0);
        EXPECT_EQ(Logged(QString("/") + name + ": the read was stopped"), 1) << "the read went on to its end";
    }
}

// A second start waits for the running instance's answer while that one
// shows why it could not open the file handed over; SIGTERM or Ctrl+C ends
// the wait within a few seconds (it once waited until someone clicked the
// box), with 1: the file was not known to be opened. The running one goes
// on when its box is answered after the later start has gone (it once
// crashed then).
TEST_F(ScreenTest, AStopEndsASecondStartThatWaitsForTheRunningOnesBox)
{
    Write("../broken.qdx", "");
    ASSERT_TRUE(StartProgram()) << "the main window did not show";
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        const QList<qulonglong> before = m_screen.WindowsOf(m_app.processId());
        QProcess second;
        second.setProcessEnvironment(kvt::test::ProgramEnvironment(m_prog));
        second.start(m_prog + "/KvtApp", {m_dir.path() + "/broken.qdx"});
        ASSERT_TRUE(second.waitForStarted(10000));
        qulonglong box = 0;
        ASSERT_TRUE(Until(
            [&] {
                for (qulonglong id : m_screen.WindowsOf(m_app.processId()))
                    if (!before.contains(id))
                        box = id;
                return box != 0;
            },
            kStartMs))
            << "the running one showed no box";
        EXPECT_EQ(second.state(), QProcess::Running) << "the second start did not wait for the answer";
        kill(pid_t(second.processId()), sig);
        QElapsedTimer t;
        t.start();
        const bool ended = second.waitForFinished(20000);
        std::printf("%s: the second start ended %lld ms after the signal\n", sig == SIGTERM ? "SIGTERM" : "SIGINT",
                    static_cast<long long>(t.elapsed()));
        if (!ended) {
            second.kill();
            second.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "the second start did not end on the signal";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 1);
        // The box is answered; the running one goes on.
        ASSERT_TRUE(Focus(box));
        m_screen.Xdotool({"key", "Return"});
        ASSERT_TRUE(Until([&] { return !m_screen.WindowsOf(m_app.processId()).contains(box); }, kStartMs));
        ASSERT_FALSE(m_app.waitForFinished(1000)) << "the running one ended with its box (a crash)";
    }
    ExpectCleanStop(kStartMs);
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
    {
        QFile f(m_dir.path() + "/zigzag.dxf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(dxf), dxf.size());
    }
    ASSERT_TRUE(StartProgram({"KVT_COM_PORTS=1=" + QString::fromStdString(source.m_device)}))
        << "the main window did not show";
    // The source is switched on beside the window.
    ASSERT_TRUE(Until([&] { return source.State("QSW") == 1; }, kStartMs)) << "the source was not switched on";

    const qulonglong dialog = OpenFileDialog();
    ASSERT_NE(dialog, 0u) << "File > Open showed no dialog, or it did not get the keyboard";
    const int reads = Logged("LoadVectors");
    ASSERT_TRUE(EnterName(dialog, "zigzag.dxf", [&] {
        return Logged("LoadVectors") > reads && !m_screen.WindowsOf(m_app.processId()).contains(dialog);
    })) << "the file dialog did not take the drawing's name";
    // F2 marks; the stop input rises once the mark runs. The mark goes to
    // its card right after its log line, in the same call, and lasts some
    // forty seconds: two seconds leave a stalled program time to get there.
    ASSERT_TRUE(Keys({"key", "F2"}));
    ASSERT_TRUE(Until([&] { return Logged("OnLaserMark DoMark") > 0; }, kStartMs)) << "F2 did not start a mark";
    QThread::msleep(2000);
    Write("io.txt", "IN=16\n");  // the stop input
    const QString title = QString::fromUtf8("打标已停止");
    ASSERT_TRUE(Until([&] { return m_screen.Window(title) != 0; }, kStartMs))
        << "the stop notice did not show" << (Logged("refused") ? " (the mark was refused)" : "");
    const size_t before = source.Lines().size();

    ExpectCleanStop(90000);
    const std::vector<std::string> lines = source.Lines();
    const std::vector<std::string> off = {"QSW=0", "?QSW", "DIO=0", "?DIO", "SHT=0", "?SHT", "EXT=0", "?EXT"};
    ASSERT_GE(lines.size(), before + off.size()) << "the source heard nothing at the exit";
    EXPECT_EQ(std::vector<std::string>(lines.end() - long(off.size()), lines.end()), off);
    EXPECT_EQ(source.State("EXT"), 0) << "the source stayed on";
}

// The first Modify > Offset after a start, chosen in the menu: the offset
// pane shows in its place, and nothing of it is painted over the menu bar.
TEST_F(ScreenTest, TheFirstOffsetPaneLeavesTheMenuBarAsItWas)
{
    ASSERT_TRUE(StartProgram()) << "the main window did not show";
    const QRect window = m_screen.Geometry(m_main);
    const QImage bare = Settled(window);
    ASSERT_FALSE(bare.isNull()) << "the main window was not painted";
    // The menu bar's titles; Modify is the fourth menu of a drawing.
    const QRect bar(window.left(), window.top(), window.width(), 18);
    const QList<QPair<int, int>> titles = DarkColumnRuns(bare, bar.intersected(bare.rect()), 8);
    ASSERT_GE(titles.size(), 4) << "the menu bar's titles were not found";
    const QList<qulonglong> before = m_screen.WindowsOf(m_app.processId());
    ClickAt(QPoint((titles[3].first + titles[3].second) / 2, bar.center().y()));
    qulonglong menu = 0;
    ASSERT_TRUE(Until(
        [&] {
            for (qulonglong id : m_screen.WindowsOf(m_app.processId()))
                if (id != m_main && !before.contains(id))
                    menu = id;
            return menu != 0;
        },
        kStartMs))
        << "the Modify menu did not open";
    // Its fourth item is Offset: the fourth picture down its left side.
    const QRect items = m_screen.Geometry(menu);
    const QImage open = Settled(items, bare);
    ASSERT_FALSE(open.isNull()) << "the menu was not painted";
    const QList<QPair<int, int>> rows =
        PictureRows(open, QRect(items.left() + 3, items.top() + 3, 26, items.height() - 6).intersected(open.rect()), 8);
    ASSERT_GE(rows.size(), 4) << "the menu's items were not found";
    ClickAt(QPoint(items.center().x(), (rows[3].first + rows[3].second) / 2));
    PointerAway();
    // The pane shows: the window changes, then holds still.
    ASSERT_TRUE(Until(
        [&] {
            const QImage now = m_screen.Grab();
            return !now.isNull() && !m_screen.WindowsOf(m_app.processId()).contains(menu) &&
                   Changed(bare, now, window.intersected(now.rect())) > 0.02;
        },
        kStartMs))
        << "Modify > Offset showed nothing";
    const QImage shown = Settled(window);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(Changed(bare, shown, bar.intersected(shown.rect())), 0.0)
        << "the offset pane was painted over the menu bar";
    ExpectCleanStop(kStartMs);
}

// A station's large screen.
class LargeScreenTest : public ScreenTest {
protected:
    LargeScreenTest() { m_size = QSize(1920, 1200); }
};

// A vector file named on the command line is fitted to the window the
// operator sees: the maximised one, which the window manager gives after
// the window was first shown at its normal size.
TEST_F(LargeScreenTest, AVectorFileNamedAtStartIsFittedToTheMaximisedWindow)
{
    // A frame of 200 x 100 mm (larger than the work area: the fit shows it
    // whole) with a diagonal.
    QByteArray dxf = "0\nSECTION\n2\nENTITIES\n";
    for (const char* line : {"0\n20\n0\n11\n200\n21\n0", "200\n20\n0\n11\n200\n21\n100", "200\n20\n100\n11\n0\n21\n100",
                             "0\n20\n100\n11\n0\n21\n0", "0\n20\n0\n11\n200\n21\n100"})
        dxf += QByteArray("0\nLINE\n8\n0\n10\n") + line + "\n";
    dxf += "0\nENDSEC\n0\nEOF\n";
    {
        QFile f(m_dir.path() + "/frame.dxf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(dxf), dxf.size());
    }
    ASSERT_TRUE(StartProgram({}, {m_dir.path() + "/frame.dxf"})) << "the main window did not show";
    // The frame's top edge is the longest line the window shows.
    QRect window = m_screen.Geometry(m_main);
    QImage first;
    ASSERT_TRUE(Until(
        [&] {
            first = Settled(window);
            return !first.isNull() && LongestDarkRow(first, window.intersected(first.rect())) >= 100;
        },
        kStartMs))
        << "the drawing was not shown";
    const int normal = LongestDarkRow(first, window.intersected(first.rect()));
    FillScreen();
    ASSERT_TRUE(Until([&] { return m_screen.Geometry(m_main).size() == m_size; }, kStartMs));
    window = m_screen.Geometry(m_main);
    const QImage large = Settled(window, first);
    ASSERT_FALSE(large.isNull()) << "the maximised window was not painted";
    const int maximised = LongestDarkRow(large, window);
    // Fitted again: the window is more than twice as wide, its view with it.
    EXPECT_GE(maximised, normal * 3 / 2) << "the drawing kept the fit of the window's first size (" << normal
                                         << " pixels wide, then " << maximised << ")";
    EXPECT_LT(maximised, m_size.width() * 3 / 4) << "the drawing is not whole in the view";
    ExpectCleanStop(kStartMs);
}

// SIGTERM while Help > Reset workspace layout (its key, Ctrl+Alt+R) asks
// whether to reset ends the question as No: the program ends cleanly and the
// configuration it saves asks for no reset at the next start.
TEST_F(ScreenTest, AStopUnderTheResetLayoutQuestionLeavesTheLayout)
{
    ASSERT_TRUE(StartProgram()) << "the main window did not show";
    ASSERT_FALSE(Settled(QRect(0, 0, 1 << 16, 1 << 16)).isNull()) << "the main window was not painted";
    const QList<qulonglong> before = m_screen.WindowsOf(m_app.processId());
    qulonglong question = 0;
    QElapsedTimer sent;
    sent.start();
    ASSERT_TRUE(Keys({"key", "ctrl+alt+r"}));
    ASSERT_TRUE(Until(
        [&] {
            for (qulonglong id : m_screen.WindowsOf(m_app.processId()))
                if (!before.contains(id))
                    question = id;
            // A start still busy may have taken the key before its shortcuts were in place.
            if (!question && sent.elapsed() > 15000 && Keys({"key", "ctrl+alt+r"}))
                sent.start();
            return question != 0;
        },
        2 * kStartMs))
        << "the reset question did not show";
    ExpectCleanStop(kStartMs);
    QFile cfg(m_prog + "/config/KvtCAD.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    const QByteArray saved = cfg.readAll();
    EXPECT_FALSE(saved.contains("RESETLAYOUT=1")) << "the stop answered Yes";
    EXPECT_FALSE(saved.contains("bFirstInitToolBar=1"));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
