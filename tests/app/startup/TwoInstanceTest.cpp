// The real program started twice in a private network namespace: the second
// start hands its file to the first and ends; the first keeps running.
// A later start exits non-zero when the first could not open its file.
#include <gtest/gtest.h>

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

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
