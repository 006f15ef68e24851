// The real program with its remote marking server switched on, in a private
// network namespace: a client on loopback logs in, is refused an unknown
// command, and the program ends on SIGTERM with nothing leaked. The
// libraries loaded at their first use are not in the process once it answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <string>

#include "LoopbackPort.h"
#include "StagedProgram.h"

namespace {

// One reply: the bytes up to and including its '#', within ms.
std::string ReadReply(int fd, int ms)
{
    std::string reply;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (recv(fd, &c, 1, 0) != 1)
            break;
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

// The staged program with its remote server on a free port, started in a
// private network namespace (skipped without one).
class RemoteAppE2ETest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (const std::string why = kvt::test::EnterPrivateNetwork(); !why.empty())
            GTEST_SKIP() << why;
        ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
        m_nPort = kvttest::UnusedLoopbackPort();
        ASSERT_GT(m_nPort, 0);
        ASSERT_TRUE(kvt::test::StageProgram(m_strProg));
        const QByteArray tcp =
            "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\nPORT=" + QByteArray::number(m_nPort) +
            "\r\n[FileEnd]\r\n";
        ASSERT_TRUE(WriteFile(m_strProg + "/config/DlgPar.cfg", tcp));
        m_app.setProcessEnvironment(kvt::test::ProgramEnvironment(m_strProg));
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(m_strProg + "/KvtApp", {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
    }

    QTemporaryDir m_dir;
    const QString m_strProg = m_dir.path() + "/prog";
    int m_nPort = 0;
    QProcess m_app;
};

TEST_F(RemoteAppE2ETest, ProgramServesLoginAndRefusesUnknownCommands)
{
    const int fd = kvt::test::ConnectWithin(m_nPort, 30000);
    EXPECT_GE(fd, 0) << "the program did not listen on port " << m_nPort;
    if (fd >= 0) {
        ASSERT_TRUE(SendAll(fd, "{\"F\":\"L\"}#"));
        // The port listens before the start-up ends: the first reply waits
        // for the rest of it (far longer under a sanitizer on a loaded machine).
        EXPECT_EQ("{\"F\":\"L\",\"MSG\":\"Logged in\",\"S\":1}#", ReadReply(fd, 60000));
        EXPECT_EQ("", LateLibrariesMapped(m_app.processId()));
        ASSERT_TRUE(SendAll(fd, "{\"F\":\"NOSUCHCMD\"}#"));
        EXPECT_EQ("{\"F\":\"ERR\",\"MSG\":\"[CodeErr]:Not Send [F]\",\"S\":0}#", ReadReply(fd, 10000));
        close(fd);
    }

    m_app.terminate();
    const bool ended = m_app.waitForFinished(15000);
    if (!ended) {
        m_app.kill();
        m_app.waitForFinished(5000);
    }
    EXPECT_TRUE(ended) << "the program did not end on SIGTERM";
    // A clean end: under AddressSanitizer a leak at exit makes the code non-zero.
    EXPECT_EQ(QProcess::NormalExit, m_app.exitStatus());
    EXPECT_EQ(0, m_app.exitCode()) << "leaks or a failure at exit (see the output above)";
}

// A host's request is in the run log once its reply is back: the program
// killed at that moment (a crash, a kill by a supervisor) loses no line.
TEST_F(RemoteAppE2ETest, ARequestIsInTheRunLogWhenTheProgramIsKilledAfterItsReply)
{
    const int fd = kvt::test::ConnectWithin(m_nPort, 30000);
    ASSERT_GE(fd, 0) << "the program did not listen on port " << m_nPort;
    ASSERT_TRUE(SendAll(fd, "{\"F\":\"L\"}#"));
    EXPECT_NE("", ReadReply(fd, 60000));  // the start-up is over
    std::string last;
    for (int i = 0; i < 5; ++i) {
        last = "{\"F\":\"GMS\",\"N\":\"killed-" + std::to_string(i) + "\"}";
        ASSERT_TRUE(SendAll(fd, last + "#"));
        ASSERT_NE("", ReadReply(fd, 10000)) << i;
    }
    kill(pid_t(m_app.processId()), SIGKILL);
    m_app.waitForFinished(10000);
    close(fd);

    QByteArray log;
    QDirIterator it(m_strProg + "/Log", {"run.log"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            log += f.readAll();
    }
    EXPECT_TRUE(log.contains(QByteArray("收到TCP指令: ") + last.c_str())) << log.right(600).toStdString();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
