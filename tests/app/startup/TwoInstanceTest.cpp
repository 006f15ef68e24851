// The real program started twice in a private network namespace: the second
// start hands its file to the first and ends; the first keeps running.
#include <gtest/gtest.h>
#include <sched.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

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

QString ReadLogs(const QString& folder)
{
    QString text;
    QDirIterator it(folder + "/Log", {"*.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

TEST(TwoInstanceTest, SecondStartHandsItsFileToTheFirst)
{
    if (unshare(CLONE_NEWNET) != 0)
        GTEST_SKIP() << "no private network namespace (unshare: " << strerror(errno) << ")";
    if (QProcess::execute("ip", {"link", "set", "lo", "up"}) != 0)
        GTEST_SKIP() << "cannot bring up loopback in the namespace";

    const QString bin = qEnvironmentVariable("KVT_TEST_BIN_DIR");
    const QString src = qEnvironmentVariable("KVT_SOURCE_DIR");
    ASSERT_TRUE(QFile::exists(bin + "/KvtApp")) << bin.toStdString();

    // A program folder of its own: the program file, its configuration and language.
    QTemporaryDir dir;
    const QString prog = dir.path() + "/prog";
    for (const char* sub : {"config", "lang", "run", "xdg"})
        QDir(prog).mkpath(sub);
    ASSERT_TRUE(QFile::copy(bin + "/KvtApp", prog + "/KvtApp"));
    ASSERT_TRUE(QFile::copy(src + "/dist/lang/lang_chs.ini", prog + "/lang/lang_chs.ini"));
    QFile cfg(prog + "/config/KvtCAD.cfg");
    ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
    cfg.write("[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\n[FileEnd]\r\n");
    cfg.close();
    QFile::setPermissions(prog + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString doc = dir.path() + "/图纸 1.qdx";
    QFile d(doc);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KVT_RUNTIME_DIR", prog + "/run");
    env.insert("XDG_CONFIG_HOME", prog + "/xdg");
    env.insert("LD_LIBRARY_PATH", bin);

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(prog + "/KvtApp", {});
    ASSERT_TRUE(first.waitForStarted(10000));
    // Its window exists once it listens for hand-overs.
    auto listening = [&] { return !QDir(prog + "/run").entryList({"*.sock"}, QDir::System).isEmpty(); };
    ASSERT_TRUE(WaitFor(listening, 30000)) << "the first start did not come up";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(prog + "/KvtApp", {doc});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(0, second.exitCode());
    // Ended without a message (a refused start prints its box on stderr).
    EXPECT_FALSE(QString::fromUtf8(second.readAllStandardError()).contains("[message]"));
    EXPECT_EQ(QProcess::Running, first.state());

    const QString line = QString::fromUtf8("收到文件") + doc;
    EXPECT_TRUE(WaitFor([&] { return ReadLogs(prog).contains(line); }, 10000)) << ReadLogs(prog).toStdString();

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
