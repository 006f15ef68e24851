// The real program, driven by a host over loopback TCP with a simulated
// card, keeps its serial numbers on a configuration folder that is a small
// file system of the test's own: when the folder fills up or turns read-only
// a mark is refused before the card starts and the store stays whole, so the
// program started again marks the next number, never one it marked before.
// Runs in mount and network namespaces of its own (skips without them).
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "DocParam.h"
#include "FileUtil.h"
#include "Fonts.h"
#include "LoopbackPort.h"
#include "SerialTextParts.h"
#include "StagedProgram.h"

namespace {

std::string g_noNamespaces = "not tried";

bool WriteText(const std::string& path, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), "w");
    const bool ok = f && std::fputs(text.c_str(), f) >= 0;
    return f && std::fclose(f) == 0 && ok;
}

// Mount and network namespaces of this process, made while it runs one
// thread (a user namespace needs that): mounts the test makes stay its own,
// and the program it starts finds loopback alone. Empty, or why not.
std::string EnterOwnNamespaces()
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWNET) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET) != 0)
            return std::string("no mount and network namespaces: ") + std::strerror(errno);
        if (!WriteText("/proc/self/setgroups", "deny") ||
            !WriteText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !WriteText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "cannot map this user into the namespace";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("cannot make the mounts private: ") + std::strerror(errno);
    const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq req{};
    std::strcpy(req.ifr_name, "lo");
    bool up = s >= 0 && ::ioctl(s, SIOCGIFFLAGS, &req) == 0;
    req.ifr_flags = short(req.ifr_flags | IFF_UP);
    up = up && ::ioctl(s, SIOCSIFFLAGS, &req) == 0;
    if (s >= 0)
        ::close(s);
    return up ? std::string() : "cannot bring loopback up";
}

class SerialStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!g_noNamespaces.empty())
            GTEST_SKIP() << g_noNamespaces;
        ASSERT_TRUE(QFile::exists(kvt::test::BuiltProgram())) << kvt::test::BuiltProgram().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        m_prog = m_dir.path() + "/prog";
        m_config = (m_prog + "/config").toStdString();
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(m_config)));
        ASSERT_EQ(::mount("tmpfs", m_config.c_str(), "tmpfs", 0, "size=512k,mode=0755"), 0) << std::strerror(errno);
        m_bMounted = true;
        ASSERT_TRUE(kvt::test::StageProgram(m_prog));
        m_port = kvttest::UnusedLoopbackPort();
        ASSERT_GT(m_port, 0);
        ASSERT_TRUE(WriteText(m_config + "/KvtCAD.cfg",
                              "[FileBegin]\r\n[SYSPAR]\r\nLANGTYPE=0\r\nDevSetupDone=1\r\n"
                              "[FileEnd]\r\n"));
        ASSERT_TRUE(WriteText(m_config + "/MarkSim.cfg",
                              "[FileBegin]\r\n[MarkSim]\r\nCount=1\r\nEnable=1\r\n"
                              "TimeScale=1000\r\n[FileEnd]\r\n"));
        ASSERT_TRUE(WriteText(m_config + "/DlgPar.cfg",
                              "[FileBegin]\r\n[TCPCONFIG]\r\nBSTARTMARK=1\r\nBMARK=1\r\n"
                              "PORT=" +
                                  std::to_string(m_port) + "\r\n[FileEnd]\r\n"));
        // "SN" and a serial of three digits from 1, captioned "S1".
        m_drawing = m_dir.path() + "/sn.qdxx";
        CFonts text;
        text.SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"SN", 1, 3));
        text.SetCaption(L"S1");
        ASSERT_TRUE(CFileUtil::SaveQdx(CString(m_drawing.toStdWString()), CDocParam(), {&text}));
    }
    void TearDown() override
    {
        Stop();
        if (m_bMounted)
            ::umount2(m_config.c_str(), MNT_DETACH);
    }

    // Starts the program and waits until its card is there with the drawing bound to it.
    bool Start()
    {
        m_app = std::make_unique<QProcess>();
        m_app->setProcessEnvironment(kvt::test::ProgramEnvironment(m_prog));
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->setStandardOutputFile(QProcess::nullDevice());
        m_app->start(m_prog + "/KvtApp", {});
        if (!m_app->waitForStarted(10000))
            return false;
        m_fd = kvt::test::ConnectWithin(m_port, 30000);
        // The first reply waits for the rest of the start-up.
        if (m_fd < 0 || Ask(R"({"F":"L"})", 60000).find(R"("S":1)") == std::string::npos)
            return false;
        if (Ask(R"({"F":"ODC","DP":")" + m_drawing.toStdString() + "\"}").find(R"("S":1)") == std::string::npos)
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000) {
            if (Ask(R"({"F":"DAD","DC":"sn.qdxx","DS":"SIMCARD01"})") == R"({"F":"DAD","MSG":"","S":1}#)")
                return true;
            QThread::msleep(200);  // the card opens after the window is up
        }
        return false;
    }
    void Stop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (!m_app)
            return;
        m_app->terminate();
        if (!m_app->waitForFinished(20000)) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        m_app.reset();
    }

    // The next reply, up to and including its '#', within ms.
    std::string Reply(int ms = 10000)
    {
        std::string reply;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            char c;
            if (::recv(m_fd, &c, 1, 0) != 1)
                break;
            reply += c;
            if (c == '#')
                break;
        }
        return reply;
    }
    std::string Ask(const std::string& request, int ms = 10000)
    {
        const std::string frame = request + "#";
        if (::send(m_fd, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
            return {};
        return Reply(ms);
    }
    // A mark of the drawing: its number when it finished, "refused" when the
    // request was refused with the protocol's failure reply.
    std::string Mark()
    {
        const std::string reply = Ask(R"({"F":"M","DS":["SIMCARD01"]})");
        if (reply.find(R"("S":0)") != std::string::npos &&
            reply.find(R"("MSG":"[CodeErr]:Mark Error")") != std::string::npos)
            return "refused";
        if (reply.find(R"("S":1)") == std::string::npos)
            return "reply " + reply;
        const std::string done = Reply(30000);
        if (done != R"({"F":"MS","DS":["SIMCARD01"],"S":1,"MSG":"MarkDone"}#)")
            return "ended " + done;
        const std::string texts = Ask(R"({"F":"GLMTC","DS":"SIMCARD01"})");
        const size_t at = texts.find(R"("C":[")");
        return at == std::string::npos ? "texts " + texts : texts.substr(at + 6, texts.find('"', at + 6) - at - 6);
    }
    QByteArray Store() const
    {
        QFile f(QString::fromStdString(m_config + "/VarCurValue.dat"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // Fills the configuration folder's file system up.
    bool Fill() const
    {
        FILE* f = std::fopen((m_config + "/filler").c_str(), "w");
        if (!f)
            return false;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
        }
        const bool full = errno == ENOSPC;
        std::fclose(f);
        return full;
    }
    bool Remount(unsigned long flags) const
    {
        return ::mount("tmpfs", m_config.c_str(), "tmpfs", MS_REMOUNT | flags, "size=512k,mode=0755") == 0;
    }

    QTemporaryDir m_dir;
    QString m_prog;
    QString m_drawing;
    std::string m_config;
    bool m_bMounted = false;
    int m_port = 0;
    int m_fd = -1;
    std::unique_ptr<QProcess> m_app;
};

TEST_F(SerialStoreTest, AFullOrReadOnlyStoreRefusesTheMarkAndARestartMarksTheNextNumber)
{
    ASSERT_TRUE(Start());
    EXPECT_EQ(Mark(), "SN001");
    EXPECT_EQ(Mark(), "SN002");
    const QByteArray kept = Store();
    ASSERT_TRUE(kept.contains(" 1 3 ")) << kept.toStdString();  // the serial part holds 3

    const struct {
        const char* name;
        std::function<bool()> make;
        std::function<bool()> undo;
    } cases[] = {
        {"full", [&] { return Fill(); }, [&] { return QFile::remove(QString::fromStdString(m_config + "/filler")); }},
        {"read-only", [&] { return Remount(MS_RDONLY); }, [&] { return Remount(0); }},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.make()) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(Mark(), "refused") << c.name;
            EXPECT_EQ(Store(), kept) << c.name << ": the store stays whole";
        }
        EXPECT_EQ(Ask(R"({"F":"GLMTC","DS":"SIMCARD01"})"), R"({"F":"GLMTC","C":["SN002"],"MSG":"","S":1}#)")
            << c.name << ": nothing marked";
        ASSERT_TRUE(c.undo()) << c.name;
    }
    // Started again, the drawing continues after the last number it marked.
    Stop();
    EXPECT_TRUE(kvt::test::ProgramRunLog(m_prog).contains("No space left on device")) << "the run log says why";
    ASSERT_TRUE(Start());
    EXPECT_EQ(Mark(), "SN003");
    EXPECT_EQ(Mark(), "SN004");
}

}  // namespace

int main(int argc, char** argv)
{
    g_noNamespaces = EnterOwnNamespaces();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
