// The serial laser-source controller over pseudo-terminals with a scripted
// source: the framing of answers, the port and rate chosen, and the power
// sequences with their checks and pauses (a clock of the test's own).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "YingNuoLaserCtrl.h"

namespace {

// A laser source on the master side of a pseudo-terminal: it keeps the four
// states, answers queries and sets, and records every line it got.
class ScriptedSource {
public:
    ScriptedSource()
    {
        char name[128] = {};
        EXPECT_EQ(0, openpty(&m_master, &m_slave, name, nullptr, nullptr));
        m_device = name;
        m_thread = std::thread([this] { Run(); });
    }
    ~ScriptedSource()
    {
        m_stop = true;
        m_thread.join();
        close(m_master);
        close(m_slave);
    }
    // A reply of the test's own for a line ("" : no reply at all).
    void Override(const std::string& line, const std::string& reply)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_overrides[line] = reply;
    }
    // A state the source refuses to take on.
    void Stuck(const std::string& name) { Override(name + "=1", "OK\r"), m_stuck = name; }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_lines;
    }
    int State(const std::string& name)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        return m_states[name];
    }
    speed_t Speed() const
    {
        termios t{};
        tcgetattr(m_slave, &t);
        return cfgetospeed(&t);
    }
    std::string m_device;

private:
    void Run()
    {
        std::string buf;
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0)
                continue;
            char c[256];
            const ssize_t n = read(m_master, c, sizeof c);
            if (n <= 0)
                continue;
            buf.append(c, size_t(n));
            for (size_t pos; (pos = buf.find("\r\n")) != std::string::npos;) {
                const std::string line = buf.substr(0, pos);
                buf.erase(0, pos + 2);
                const std::string reply = Answer(line);
                if (!reply.empty())
                    (void)!write(m_master, reply.data(), reply.size());
            }
        }
    }
    std::string Answer(const std::string& line)
    {
        std::lock_guard<std::mutex> lock(m_mtx);
        m_lines.push_back(line);
        if (auto it = m_overrides.find(line); it != m_overrides.end())
            return it->second;
        if (line == "?OKK")
            return "OK\r\n";
        if (line.size() == 4 && line[0] == '?')
            return std::to_string(m_states[line.substr(1)]) + "\r\n";
        if (line.size() == 5 && line[3] == '=') {
            const std::string name = line.substr(0, 3);
            if (name != m_stuck)
                m_states[name] = line[4] == '1';
            return "OK\r\n";
        }
        return "ERR\r\n";
    }
    int m_master = -1, m_slave = -1;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::mutex m_mtx;
    std::vector<std::string> m_lines;
    std::map<std::string, int> m_states;
    std::map<std::string, std::string> m_overrides;
    std::string m_stuck;
};

class YingNuoLaserCtrlTest : public ::testing::Test {
protected:
    void TearDown() override { unsetenv("KVT_COM_PORTS"); }
    // A controller on the ports given (COM number, source), pauses recorded.
    std::unique_ptr<YingNuoLaserCtrl> Ctrl(const std::vector<std::pair<int, ScriptedSource*>>& ports)
    {
        std::string env;
        for (const auto& [com, src] : ports)
            env += std::to_string(com) + "=" + src->m_device + ";";
        setenv("KVT_COM_PORTS", env.c_str(), 1);
        auto c = std::make_unique<YingNuoLaserCtrl>();
        c->m_sleep = [this](int ms) { m_pauses.push_back(ms); };
        c->SetParam(0, 0, 0, 0, 0, 6, 4, 0, 0);
        return c;
    }
    std::vector<int> m_pauses;
};

TEST_F(YingNuoLaserCtrlTest, AnswersAreTheTextBeforeTheFirstCrOfOneRead)
{
    ScriptedSource src;
    auto c = Ctrl({{1, &src}});
    // Refused before it is started.
    EXPECT_FALSE(c->SetExt(true));
    EXPECT_EQ(L"yingnuo control disconnect", c->m_strMsg);
    ASSERT_TRUE(c->StartCtrl(0));
    EXPECT_TRUE(c->isCommunicationOk());
    EXPECT_TRUE(c->isQueryOk());
    const size_t lines = src.Lines().size();
    EXPECT_TRUE(c->StartCtrl(0)) << "started already: no exchange";
    EXPECT_EQ(lines, src.Lines().size());

    const struct {
        const char* reply;
        bool ok;
        bool on;
    } table[] = {
        {"1\r\n", true, true}, {"ON\r\n", true, false}, {" 7xyz\r", true, true},
        {"-1\r", true, true},  {"0\r", true, false},
    };
    std::wstring msg;
    for (const auto& t : table) {
        src.Override("?EXT", t.reply);
        EXPECT_EQ(t.ok, c->QueryExt(msg)) << t.reply;
        EXPECT_EQ(t.on, c->m_extMode) << t.reply;
    }
    // Any answer line acknowledges a set.
    src.Override("SHT=1", "ERR\r\n");
    EXPECT_TRUE(c->SetShutter(true));
    EXPECT_TRUE(c->m_shtMode);
    // No CR in the bytes of the one read: failed, even with a CR after.
    src.Override("?DIO", "1");
    EXPECT_FALSE(c->QueryDio(msg));
    EXPECT_EQ(L"yingnuo query ?DIO error", msg);
    c->StopCtrl();
    EXPECT_FALSE(c->SetExt(true));
}

TEST_F(YingNuoLaserCtrlTest, PortPositionAndRate)
{
    ScriptedSource com3, com5;
    const struct {
        int position;
        ScriptedSource* opened;
        int baudIndex;
        speed_t speed;
    } table[] = {
        {0, &com3, 11, B9600},
        {1, &com5, 1, B300},  // the table's 130 is 300
        {2, &com3, 10, B115200},
        {-1, &com3, -3, B9600},
    };
    for (const auto& t : table) {
        auto c = Ctrl({{3, &com3}, {5, &com5}});
        c->m_nPort = t.position;
        c->m_nbaudRate = t.baudIndex;
        c->m_nDataBits = 9;
        const size_t before = t.opened->Lines().size();
        ASSERT_TRUE(c->StartCtrl(0)) << t.position;
        EXPECT_GT(t.opened->Lines().size(), before) << t.position;
        EXPECT_EQ(t.speed, t.opened->Speed()) << t.position;
        EXPECT_EQ(4, c->m_nDataBits) << "8 data bits";
        c->StopCtrl();
    }
    // No port at all.
    setenv("KVT_COM_PORTS", "1=/nonexistent/tty", 1);
    YingNuoLaserCtrl none;
    EXPECT_FALSE(none.StartCtrl(0));
}

TEST_F(YingNuoLaserCtrlTest, PowerOnAndOffInOrderWithTheirChecks)
{
    ScriptedSource src;
    auto c = Ctrl({{1, &src}});
    ASSERT_TRUE(c->StartCtrl(0));
    const size_t start = src.Lines().size();
    m_pauses.clear();
    ASSERT_TRUE(c->OperatorCtrl(true));
    auto lines = src.Lines();
    EXPECT_EQ((std::vector<std::string>{"EXT=1", "?EXT", "SHT=1", "?SHT", "DIO=1", "?DIO", "QSW=1", "?QSW"}),
              std::vector<std::string>(lines.begin() + long(start), lines.end()));
    for (const char* s : {"EXT", "SHT", "DIO", "QSW"})
        EXPECT_EQ(1, src.State(s)) << s;

    m_pauses.clear();
    const size_t on = src.Lines().size();
    ASSERT_TRUE(c->OperatorCtrl(false));
    lines = src.Lines();
    EXPECT_EQ((std::vector<std::string>{"QSW=0", "?QSW", "DIO=0", "?DIO", "SHT=0", "?SHT", "EXT=0", "?EXT"}),
              std::vector<std::string>(lines.begin() + long(on), lines.end()));
    // 20 s between the DIO check and the shutter, every exchange 100 ms.
    EXPECT_EQ((std::vector<int>{100, 100, 500, 100, 100, 20000, 100, 100, 500, 100, 100}), m_pauses);

    // A shutter that never opens: three checks, 3 s apart, and EXT stays on.
    src.Stuck("SHT");
    m_pauses.clear();
    EXPECT_FALSE(c->OperatorCtrl(true));
    EXPECT_EQ(1, src.State("EXT"));
    EXPECT_EQ(0, src.State("SHT"));
    EXPECT_EQ(3, int(std::count(m_pauses.begin(), m_pauses.end(), 3000)));
    EXPECT_EQ(0, src.State("DIO"));
}

}  // namespace
