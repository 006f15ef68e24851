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
    // Ended without a message (a refused start prints its box on stderr).
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardError()).contains("[message]"));
    EXPECT_EQ(QProcess::Running, first.state());

    const QString line = QString::fromUtf8("收到文件") + doc;
    EXPECT_TRUE(WaitFor([&] { return kvt::test::ProgramRunLog(prog).contains(line); }, 10000))
        << kvt::test::ProgramRunLog(prog).toStdString();

    QProcess third;
    third.setProcessEnvironment(env);
    third.setWorkingDirectory(dir.path());
    third.start(prog + "/KvtApp", {"broken.qdx"});
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_NE(0, third.exitCode());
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
