// The real program started on damaged or hostile settings: it neither aborts
// nor waits for ever; a start that cannot go on ends with a non-zero status
// and says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "StagedProgram.h"
#include "XvfbScreen.h"

namespace {

constexpr int kStartMs = 30000;

class OrvCADAppStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
        m_prog = m_dir.path() + "/prog";
        ASSERT_TRUE(kvt::test::StageProgram(m_prog));
    }
    void WriteFile(const QString& name, const QByteArray& bytes)
    {
        QDir(m_prog).mkpath(QFileInfo(m_prog + "/" + name).path());
        QFile f(m_prog + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    void Start(QProcess& p, const QProcessEnvironment& env)
    {
        // What a killed start left (its socket) must not pass for this one.
        for (const QString& f : QDir(m_prog + "/run").entryList(QDir::Files | QDir::System))
            QFile::remove(m_prog + "/run/" + f);
        p.setProcessEnvironment(env);
        p.start(m_prog + "/KvtApp", {});
        ASSERT_TRUE(p.waitForStarted(10000));
    }
    // True once the started program listens for hand-overs (its window is up).
    bool ComesUp(QProcess& p)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < kStartMs && p.state() == QProcess::Running) {
            if (!QDir(m_prog + "/run").entryList({"*.sock"}, QDir::System).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void Stop(QProcess& p)
    {
        p.kill();
        p.waitForFinished(10000);
    }
    QString RunLog() const { return kvt::test::ProgramRunLog(m_prog); }

    // Not under /tmp, which a test replaces with a folder of its own.
    QTemporaryDir m_dir{QDir::currentPath() + "/kvt-start-XXXXXX"};
    QString m_prog;
};

const QByteArray kGoodCfg = "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n";

// A damaged configuration file falls back on its complete backup, and the
// run log says why.
TEST_F(OrvCADAppStartTest, DamagedConfigurationUsesItsBackup)
{
    QByteArray huge = "[FileBegin]\r\n[SYSPAR]\r\n";
    huge += QByteArray((16 << 20) + 1, ' ');
    const struct {
        const char* name;
        QByteArray cfg;
        const char* logged;
        bool backup;
    } cases[] = {
        {"zero byte", "[FileBegin]\r\n[SYSPAR]\r\n" + QByteArray(1, '\0') + "LANGTYPE=0\r\n[FileEnd]\r\n", "zero bytes",
         true},
        {"zero filled", QByteArray(4096, '\0'), "zero bytes", true},
        {"over 16 MiB", huge + "\r\n[FileEnd]\r\n", "is larger than", true},
        {"long line", kGoodCfg.left(23) + "X=" + QByteArray(70000, 'x') + "\r\n" + kGoodCfg.mid(23), "longer than",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_prog + "/Log").removeRecursively();
        WriteFile("config/KvtCAD.cfg", c.cfg);
        WriteFile("config/AutoSave/KvtCAD.cfg", kGoodCfg);
        QProcess p;
        Start(p, kvt::test::ProgramEnvironment(m_prog));
        EXPECT_TRUE(ComesUp(p)) << "exit " << p.exitCode() << " " << p.readAllStandardError().toStdString();
        Stop(p);
        const QString log = RunLog();
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logged))) << log.toStdString();
        EXPECT_EQ(log.contains("its backup copy"), c.backup) << log.toStdString();
    }
}

// Settings naming a pipe or a device are never read or waited on: a
// configuration file that is a pipe counts as missing; a language file that
// cannot be read ends the start with a non-zero status.
TEST_F(OrvCADAppStartTest, PipesAndDevicesAreNeverWaitedOn)
{
    ASSERT_EQ(mkfifo((m_prog + "/lang/pipe.ini").toLocal8Bit().constData(), 0600), 0);
    const struct {
        const char* name;
        QByteArray langPath;
    } langs[] = {
        {"device", "/../../../../../../../../dev/zero"}, {"pipe", "/lang/pipe.ini"}, {"missing", "/lang/none.ini"}};
    for (const auto& c : langs) {
        SCOPED_TRACE(c.name);
        WriteFile("config/KvtCAD.cfg", "[FileBegin]\r\n[SYSPAR]\r\nLANGFILEPATH=" + c.langPath + "\r\n[FileEnd]\r\n");
        QProcess p;
        Start(p, kvt::test::ProgramEnvironment(m_prog));
        const bool ended = p.waitForFinished(kStartMs);
        EXPECT_TRUE(ended) << "the start waits on the language file";
        if (!ended) {
            Stop(p);
            continue;
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_NE(p.exitCode(), 0);
    }

    QFile::remove(m_prog + "/config/KvtCAD.cfg");
    ASSERT_EQ(mkfifo((m_prog + "/config/KvtCAD.cfg").toLocal8Bit().constData(), 0600), 0);
    QProcess p;
    Start(p, kvt::test::ProgramEnvironment(m_prog));
    EXPECT_TRUE(ComesUp(p)) << "exit " << p.exitCode() << " " << p.readAllStandardError().toStdString();
    Stop(p);
}

// A pipe where the day's run log goes (anyone who may write Log/ can make
// one, or a link to one) is never opened or waited on: the program comes
// up without a file log, says so on standard error, and a stop ends it
// within a few seconds (it once waited in the pipe's open for ever, deaf
// to the stop).
TEST_F(OrvCADAppStartTest, ARunLogThatIsAPipeHoldsNeitherTheStartNorTheStop)
{
    const struct {
        const char* name;
        bool link;
    } cases[] = {{"pipe", false}, {"link to a pipe", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_prog + "/Log").removeRecursively();
        const QByteArray pipe = QFile::encodeName(m_prog + "/pipe");
        QFile::remove(m_prog + "/pipe");
        ASSERT_EQ(mkfifo(pipe.constData(), 0600), 0);
        // Yesterday's, today's and tomorrow's: a start at midnight meets one.
        for (int d = -1; d <= 1; ++d) {
            const QString folder = m_prog + "/Log/" + QDate::currentDate().addDays(d).toString("yyyyMMdd");
            ASSERT_TRUE(QDir().mkpath(folder));
            const QByteArray log = QFile::encodeName(folder + "/run.log");
            ASSERT_EQ(c.link ? symlink(pipe.constData(), log.constData()) : mkfifo(log.constData(), 0600), 0);
        }
        QProcess p;
        Start(p, kvt::test::ProgramEnvironment(m_prog));
        const bool up = ComesUp(p);
        kill(pid_t(p.processId()), SIGTERM);
        QElapsedTimer t;
        t.start();
        const bool ended = p.waitForFinished(20000);
        std::printf("%s: ended %lld ms after SIGTERM\n", c.name, static_cast<long long>(t.elapsed()));
        if (!ended)
            Stop(p);
        EXPECT_TRUE(up) << "the start waited on the run log";
        ASSERT_TRUE(ended) << "the program did not end on the stop";
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        const QString said = QString::fromLocal8Bit(p.readAllStandardError());
        EXPECT_TRUE(said.contains("run.log cannot be written")) << said.toStdString();
    }
}

// A stop signal while the start's first prompt waits for an answer (a
// station's service stopped during its first start) ends the program: the
// window closes under the prompt, and the start ends with it instead of
// waiting, windowless, for a loop that no longer has a dialog. Needs an X
// server of its own (Xvfb): offscreen prompts answer themselves.
TEST_F(OrvCADAppStartTest, AStopUnderTheFirstPromptEndsTheProgram)
{
    std::unique_ptr<kvt::test::XvfbScreen> screen;
    QProcess p;
    QString said;
    // Up to the prompt: the program's second window shows.
    const auto windows = [&] { return screen->WindowsOf(p.processId()).size(); };
    QElapsedTimer t;
    // A display that turned the program away (seen once among many parallel
    // X servers) is made again: what is tested is the stop, not the server.
    for (int attempt = 0; attempt < 3; ++attempt) {
        screen = std::make_unique<kvt::test::XvfbScreen>();
        if (const std::string why = screen->Start(); !why.empty())
            GTEST_SKIP() << why;
        QProcessEnvironment env = kvt::test::ProgramEnvironment(m_prog);
        screen->Use(env);
        Start(p, env);
        t.start();
        // Twice the start's bound: a loaded machine is slower at both.
        while (t.elapsed() < 2 * kStartMs && !p.waitForFinished(100) && windows() < 2) {
        }
        if (p.state() == QProcess::Running)
            break;
        said = QString::fromLocal8Bit(p.readAllStandardError());
        if (!said.contains("could not connect to display"))
            break;
    }
    ASSERT_EQ(p.state(), QProcess::Running) << "the start ended by itself: " << said.toStdString();
    if (windows() < 2) {
        Stop(p);
        FAIL() << "the first prompt did not show in " << t.elapsed()
               << " ms; the program said: " << p.readAllStandardError().toStdString()
               << "; its run log: " << kvt::test::ProgramRunLog(m_prog).right(4000).toStdString();
    }

    kill(pid_t(p.processId()), SIGTERM);
    const bool ended = p.waitForFinished(20000);
    if (!ended)
        Stop(p);
    ASSERT_TRUE(ended) << "the program did not end on the stop";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << "leaks or a failure: " << p.readAllStandardError().toStdString();
}

// The last runtime folder to fall back on, planted by another user, is
// refused, and the start says so (not that the program already runs).
TEST_F(OrvCADAppStartTest, APlantedRuntimeFolderIsRefused)
{
    // A /tmp of this test's own, so the machine's fallback folder is untouched.
    // What this test runs from may lie in /tmp (a clone there): those folders
    // are bound into the new /tmp through a handle on the old one.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private /tmp (needs a mount namespace)";
    // Taken inside the new namespace: a bind must come from one of its own mounts.
    const int oldTmp = open("/tmp", O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(oldTmp, 0);
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) {
        close(oldTmp);
        GTEST_SKIP() << "no private /tmp (needs a mount namespace)";
    }
    for (const QString& used : {QDir::currentPath(), qEnvironmentVariable("KVT_TEST_BIN_DIR"), m_prog}) {
        if (!used.startsWith("/tmp/"))
            continue;
        const QString top = used.section('/', 2, 2);
        const QByteArray inNew = QFile::encodeName("/tmp/" + top);
        const QByteArray inOld = QFile::encodeName(QString("/proc/self/fd/%1/%2").arg(oldTmp).arg(top));
        mkdir(inNew.constData(), 0700);
        ASSERT_EQ(mount(inOld.constData(), inNew.constData(), nullptr, MS_BIND | MS_REC, nullptr), 0)
            << used.toStdString();
    }
    close(oldTmp);
    const std::string planted = "/tmp/kvtapp-" + std::to_string(getuid());
    ASSERT_EQ(mkdir(planted.c_str(), 0700), 0);
    if (chown(planted.c_str(), getuid() + 4242, getgid()) != 0)
        GTEST_SKIP() << "cannot give a folder to another user";
    QProcessEnvironment env = kvt::test::ProgramEnvironment(m_prog);
    env.remove("KVT_RUNTIME_DIR");
    env.remove("XDG_RUNTIME_DIR");
    QProcess p;
    Start(p, env);
    ASSERT_TRUE(p.waitForFinished(kStartMs));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_NE(p.exitCode(), 0);
    EXPECT_TRUE(err.contains(QString::fromUtf8("运行时文件夹 ") + QString::fromStdString(planted) +
                             QString::fromUtf8(" 被拒绝")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromUtf8("程序已在运行中"))) << err.toStdString();
    umount2("/tmp", MNT_DETACH);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
