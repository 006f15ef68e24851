// The serial laser-source controller over pseudo-terminals with a scripted
// source: the framing of answers, the port and rate chosen, and the power
// sequences with their checks and pauses (a clock of the test's own).
#include <gtest/gtest.h>
#include <sys/file.h>

#include "ScriptedLaserSource.h"
#include "YingNuoLaserCtrl.h"

namespace {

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

    // A state is a decimal number alone; anything else is no state and
    // leaves the one known.
    const struct {
        const char* reply;
        bool ok;
        bool on;
    } table[] = {
        {"1\r\n", true, true},   {"ON\r\n", false, true}, {"0\r", true, false},           {" 7xyz\r", false, false},
        {"-1\r", true, true},    {" 0 \r", true, false},  {"\r", false, false},           {"1.5\r", false, false},
        {"OFF\r", false, false}, {"+1\r", true, true},    {"99999999999\r", false, true},
    };
    std::wstring msg;
    for (const auto& t : table) {
        src.Override("?EXT", t.reply);
        EXPECT_EQ(t.ok, c->QueryExt(msg)) << t.reply;
        EXPECT_EQ(t.on, c->m_extMode) << t.reply;
    }
    // A set the source refuses fails; any other line acknowledges it.
    src.Override("SHT=1", "ERR\r\n");
    EXPECT_FALSE(c->SetShutter(true));
    EXPECT_FALSE(c->m_shtMode);
    src.Override("SHT=1", "OK\r\n");
    EXPECT_TRUE(c->SetShutter(true));
    EXPECT_TRUE(c->m_shtMode);
    // No CR in the bytes of the one read: failed, even with a CR after.
    src.Override("?DIO", "1");
    EXPECT_FALSE(c->QueryDio(msg));
    EXPECT_EQ(L"yingnuo query ?DIO error", msg);
    c->StopCtrl();
    EXPECT_FALSE(c->SetExt(true));
}

// A device that answers "1" to everything is not taken for the source.
TEST_F(YingNuoLaserCtrlTest, OnlyASourceThatSaysOkIsThere)
{
    for (const char* reply : {"1\r", "\r", "ERR\r"}) {
        ScriptedSource src;
        src.Override("?OKK", reply);
        auto c = Ctrl({{1, &src}});
        EXPECT_FALSE(c->StartCtrl(0)) << reply;
        EXPECT_FALSE(c->isCommunicationOk()) << reply;
        EXPECT_EQ(std::vector<std::string>(3, "?OKK"), src.Lines()) << reply;
    }
    ScriptedSource src;
    src.Override("?OKK", "OKK\r");
    EXPECT_TRUE(Ctrl({{1, &src}})->StartCtrl(0));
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
    // Only COM1 to COM8 that no other program holds.
    ScriptedSource com9;
    Ctrl({{3, &com3}, {5, &com5}, {9, &com9}});
    const int held = open(com5.m_device.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB));
    EXPECT_EQ(std::vector<int>{3}, YingNuoLaserCtrl::ProbeComPorts());
    close(held);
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
