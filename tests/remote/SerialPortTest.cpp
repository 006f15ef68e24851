/*
 * Runs the marking server's serial side against a pseudo-terminal instead of a real port. Bytes
 * written to the master side reach the server's port, come back as posted messages in m_host, and
 * get to OnComData only when ReadReplies pumps them; the replies are then read from the master.
 * Some tests call OnComData directly to choose the chunk or to time the step. The port is found
 * through KVT_COM_PORTS, which holds for the whole process, so it must be set before the port is
 * opened and unset afterwards.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <stdlib.h>
#include <sys/file.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>

#include "ComPorts.h"
#include "RemoteTestSupport.h"

using namespace remotetest;

namespace {

// The '#' belongs to the text because ReadReplies returns each reply with its terminator.
const std::string kSerialLoggedIn = R"({"F":"L","MSG":"Logged in","S":1}#)";

}  // namespace

// A pseudo-terminal mapped to COM1; the test writes and reads its master side.
class SerialPortTest : public ServerTest {
protected:
    // The base SetUp has to run first, since it creates the server and switches its network side
    // on; the last line here switches that off again, so that Start opens the serial port alone.
    void SetUp() override
    {
        ServerTest::SetUp();
        char name[256] = {};
        // The test keeps its own slave descriptor open for its whole run. With no slave open,
        // reads on the master would fail with EIO after the server closes its side, and termios
        // could not be looked at.
        ASSERT_EQ(openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
        m_strDevice = name;
        setenv("KVT_COM_PORTS", ("1=" + m_strDevice).c_str(), 1);
        m_pServer->SetTcpMark(0);
    }
    void TearDown() override
    {
        // Destroys the server before the mapping and both ends of the terminal go away under it.
        ServerTest::TearDown();
        unsetenv("KVT_COM_PORTS");
        close(m_master);
        close(m_slave);
    }
    // Pumps the posted serial chunks until the master side has read n replies.
    std::vector<std::string> ReadReplies(size_t n, int waitMs = 5000)
    {
        std::vector<std::string> replies;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
        while (replies.size() < n && std::chrono::steady_clock::now() < deadline) {
            // Posted chunks are handled here, on the test's thread; without this call no request
            // that came through the port would be answered. Poll also runs only when a wake was
            // posted.
            m_host.Pump(*m_pServer);
            pollfd p{m_master, POLLIN, 0};
            // The wait of up to 5 ms also keeps the loop from spinning while nothing arrives.
            if (poll(&p, 1, 5) > 0) {
                char buf[4096];
                ssize_t got = read(m_master, buf, sizeof buf);
                if (got > 0)
                    m_received.append(buf, static_cast<size_t>(got));
            }
            // One read can hold several replies or part of one. All complete ones are returned, so
            // the result may have more than n entries, and a partial one stays in m_received for
            // the next call.
            size_t end;
            while ((end = m_received.find('#')) != std::string::npos) {
                replies.push_back(m_received.substr(0, end + 1));
                m_received.erase(0, end + 1);
            }
        }
        return replies;
    }
    void WriteMaster(const std::string& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    int m_master = -1;
    int m_slave = -1;
    std::string m_strDevice;
    std::string m_received;
};

TEST_F(SerialPortTest, RequestsAreServedOverThePort)
{
    // Port index 0 is COM1, and 6 is the index for 9600 baud. Data bits, stop bits and parity
    // follow, also as indexes, and the last argument switches the port on.
    m_pServer->SetComParams(0, 6, 1, 0, 0, 1);
    m_pServer->Start();
    ASSERT_TRUE(m_pServer->IsComOpen());
    EXPECT_FALSE(m_pServer->IsListening());

    // The second request is split across two writes: its first half must be kept while the first
    // request is answered, and is completed by the next write.
    WriteMaster(R"({"F":"L"}#{"F":)");
    EXPECT_EQ(ReadReplies(1), std::vector<std::string>{kSerialLoggedIn});
    WriteMaster(R"("NOPE"}#)");
    EXPECT_EQ(ReadReplies(1), std::vector<std::string>{R"({"F":"ERR","MSG":"[CodeErr]:Not Send [F]","S":0}#)"});
    // A NUL inside a chunk no longer hides what follows it.
    WriteMaster(std::string("x\0y{\"F\":\"L\"}#", 13));
    EXPECT_EQ(ReadReplies(1), std::vector<std::string>{kSerialLoggedIn});
}

TEST_F(SerialPortTest, FullBufferWithoutFrameIsClearedNotOverrun)
{
    m_pServer->SetComParams(0, 6, 1, 0, 0, 1);
    m_pServer->Start();
    ASSERT_TRUE(m_pServer->IsComOpen());
    // No '#' or '{' in it and 9000 bytes more than the buffer holds, so there is never a frame to
    // take out. The request sent afterwards must still be answered.
    const std::string noise(tagUserInfo::BUFFER_SIZE + 9000, 'x');
    m_pServer->OnComData(noise.data(), static_cast<int>(noise.size()));
    const std::string request = R"({"F":"L"}#)";
    m_pServer->OnComData(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(ReadReplies(1), std::vector<std::string>{kSerialLoggedIn});
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark serial buffer full"), std::string::npos);
}

TEST_F(SerialPortTest, APeerThatNeverReadsBlocksNeitherTheStepNorTheClose)
{
    m_pServer->SetFixedLenEnable(1);
    m_pServer->SetFixedLen(CTcpMark::MAX_FIXED_LEN);
    m_pServer->SetComParams(0, 0, 1, 0, 0, 1);  // 110 baud
    m_pServer->Start();
    ASSERT_TRUE(m_pServer->IsComOpen());
    // Far more reply bytes than the terminal and the queue hold; nobody reads the master side.
    std::string requests;
    for (int i = 0; i < 40; ++i)
        requests += R"({"F":"L"}#)";
    // A write that waited for the peer would wait for ever: seconds tell it
    // from a loaded machine's slow step.
    const auto t0 = std::chrono::steady_clock::now();
    // Called directly and not through the port, so the time measured is that of the server's step
    // alone.
    m_pServer->OnComData(requests.data(), static_cast<int>(requests.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "the step waited for the peer";
    EXPECT_NE(coretest::ReadWholeRunLog().find("serial port does not take its replies"), std::string::npos);

    const auto t1 = std::chrono::steady_clock::now();
    // Replies are still unsent at this point, so a close that drained them first would hang on the
    // silent peer.
    m_pServer->CloseCom();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(10)) << "the close waited for the peer";
    EXPECT_FALSE(m_pServer->IsComOpen());
}

// The port's request for a file being read waits for it: what the port
// sends meanwhile, more than its buffer holds, is kept, not cleared as
// noise, and answered in order after the file's reply.
TEST_F(SerialPortTest, RequestsBehindAFileBeingReadWaitAndAreAllAnswered)
{
    // Declared inside the test, so it is destroyed before the fixture's server; its destructor
    // opens the gate, which frees a waiting read even if an assertion ends the test early.
    GatedReader gate;
    m_pServer->SetComParams(0, 6, 1, 0, 0, 1);
    m_pServer->Start();
    ASSERT_TRUE(m_pServer->IsComOpen());
    const std::string path = At("big.kvtgate");
    coretest::WriteBytes(path, "0,0\n10,0\n");
    const std::string odc = R"({"F":"ODC","DP":")" + path + "\"}#";
    m_pServer->OnComData(odc.data(), static_cast<int>(odc.size()));
    // Makes sure that the file is really being read before more requests arrive; otherwise they
    // would not be queued behind it.
    ASSERT_TRUE(PollUntil(*m_pServer, [&] { return gate.Waiting() == 1; }));
    // Requests of a kilobyte each, past the buffer together.
    const std::string one = R"({"F":"L","X":")" + std::string(1000, 'x') + "\"}#";
    // Each request is 1017 bytes. The division drops less than one request, so five more put the
    // total over the buffer by more than four requests.
    const size_t n = tagUserInfo::BUFFER_SIZE / one.size() + 5;
    std::string many;
    for (size_t i = 0; i < n; ++i)
        many += one;
    m_pServer->OnComData(many.data(), static_cast<int>(many.size()));
    // With the gate shut, neither the file's reply nor any later one may come, so a short wait is
    // enough.
    EXPECT_TRUE(ReadReplies(1, 100).empty());
    gate.Open();
    const std::vector<std::string> replies = ReadReplies(n + 1);
    ASSERT_EQ(replies.size(), n + 1);
    // Together with the total of n + 1, the file's reply in front and n login replies prove that
    // none was lost and none overtook the file.
    EXPECT_EQ(replies.front(), R"({"F":"ODC","DC":"","MSG":"","S":0}#)");
    EXPECT_EQ(std::count(replies.begin(), replies.end(), kSerialLoggedIn), static_cast<long>(n));
}

TEST_F(SerialPortTest, PortTakesTheSettingsAndClosesWhenSwitchedOff)
{
    // A pseudo-terminal keeps the rate and the stop bits (it forces eight
    // data bits without parity, so those are not visible here).
    struct {
        // The first four are indexes as SetComParams takes them, the last two what the terminal
        // must show. Stop index 0 means one stop bit, while 1 and 2 both set CSTOPB. Rate index 42
        // is outside the table and falls back to 9600.
        int baud, dataBits, stopBits, parity;
        speed_t speed;
        bool twoStops;
    } cases[] = {
        {10, 1, 2, 2, B115200, true}, {0, 0, 0, 3, B110, false},
        {6, 1, 1, 0, B9600, true},                                // 1.5 stop bits: two on Linux
        {42, 1, 0, 1, B9600, false},  {1, 1, 0, 4, B134, false},  // 130 baud: the nearest rate the driver has
    };
    for (const auto& c : cases) {
        m_pServer->SetComParams(0, c.baud, c.dataBits, c.stopBits, c.parity, 1);
        // Closing first makes Start open the port anew with this case's settings.
        m_pServer->CloseCom();
        m_pServer->Start();
        ASSERT_TRUE(m_pServer->IsComOpen());
        termios tio{};
        // Settings belong to the terminal and not to a descriptor, so those made through the
        // server's descriptor can be read from the test's own slave.
        ASSERT_EQ(tcgetattr(m_slave, &tio), 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed) << c.baud;
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStops) << c.baud;
    }
    // The port is still open from the last case, so this Start has to close it.
    m_pServer->SetComParams(0, 6, 1, 0, 0, 0);
    m_pServer->Start();
    EXPECT_FALSE(m_pServer->IsComOpen());
    const std::string request = R"({"F":"L"}#)";
    m_pServer->OnComData(request.data(), static_cast<int>(request.size()));  // ignored while off
    EXPECT_TRUE(ReadReplies(1, 200).empty());
    EXPECT_TRUE(m_vecMessages.empty());
}

TEST_F(SerialPortTest, PortsAreEnumeratedAndFailuresReported)
{
    setenv("KVT_COM_PORTS", ("1=" + m_strDevice + ";2=/nonexistent/tty").c_str(), 1);
    std::vector<int> ports;
    // The result counts the ports that can be opened, while the list takes those that exist. The
    // missing device is in neither; the locked one further down is listed but gives a count of 0.
    EXPECT_EQ(EnumComPorts(ports), 1);
    EXPECT_EQ(ports, std::vector<int>{1});

    m_pServer->SetComParams(3, 6, 1, 0, 0, 1);  // no fourth port
    // A number without a device gives -2 and no message box, unlike a port in use, which gives -1
    // and shows one.
    EXPECT_EQ(m_pServer->OpenCom(1), -2);
    EXPECT_TRUE(m_vecMessages.empty());

    // Held by another program: still listed, not counted, and refused.
    int other = open(m_strDevice.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    // flock belongs to the open file description, so this separate open conflicts with the
    // server's even inside one process.
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    ports.clear();
    EXPECT_EQ(EnumComPorts(ports), 0);
    EXPECT_EQ(ports, std::vector<int>{1});
    m_pServer->SetComParams(0, 6, 1, 0, 0, 1);
    EXPECT_EQ(m_pServer->OpenCom(1), -1);
    EXPECT_EQ(m_vecMessages, std::vector<std::string>{"[COM1] IDS_OPEN_COM_ENGROSS"});
    EXPECT_EQ(m_vecCaptions, std::vector<std::string>{"KvtCAD"});
    // Closing the only descriptor of that open drops the lock, so the next OpenCom succeeds.
    close(other);

    EXPECT_EQ(m_pServer->OpenCom(1), 1);
    EXPECT_EQ(m_pServer->OpenCom(1), 0);  // found open: closed
    EXPECT_EQ(m_pServer->OpenCom(0), 1);
}

TEST_F(SerialPortTest, PortHeldAtStartLeavesTheSerialSideAlone)
{
    const int other = ListenElsewhere(m_nPort);
    ASSERT_GE(other, 0);
    // Undoes the fixture's setting, so that both sides are switched on and the held network port
    // is met first.
    m_pServer->SetTcpMark(1);
    m_pServer->SetComParams(0, 6, 1, 0, 0, 1);
    m_pServer->Start();
    EXPECT_FALSE(m_pServer->IsListening());
    EXPECT_FALSE(m_pServer->IsComOpen());
    // Exactly one message, and it carries no [COM1] prefix: it is about the network port, and the
    // serial port was not tried.
    EXPECT_EQ(m_vecMessages, std::vector<std::string>{"IDS_OPEN_COM_ENGROSS"});
    close(other);
}

TEST(SerialPortMapTest, PatternsFillFreeNumbersInNaturalOrder)
{
    const kvttest::TestProgramFolder folder("kvtcom");
    const std::string dir = folder.Dir().string();
    for (const char* name : {"tty10", "tty2", "tty1"})
        coretest::WriteBytes(dir + "/" + name, "");
    // COM2 is given by name, so the pattern's files take 1, 3 and 4. Natural order puts tty2
    // before tty10, where plain text order would not. Numbers here start at 1, while the port
    // index of SetComParams starts at 0.
    setenv("KVT_COM_PORTS", ("COM2=/dev/null;" + dir + "/tty*").c_str(), 1);
    EXPECT_EQ(CAsnComm::GetPortDevice(1), dir + "/tty1");
    EXPECT_EQ(CAsnComm::GetPortDevice(2), "/dev/null");
    EXPECT_EQ(CAsnComm::GetPortDevice(3), dir + "/tty2");
    EXPECT_EQ(CAsnComm::GetPortDevice(4), dir + "/tty10");
    EXPECT_EQ(CAsnComm::GetPortDevice(5), "");
    unsetenv("KVT_COM_PORTS");

    struct {
        // Indexes outside the table, here 11 and -1, give 9600.
        int index, baud;
    } rates[] = {{0, 110}, {1, 130}, {5, 4800}, {6, 9600}, {7, 19200}, {10, 115200}, {11, 9600}, {-1, 9600}};
    for (const auto& r : rates)
        EXPECT_EQ(CTcpMark::BaudRateOfIndex(r.index), r.baud) << r.index;
}
