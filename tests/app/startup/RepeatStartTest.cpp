// The real program started again and again, in a network namespace of its
// own with one adapter, so that its card service starts its search while
// the window lays out its bars: every start must come up and end cleanly.
// Starts alternate between a first start (new folder, the work-mode prompt
// open) and a start of a set-up program whose bars and panes come back from
// the layout its previous start saved, the window laid out by the main loop.
// Each start is stopped 5 s after it began, and never before its remote
// server answers: on a slow, loaded machine the stop must not come before
// the program can take it. Bounded: KVT_REPEAT_STARTS starts (8 by default),
// 60 s each at most.
#include <gtest/gtest.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "LoopbackPort.h"
#include "StagedProgram.h"

namespace {

TEST(RepeatStartTest, EveryStartComesUpAndEndsCleanly)
{
    if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
        GTEST_SKIP() << why;
    // One adapter: the card service lists it (the run log's adapter line) and searches on it.
    if (QProcess::execute("ip", {"link", "add", "kvtrs0", "type", "veth", "peer", "name", "kvtrs1"}) != 0 ||
        QProcess::execute("ip", {"addr", "add", "192.0.2.1/24", "dev", "kvtrs0"}) != 0 ||
        QProcess::execute("ip", {"link", "set", "kvtrs1", "up"}) != 0 ||
        QProcess::execute("ip", {"link", "set", "kvtrs0", "up"}) != 0)
        GTEST_SKIP() << "no adapter can be made in the namespace";
    ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();

    const int starts =
        qEnvironmentVariableIsSet("KVT_REPEAT_STARTS") ? qEnvironmentVariableIntValue("KVT_REPEAT_STARTS") : 8;
    // The set-up program: its folder and settings stay from start to start.
    QTemporaryDir keptDir;
    const QString kept = keptDir.path() + "/prog";
    ASSERT_TRUE(kvt::test::StageProgram(kept));
    QFile cfg(kept + "/config/KvtCAD.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    ASSERT_GT(cfg.write("[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n[FileEnd]\r\n"), 0);
    cfg.close();
    const int port = kvttest::UnusedLoopbackPort();
    ASSERT_GT(port, 0);
    const QByteArray tcp = "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\nPORT=" + QByteArray::number(port) +
                           "\r\n[FileEnd]\r\n";
    for (int n = 0; n < starts; ++n) {
        QTemporaryDir dir;
        const QString prog = n % 2 ? kept : dir.path() + "/prog";
        if (n % 2 == 0) {
            ASSERT_TRUE(kvt::test::StageProgram(prog));
        }
        QFile server(prog + "/config/DlgPar.cfg");
        ASSERT_TRUE(server.open(QIODevice::WriteOnly) && server.write(tcp) == tcp.size());
        server.close();
        QProcess app;
        app.setProcessEnvironment(kvt::test::ProgramEnvironment(prog));
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(prog + "/KvtApp", {});
        ASSERT_TRUE(app.waitForStarted(10000));
        // Up to the card search and the window's first layout, and a moment more.
        QElapsedTimer since;
        since.start();
        const int fd = kvt::test::ConnectWithin(port, 30000);
        const qint64 upMs = since.elapsed();
        if (fd >= 0)
            close(fd);
        app.waitForFinished(int(std::max<qint64>(1000, 5000 - since.elapsed())));
        ASSERT_EQ(app.state(), QProcess::Running)
            << "start " << n << " ended by itself, status " << int(app.exitStatus()) << " code " << app.exitCode();
        ASSERT_GE(fd, 0) << "start " << n << ": the remote server did not answer within 30 s";
        // A stop that comes during the start is taken once the window is up:
        // on a loaded machine that is as slow as the start itself.
        app.terminate();
        if (!app.waitForFinished(int(std::max<qint64>(15000, 2 * upMs)))) {
            app.kill();
            app.waitForFinished(5000);
            FAIL() << "start " << n << " did not end on SIGTERM";
        }
        // A crash's code is the signal that ended the program.
        ASSERT_EQ(QProcess::NormalExit, app.exitStatus()) << "start " << n << ", signal " << app.exitCode();
        ASSERT_EQ(0, app.exitCode()) << "start " << n << ": leaks or a failure (see the output above)";
    }
}

}  // namespace
