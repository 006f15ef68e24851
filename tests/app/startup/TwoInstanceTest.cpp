// The real program started twice in a private network namespace: the second
// start hands its file to the first and ends; the first keeps running.
// A later start exits non-zero when the first could not open its file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "DocParam.h"
#include "FileUtil.h"
#include "StagedProgram.h"

namespace {

// A text of the staged (Chinese) language table, "%s" as QString's "%1".
QString Lang(const char* key)
{
    QFile f(qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/lang_chs.ini");
    if (!f.open(QIODevice::ReadOnly))
        return "no language table";
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + "="))
            return QString::fromUtf8(line.mid(int(qstrlen(key)) + 1).trimmed()).replace("%s", "%1");
    return QString("no text ") + key;
}

bool WaitFor(const std::function<bool()>& ready, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!ready()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

TEST(TwoInstanceTest, SecondStartHandsItsFileToTheFirst)
{
    if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
        GTEST_SKIP() << why;

    ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();

    // A program folder of its own: the program file, its configuration and language.
    QTemporaryDir dir;
    const QString prog = dir.path() + "/prog";
    ASSERT_TRUE(kvt::test::StageProgram(prog));
    const QString doc = dir.path() + "/图纸 1.qdx";
    ASSERT_TRUE(CFileUtil::SaveQdx(CString(doc.toStdWString()), CDocParam(), {}));
    QFile broken(dir.path() + "/broken.qdx");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.close();
    const QProcessEnvironment env = kvt::test::ProgramEnvironment(prog);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(prog + "/KvtApp", {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Its window exists once it listens for hand-overs.
    auto listening = [&] { return !QDir(prog + "/run").entryList({"*.sock"}, QDir::System).isEmpty(); };
    ASSERT_TRUE(WaitFor(listening, 30000)) << "the first start did not come up";

    // Typed relative to the drawing's folder, which the first start does not work in.
    QProcess second;
    second.setProcessEnvironment(env);
    second.setWorkingDirectory(dir.path());
    second.start(prog + "/KvtApp", {QString::fromUtf8("图纸 1.qdx")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(0, second.exitCode());
    // Ended without a box (a refused start prints its box on stderr), but
    // it says on the terminal what became of it and how to run one apart.
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_FALSE(said.contains("[message]")) << said.toStdString();
    EXPECT_TRUE(said.contains(Lang("APP_RAISED_RUNNING"))) << said.toStdString();
    EXPECT_TRUE(said.contains(Lang("APP_HANDED_FILE").arg(doc))) << said.toStdString();
    EXPECT_TRUE(said.contains(Lang("APP_RUN_APART"))) << said.toStdString();
    EXPECT_EQ(QProcess::Running, first.state());

    // Without a file it only brings the running one to the front.
    QProcess bare;
    bare.setProcessEnvironment(env);
    bare.start(prog + "/KvtApp", {});
    ASSERT_TRUE(bare.waitForFinished(30000));
    EXPECT_EQ(0, bare.exitCode());
    const QString saidBare = QString::fromUtf8(bare.readAllStandardError());
    EXPECT_TRUE(saidBare.contains(Lang("APP_RAISED_RUNNING"))) << saidBare.toStdString();
    EXPECT_TRUE(saidBare.contains(Lang("APP_RUN_APART"))) << saidBare.toStdString();
    EXPECT_FALSE(saidBare.contains(Lang("APP_HANDED_FILE").section("%1", 0, 0))) << saidBare.toStdString();

    const QString line = QString::fromUtf8("收到文件") + doc;
    EXPECT_TRUE(WaitFor([&] { return kvt::test::ProgramRunLog(prog).contains(line); }, 10000))
        << kvt::test::ProgramRunLog(prog).toStdString();

    QProcess third;
    third.setProcessEnvironment(env);
    third.setWorkingDirectory(dir.path());
    third.start(prog + "/KvtApp", {"broken.qdx"});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_NE(0, third.exitCode());
    EXPECT_TRUE(QString::fromUtf8(third.readAllStandardError()).contains(Lang("APP_HANDED_NOT_OPENED")));
    EXPECT_EQ(QProcess::Running, first.state());

    first.kill();
    first.waitForFinished(10000);
}

// The real program's socket lies in its runtime folder; a socket address
// holds 107 bytes of path, and folders in users' homes and CI checkouts are
// longer: a second start hands its drawing over all the same.
TEST(TwoInstanceTest, ARuntimeFolderOfAnyLengthTakesHandOvers)
{
    if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir dir;
    const QString prog = dir.path() + "/prog";
    ASSERT_TRUE(kvt::test::StageProgram(prog));
    QString run = dir.path() + "/run";
    while (run.size() < 150)
        run += "/" + QString(40, 'r');
    ASSERT_TRUE(QDir().mkpath(run));
    ASSERT_TRUE(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString doc = dir.path() + "/a.qdx";
    ASSERT_TRUE(CFileUtil::SaveQdx(CString(doc.toStdWString()), CDocParam(), {}));
    QProcessEnvironment env = kvt::test::ProgramEnvironment(prog);
    env.insert("KVT_RUNTIME_DIR", run);

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(prog + "/KvtApp", {});
    ASSERT_TRUE(first.waitForStarted(10000));
    ASSERT_TRUE(WaitFor([&] { return !QDir(run).entryList({"*.sock"}, QDir::System).isEmpty(); }, 30000))
        << "the first start did not listen: " << first.readAllStandardError().toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(prog + "/KvtApp", {doc});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(0, second.exitCode()) << second.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8("收到文件") + doc;
    EXPECT_TRUE(WaitFor([&] { return kvt::test::ProgramRunLog(prog).contains(line); }, 10000))
        << kvt::test::ProgramRunLog(prog).toStdString();
    first.kill();
    first.waitForFinished(10000);
}

// A program that cannot listen for hand-overs says so once, with the cause;
// a later start says that the running program cannot take files and what to
// do, and ends non-zero: its drawing was not opened.
TEST(TwoInstanceTest, AProgramThatCannotTakeHandOversSaysSoAndSoDoLaterStarts)
{
    if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
        GTEST_SKIP() << why;
    QTemporaryDir dir;
    const QString prog = dir.path() + "/prog", run = prog + "/run";
    ASSERT_TRUE(kvt::test::StageProgram(prog));
    const QProcessEnvironment env = kvt::test::ProgramEnvironment(prog);
    const auto socketName = [&] {
        const QStringList found = QDir(run).entryList({"*.sock"}, QDir::System);
        return found.isEmpty() ? QString() : found.first();
    };
    // A start of its own tells the socket's name; then a folder stands there.
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(prog + "/KvtApp", {});
    ASSERT_TRUE(WaitFor([&] { return !socketName().isEmpty(); }, 30000));
    const QString name = socketName();
    probe.kill();
    probe.waitForFinished(10000);
    QFile::remove(run + "/" + name);

    // A holder that has not come up (this test holds the lock): a start with
    // a file says that the file was not handed over.
    const QString doc = dir.path() + "/a.qdx";
    {
        const QString lockName = run + "/" + name.chopped(5) + ".lock";
        const int lock = open(lockName.toLocal8Bit().constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(0, flock(lock, LOCK_EX | LOCK_NB));
        QProcess early;
        early.setProcessEnvironment(env);
        early.start(prog + "/KvtApp", {doc});
        ASSERT_TRUE(early.waitForFinished(30000));
        EXPECT_NE(0, early.exitCode());
        const QString said = QString::fromUtf8(early.readAllStandardError());
        EXPECT_TRUE(said.contains(Lang("APP_RUNNING_NOT_READY").arg(doc))) << said.toStdString();
        close(lock);
    }

    ASSERT_TRUE(QDir(run).mkdir(name));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(prog + "/KvtApp", {});
    const QString unavailable = Lang("APP_HANDOVER_UNAVAILABLE").section("%1", 0, 0);
    ASSERT_TRUE(WaitFor([&] { return kvt::test::ProgramRunLog(prog).contains(unavailable); }, 30000))
        << kvt::test::ProgramRunLog(prog).toStdString();

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(prog + "/KvtApp", {doc});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_NE(0, second.exitCode());
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(said.contains(Lang("APP_RUNNING_NO_HANDOVER").section("%1", 0, 0))) << said.toStdString();
    EXPECT_TRUE(said.contains(run + "/" + name)) << "the cause names the socket: " << said.toStdString();

    first.kill();
    first.waitForFinished(10000);
    const QString firstSaid = QString::fromUtf8(first.readAllStandardError());
    EXPECT_EQ(1, firstSaid.count(unavailable)) << firstSaid.toStdString();
    EXPECT_EQ(1, kvt::test::ProgramRunLog(prog).count(unavailable));
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
