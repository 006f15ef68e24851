#include <gtest/gtest.h>
#include <sys/socket.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <regex>
#include <thread>

#include <cjson/cJSON.h>

#include <QCoreApplication>

#include "CodePage.h"
#include "FrameLogText.h"
#include "RemoteTestSupport.h"
#include "Replies.h"
#include "SocketWatch.h"
#include "WinApp.h"

using namespace remotetest;

namespace {

// Bounds a hang, not a speed: under ThreadSanitizer on a busy machine 500
// replies can take several seconds.
constexpr auto kEventually = std::chrono::seconds(30);

const std::string kLoggedIn = R"({"F":"L","MSG":"Logged in","S":1}#)";
const std::string kNoBraces = R"({"F":"ERR","MSG":"[CodeErr]:Not Send [{}]","S":0}#)";
const std::string kNoF = R"({"F":"ERR","MSG":"[CodeErr]:Not Send [F]","S":0}#)";

}  // namespace

class TcpMarkTest : public ServerTest {
protected:
    // A host whose "ODC" of a file named name (sent with more) is being read
    // at gate, which holds it; its path in path.
    std::unique_ptr<Client> HostReading(const GatedReader& gate, const char* name, std::string& path,
                                        const std::string& more = "")
    {
        path = At(name);
        coretest::WriteBytes(path, "0,0\n10,0\n");
        auto host = Connect();
        const int waiting = gate.Waiting();
        host->Send(R"({"F":"ODC","DP":")" + path + "\"}#" + more);
        EXPECT_TRUE(PollUntil(*m_pServer, [&] { return gate.Waiting() == waiting + 1; }));
        return host;
    }
};

TEST_F(TcpMarkTest, FramesAreCutAtHashAfterClosingBrace)
{
    StartListening();
    struct {
        const char* name;
        std::vector<std::string> segments;  // sent one after another, polled in between
        std::vector<std::string> replies;
    } cases[] = {
        {"whole", {R"({"F":"L"}#)"}, {kLoggedIn}},
        {"split", {R"({"F":"L)", R"("}#)"}, {kLoggedIn}},
        {"split between } and #", {R"({"F":"L"})", "#"}, {kLoggedIn}},
        {"a byte at a time", {"{", R"("F":"L")", "}", "#"}, {kLoggedIn}},
        {"}# at the start after a frame ends nothing", {R"({"F":"L"}#})", R"(#{"F":"L"}#)"}, {kLoggedIn, kLoggedIn}},
        {"two in one segment", {R"({"F":"L"}#{"F":"gads"}#)"}, {kLoggedIn, kNoF}},
        {"partial tail kept", {R"({"F":"L"}#{"F":)", R"("L"}#)"}, {kLoggedIn, kLoggedIn}},
        {"}# at the start ends nothing", {R"(}#{"F":"L"}#)"}, {kLoggedIn}},
        {"# not after }", {R"({"F":"L","x":"a#"}#)"}, {kLoggedIn}},
        {"}# inside a string still cuts", {R"({"F":"L","x":"}#"}#)"}, {kNoF, kNoBraces}},
        {"bytes before {", {R"(xx{"F":"L"}#)"}, {kLoggedIn}},
    };
    for (const auto& c : cases) {
        auto client = Connect();
        std::vector<std::string> replies;
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const bool last = i + 1 == c.segments.size();
            auto got = Exchange(*m_pServer, *client, c.segments[i], last ? c.replies.size() - replies.size() : 0);
            replies.insert(replies.end(), got.begin(), got.end());
        }
        EXPECT_EQ(replies, c.replies) << c.name;
        // Nothing more than asked for.
        m_pServer->Poll();
        client->Drain();
        EXPECT_EQ(client->m_received, "") << c.name;
        client.reset();
        PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 0; });
    }
}

TEST_F(TcpMarkTest, BadFramesAreAnsweredWithErrAndTheConnectionStays)
{
    StartListening();
    auto client = Connect();
    using namespace std::string_literals;
    struct {
        std::string request;
        std::string reply;
    } cases[] = {
        {"x}#", kNoBraces},
        {R"({"F":1}#)", kNoF},
        {"{}#", kNoF},
        {"{bad}#", kNoF},
        {R"(}{"F":"L"#{x}#)", kNoF},
        {R"({"F":"gads"}#)", kNoF},
        {R"({"F":"NOPE"}#)", kNoF},
        {R"({"f":"L"}#)", kLoggedIn},
        {R"({"F":"L","F":"GADS"}#)", kLoggedIn},
        {R"({"F":"GADS"}#)", R"({"F":"GADS","DS":[],"MSG":"","S":1}#)"},
        {R"({"F":"ODC","DP":"a.qdx"}#)", R"({"F":"ODC","DC":"","MSG":"[CodeErr]:File Not Exists","S":0}#)"},
        // A frame is one object: nothing may follow it, and no NUL may cut a string short.
        {R"({"F":"L"} trailing }#)", kNoF},
        {R"({"F":"L"}{"F":"GADS"}#)", kNoF},
        {R"({"F":"L\u0000GADS"}#)", kNoF},
        {"{\"F\":\"L\",\"x\":\"a\0b\"}#"s, kNoF},
        {"{\"F\":\"L\"}\0}#"s, kNoF},
        {R"({"F":"L","x":"\\u0000"}#)", kLoggedIn},  // an escaped backslash, then plain text
        {"{ \"F\" : \"L\" \r\n}#", kLoggedIn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Exchange(*m_pServer, *client, c.request), std::vector<std::string>{c.reply}) << c.request;
    EXPECT_EQ(m_pServer->GetClientCount(), 1u);
}

TEST_F(TcpMarkTest, EveryCommandOfTheTableIsRoutedToItsOwnReply)
{
    StartListening();
    auto client = Connect();
    for (const char* name : {"GADS", "GADC",  "ODC", "CDC",  "SDC",  "DAD", "CDAD", "GDAD", "GPL",  "SDAP",  "GDAP",
                             "M",    "ST",    "MR",  "ME",   "MSS",  "GMS", "SOR",  "SORM", "GIS",  "GOS",   "SOS",
                             "GTC",  "GLMTC", "SPI", "SPIJ", "SPIN", "GP",  "SP",   "RP",   "GAEN", "SETPOS"}) {
        // Without a frame there is no device and no document to act on.
        auto replies = Exchange(*m_pServer, *client, std::string(R"({"F":")") + name + "\"}#");
        ASSERT_EQ(replies.size(), 1u) << name;
        EXPECT_EQ(replies[0].rfind(std::string(R"({"F":")") + name + "\",", 0), 0u) << replies[0];
        EXPECT_NE(replies[0].find(R"("S":)"), std::string::npos) << replies[0];
    }
}

TEST_F(TcpMarkTest, FixedLengthPadsShortRepliesWithZeros)
{
    m_pServer->SetFixedLenEnable(1);
    m_pServer->SetFixedLen(128);
    struct {
        size_t length;
        std::string expected;
    } cases[] = {
        {20, std::string(20, 'a') + "#" + std::string(107, '0')},
        {126, std::string(126, 'a') + "#" + "0"},
        {127, std::string(127, 'a') + "#"},
        {200, std::string(200, 'a') + "#"},
    };
    for (const auto& c : cases) {
        int pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        auto user = std::make_shared<tagUserInfo>(m_pServer.get(), pair[0], 1);
        const std::string reply(c.length, 'a');
        user->SendReply(reply.data(), static_cast<int>(reply.size()));
        std::string got(512, '\0');
        ssize_t n = recv(pair[1], got.data(), got.size(), MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        EXPECT_EQ(got, c.expected) << c.length;
        close(pair[1]);
    }

    StartListening();
    auto client = Connect();
    auto replies = Exchange(*m_pServer, *client, R"({"F":"L"}#)");
    PollUntil(*m_pServer, [&] {
        client->Drain();
        return client->m_received.size() >= 128 - kLoggedIn.size();
    });
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0] + client->m_received, kLoggedIn + std::string(128 - kLoggedIn.size(), '0'));
}

TEST_F(TcpMarkTest, LongMessagesAreCutTo1023Bytes)
{
    cJSON* reply = cJSON_CreateObject();
    kvt::remote::AddMsg(reply, std::string(2000, 'm').c_str());
    EXPECT_EQ(strlen(cJSON_GetObjectItem(reply, "MSG")->valuestring), 1023u);
    cJSON_Delete(reply);
}

TEST_F(TcpMarkTest, FloodWithoutFrameDropsOnlyThatClient)
{
    StartListening();
    auto good = Connect();
    auto flood = Connect();
    flood->Send(std::string(tagUserInfo::BUFFER_SIZE + 100, 'x'));
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !flood->Drain(); }));
    EXPECT_EQ(m_pServer->GetClientCount(), 1u);
    EXPECT_EQ(Exchange(*m_pServer, *good, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark recv kill"), std::string::npos);
}

TEST_F(TcpMarkTest, FullBufferEndingInAFrameIsServed)
{
    StartListening();
    auto client = Connect();
    const std::string request = R"({"F":"L"}#)";
    // The last frame ends exactly at the buffer's end.
    client->Send(std::string(tagUserInfo::BUFFER_SIZE - request.size(), ' ') + request);
    std::string reply;
    EXPECT_TRUE(PollUntil(*m_pServer, [&] {
        client->Drain();
        return client->TakeReply(reply);
    }));
    EXPECT_EQ(reply, kLoggedIn);
}

TEST_F(TcpMarkTest, ClientThatGoesIsDroppedAndOthersGoOn)
{
    StartListening();
    auto staying = Connect();
    auto leaving = Connect();
    leaving->Send(R"({"F":"L"})");  // half a frame, then gone
    leaving->Close();
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 1; }));
    EXPECT_EQ(Exchange(*m_pServer, *staying, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
}

TEST_F(TcpMarkTest, FiftyClientsAtOnce)
{
    StartListening();
    std::vector<std::unique_ptr<Client>> clients(50);
    std::atomic<bool> connected{false};
    // Connecting blocks until accepted, so the poll steps run meanwhile.
    std::thread connecting([&] {
        for (auto& client : clients) {
            client = std::make_unique<Client>(m_nPort);
            client->Send(R"({"F":"L"}#)");
        }
        connected = true;
    });
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return connected.load(); }));
    connecting.join();
    for (auto& client : clients)
        ASSERT_TRUE(client->Connected());
    std::vector<std::string> replies(clients.size());
    EXPECT_TRUE(PollUntil(*m_pServer, [&] {
        size_t done = 0;
        for (size_t i = 0; i < clients.size(); ++i) {
            clients[i]->Drain();
            std::string reply;
            if (clients[i]->TakeReply(reply))
                replies[i] = reply;
            done += !replies[i].empty();
        }
        return done == clients.size();
    }));
    EXPECT_EQ(m_pServer->GetClientCount(), 50u);
    for (const std::string& reply : replies)
        EXPECT_EQ(reply, kLoggedIn);
}

TEST_F(TcpMarkTest, ReplyToAClosedRecordNeverReachesTheSocketsNextOwner)
{
    int first[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, first), 0);
    auto old = std::make_shared<tagUserInfo>(m_pServer.get(), first[0], 1);
    old->CloseSocket();  // as the poll step does when the client goes
    int second[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, second), 0);
    ASSERT_EQ(second[0], first[0]);  // the descriptor number was reused
    old->SendReply("{}", 2);
    char buf[16];
    EXPECT_EQ(recv(second[1], buf, sizeof buf, MSG_DONTWAIT), -1);
    close(first[1]);
    close(second[0]);
    close(second[1]);
}

TEST_F(TcpMarkTest, ReplyToAVanishedPeerRaisesNoSignal)
{
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    auto user = std::make_shared<tagUserInfo>(m_pServer.get(), pair[0], 1);
    close(pair[1]);
    user->SendReply("{}", 2);  // SIGPIPE would end the test program here
    user->SendReply("{}", 2);
    EXPECT_FALSE(user->SendRaw("x", 1));
}

TEST_F(TcpMarkTest, RestartWithClientsConnectedListensAgain)
{
    StartListening();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Connect());
        EXPECT_EQ(Exchange(*m_pServer, *clients.back(), R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    }
    m_pServer->StopTcp();  // what Apply of the settings dialog does
    EXPECT_FALSE(m_pServer->IsListening());
    EXPECT_EQ(m_pServer->GetClientCount(), 0u);
    m_pServer->Start();
    EXPECT_TRUE(m_pServer->IsListening());
    EXPECT_TRUE(m_vecMessages.empty());
    for (auto& client : clients)
        EXPECT_FALSE(client->Drain());  // dropped by the stop
    auto fresh = Connect();
    EXPECT_EQ(Exchange(*m_pServer, *fresh, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
}

TEST_F(TcpMarkTest, PortHeldByAnotherListenerIsReported)
{
    const int other = ListenElsewhere(m_nPort);
    ASSERT_GE(other, 0);
    EXPECT_TRUE(IsTcpPortInUse(m_nPort));
    m_pServer->Start();
    EXPECT_FALSE(m_pServer->IsListening());
    EXPECT_EQ(m_vecMessages, std::vector<std::string>{"IDS_OPEN_COM_ENGROSS"});
    close(other);
    EXPECT_FALSE(IsTcpPortInUse(m_nPort));
    // A listener on IPv6 only counts too (its table has longer addresses).
    const int v6 = socket(AF_INET6, SOCK_STREAM, 0);
    const int only = 1;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_port = htons(static_cast<uint16_t>(m_nPort));
    addr.sin6_addr = in6addr_loopback;
    if (v6 >= 0 && setsockopt(v6, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) == 0 &&
        bind(v6, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(v6, 1) == 0) {
        EXPECT_TRUE(IsTcpPortInUse(m_nPort));
    }
    if (v6 >= 0)
        close(v6);
}

TEST_F(TcpMarkTest, FailedBindIsReportedAndNotStarted)
{
    struct {
        const char* name;
        const wchar_t* address;
        int port;
    } cases[] = {
        {"address of another machine", L"192.0.2.1", m_nPort},
        {"port beyond 16 bits", L"127.0.0.1", m_nPort + 65536},  // must not become m_nPort
        {"port 0", L"127.0.0.1", 0},
        {"negative port", L"127.0.0.1", -1},
    };
    for (const auto& c : cases) {
        m_vecMessages.clear();
        m_pServer->SetListenAddress(c.address);
        m_pServer->SetPort(c.port);
        m_pServer->Start();
        EXPECT_FALSE(m_pServer->IsListening()) << c.name;
        EXPECT_EQ(m_vecMessages, std::vector<std::string>{"IDS_OPEN_COM_ERR"}) << c.name;
        EXPECT_FALSE(Client(m_nPort).Connected()) << c.name;
        m_pServer->Poll();  // harmless while not listening
        m_pServer->StopTcp();
    }
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark cannot listen"), std::string::npos);
}

TEST_F(TcpMarkTest, OnlyAllowedClientsAreServed)
{
    m_pServer->SetAllowedClients(L"127.0.0.2; 127.0.0.3");
    StartListening();
    Client refused(m_nPort);  // from 127.0.0.1
    ASSERT_TRUE(refused.Connected());
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !refused.Drain(); }));
    EXPECT_EQ(m_pServer->GetClientCount(), 0u);
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark refused client 127.0.0.1"), std::string::npos);

    auto allowed = Connect("127.0.0.2");
    EXPECT_EQ(Exchange(*m_pServer, *allowed, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});

    m_pServer->SetAllowedClients(L"nonsense");  // a typo must not open the door
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark ignores client address nonsense"), std::string::npos);
    Client stranger(m_nPort, "127.0.0.2");
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !stranger.Drain(); }));
}

TEST_F(TcpMarkTest, MarkDataGoesToEveryTcpClientWithoutFraming)
{
    m_pServer->SetMarkedSendText(1);
    m_pServer->SetFixedLenEnable(1);  // no padding on the notice
    StartListening();
    auto a = Connect();
    auto b = Connect();
    EXPECT_EQ(m_pServer->SendMarkData({"A1", "B2"}), 1);
    for (Client* c : {a.get(), b.get()}) {
        PollUntil(*m_pServer, [&] {
            c->Drain();
            return c->m_received.size() >= 13;
        });
        EXPECT_EQ(c->m_received, "MarkData:A1B2");
    }
    m_pServer->SetMarkedSendText(0);
    EXPECT_EQ(m_pServer->SendMarkData({"A1"}), 1);
    m_pServer->Poll();
    a->Drain();
    EXPECT_EQ(a->m_received, "MarkData:A1B2");
}

TEST_F(TcpMarkTest, ReadableSocketWakesThePollStep)
{
    StartListening();
    auto client = Connect();
    m_host.Pump(*m_pServer);
    const int before = m_host.m_nWakes;
    client->Send(R"({"F":"L"}#)");
    std::string reply;
    // Only the posted wake-ups drive the server here, no timer.
    const auto deadline = std::chrono::steady_clock::now() + kEventually;
    while (!client->TakeReply(reply) && std::chrono::steady_clock::now() < deadline) {
        m_host.Pump(*m_pServer);
        client->Drain();
        usleep(1000);
    }
    EXPECT_EQ(reply, kLoggedIn);
    EXPECT_GT(m_host.m_nWakes, before);
}

// An idle server sets no timer: the sockets wake it. It sets one only to
// wait for a time (a client's idle time-out, the summaries of its log
// lines), and ticks when nothing watches its sockets.
TEST_F(TcpMarkTest, ThePollTimerRunsOnlyWhileTheServerWaitsForATime)
{
    StartListening();
    EXPECT_EQ(m_host.m_nPollTimerMs, -1);
    m_pServer->SetIdleTimeout(30);
    auto client = Connect();
    kvt::SetClockOffsetForTests(2000);  // past the summaries of its accept lines
    m_pServer->Poll();
    // 28 s less the real time since the connect, which a loaded machine
    // stretches: longer than the summaries' second and the shortest tick
    // unless the step took most of the time-out.
    EXPECT_GT(m_host.m_nPollTimerMs, 1000);
    EXPECT_LE(m_host.m_nPollTimerMs, 28001) << "until the client's idle time-out";
    m_pServer->SetIdleTimeout(0);
    m_pServer->Poll();
    EXPECT_EQ(m_host.m_nPollTimerMs, -1);
    kvt::SetClockOffsetForTests(0);

    // A frame that takes no posts: the waker gives up and the timer ticks.
    m_host.m_bTakesPosts = false;
    client->Send(R"({"F":"L"}#)");
    // No step meanwhile: one would read the frame before the waker sees it.
    for (int i = 0; i < 5000 && m_host.m_nRefusedPosts == 0; ++i)
        usleep(1000);
    ASSERT_GT(m_host.m_nRefusedPosts, 0);
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return m_host.m_nPollTimerMs == 10; }));
    m_pServer->StopTcp();
    EXPECT_EQ(m_host.m_nPollTimerMs, -1);
}

class TcpMarkSettingsTest : public coretest::ProgramFolderTest {};

TEST_F(TcpMarkSettingsTest, SettingsHaveTheirDefaultsAndReachTheFile)
{
    TestHost host;  // outlives the server, as the frame does
    CTcpMark fresh;
    fresh.Init(&host);
    EXPECT_EQ(fresh.GetPort(), 7890);
    EXPECT_EQ(fresh.GetTcpMark(), 0);
    EXPECT_EQ(fresh.GetBaudRate(), 0);
    EXPECT_EQ(CTcpMark::BaudRateOfIndex(fresh.GetBaudRate()), 110);
    EXPECT_EQ(fresh.GetDataBits(), 0);
    EXPECT_EQ(fresh.GetStopBits(), 0);
    EXPECT_EQ(fresh.GetParity(), 0);
    EXPECT_EQ(fresh.GetFixedLenEnable(), 0);
    EXPECT_EQ(fresh.GetFixedLen(), 128);
    EXPECT_EQ(fresh.GetListenAddress(), CString(L"0.0.0.0"));
    EXPECT_EQ(fresh.GetAllowedClients(), CString(L""));
    EXPECT_FALSE(fresh.IsListening());

    fresh.SetComParams(1, 10, 1, 2, 3, 1);
    fresh.SetFixedLenEnable(1);
    fresh.SetFixedLen(256);
    fresh.SetStartMark(1);
    fresh.SetAllowedClients(L"127.0.0.1");
    fresh.SaveSettings();
    CIniFile reread(L"config/DlgPar.cfg");
    struct {
        const wchar_t* key;
        int value;
    } keys[] = {{L"COM_PORT", 1},  {L"BAUDRATE", 10},  {L"DATABITS", 1},   {L"STOPBITS", 2},  {L"PARITY", 3},
                {L"BCOM_MARK", 1}, {L"ISFIXEDLEN", 1}, {L"FIXEDLEN", 256}, {L"BSTARTMARK", 1}};
    for (const auto& k : keys)
        EXPECT_EQ(reread.GetInt(L"TCPCONFIG", k.key, -1), k.value) << kvt::WideToUtf8Str(k.key);
    EXPECT_EQ(reread.GetString(L"TCPCONFIG", L"ALLOWEDCLIENTS", L""), CString(L"127.0.0.1"));

    // A hand-edited length beyond the dialog's range must not make every reply huge.
    fresh.SetFixedLen(2000000000);
    fresh.SaveSettings();
    CTcpMark again;
    again.Init(&host);
    EXPECT_EQ(again.GetFixedLen(), CTcpMark::MAX_FIXED_LEN);
}

TEST_F(TcpMarkTest, InitStartsWhenAskedTo)
{
    m_pServer->SetStartMark(1);
    m_pServer->SaveSettings();
    TestHost host;  // outlives the server, as the frame does
    CTcpMark second;
    second.Init(nullptr);  // no frame: nothing happens
    EXPECT_FALSE(second.IsListening());
    second.Init(&host);
    EXPECT_TRUE(second.IsListening());
    EXPECT_EQ(second.GetPort(), m_nPort);
    Client client(m_nPort);
    EXPECT_EQ(Exchange(second, client, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
}

// Peers that do not read ---------------------------------------------------

namespace {

// A client whose receive window is tiny, so that replies back up at once.
std::unique_ptr<Client> SlowReader(int port)
{
    return std::make_unique<Client>(port, nullptr, 2048);
}

std::string Requests(const std::vector<std::string>& names)
{
    std::string all;
    for (const std::string& name : names)
        all += R"({"F":")" + name + "\"}#";
    return all;
}

}  // namespace

TEST_F(TcpMarkTest, RepliesToASlowReaderAreQueuedInOrderWithoutBlockingTheStep)
{
    m_pServer->SetFixedLenEnable(1);
    m_pServer->SetFixedLen(4096);  // 200 replies: far more than the socket buffers hold
    StartListening();
    auto slow = SlowReader(m_nPort);
    PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 1; });
    auto honest = Connect();
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back(i % 3 == 0 ? "GADS" : i % 3 == 1 ? "L" : "ODC");
    slow->Send(Requests(names));
    slow->ShutdownWrite();  // its last request: the replies must still come, all of them
    // Every step returns at once although the slow client reads nothing.
    // A step that waited for the slow client would wait for ever: seconds
    // tell it from a loaded machine's slow step.
    for (int i = 0; i < 50; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        m_pServer->Poll();
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10)) << "the step waited for the reader";
        usleep(1000);
    }
    auto replies = Exchange(*m_pServer, *honest, R"({"F":"L"}#)");
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0], kLoggedIn);

    // Read now: everything came, whole and in the order asked.
    const size_t total = names.size() * 4096;
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !slow->Drain(); })) << "closed once the replies are out";
    ASSERT_EQ(slow->m_received.size(), total);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string padded = slow->m_received.substr(i * 4096, 4096);
        const std::string reply = padded.substr(0, padded.find('#') + 1);
        EXPECT_EQ(reply.rfind(R"({"F":")" + names[i] + "\"", 0), 0u) << i << ": " << reply;
        EXPECT_EQ(padded.find_first_not_of('0', reply.size()), std::string::npos) << i;
    }
    EXPECT_EQ(m_pServer->GetClientCount(), 1u);
}

TEST_F(TcpMarkTest, AClientWhoseQueuePassesTheLimitIsDroppedAndLogged)
{
    m_pServer->SetFixedLenEnable(1);
    m_pServer->SetFixedLen(CTcpMark::MAX_FIXED_LEN);
    StartListening();
    auto deaf = SlowReader(m_nPort);
    PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 1; });
    auto honest = Connect();
    // Loopback socket buffers grow to a few MiB before the queue fills.
    const size_t needed = (tagUserInfo::MAX_QUEUED_BYTES + 12 * 1024 * 1024) / CTcpMark::MAX_FIXED_LEN;
    deaf->Send(Requests(std::vector<std::string>(needed, "L")));
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 1; }));
    EXPECT_EQ(Exchange(*m_pServer, *honest, R"({"F":"L"}#)").size(), 1u);
    EXPECT_NE(coretest::ReadWholeRunLog().find("dropped: it does not read its replies"), std::string::npos);
}

// Idle connections holding every place must not lock an honest host out:
// a new connection closes the client idle longest, and that is logged.
TEST_F(TcpMarkTest, AFullTableClosesTheClientIdleLongestForANewOne)
{
    m_pServer->SetMaxClients(3);
    StartListening();
    auto a = Connect();
    auto b = Connect();
    auto c = Connect();
    kvt::SetClockOffsetForTests(1000);
    EXPECT_EQ(Exchange(*m_pServer, *a, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    kvt::SetClockOffsetForTests(2000);
    EXPECT_EQ(Exchange(*m_pServer, *b, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    kvt::SetClockOffsetForTests(3000);
    // c has been idle longest.
    auto d = Connect();
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !c->Drain(); }));
    EXPECT_EQ(m_pServer->GetClientCount(), 3u);
    EXPECT_EQ(Exchange(*m_pServer, *d, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    // Then a (active at 1000) before b (2000) and d (3000).
    kvt::SetClockOffsetForTests(4000);
    auto e = Connect();
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !a->Drain(); }));
    for (Client* alive : {b.get(), d.get(), e.get()})
        EXPECT_EQ(Exchange(*m_pServer, *alive, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    const std::string log = coretest::ReadWholeRunLog();
    EXPECT_NE(log.find("CTcpMark has 3 clients, its limit: the client idle longest"), std::string::npos) << log;
    EXPECT_NE(log.find("dropped: the client limit was reached and it was idle longest"), std::string::npos);

    // Many at once: each newcomer takes the place of the oldest.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 5; ++i)
        clients.push_back(std::make_unique<Client>(m_nPort));
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !b->Drain() && !d->Drain() && !e->Drain(); }));
    EXPECT_EQ(m_pServer->GetClientCount(), 3u);
    EXPECT_EQ(Exchange(*m_pServer, *clients.back(), R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    kvt::SetClockOffsetForTests(0);

    m_pServer->SetMaxClients(0);
    EXPECT_EQ(m_pServer->GetMaxClients(), CTcpMark::DEFAULT_MAX_CLIENTS);
}

// A client that sends thousands of requests in one write gets a bounded
// number handled per step: another client's request is answered in the
// first step, and the flood's are all answered in the steps that follow, though it sends nothing more (it even closed
// its sending side). So also when serving the others used up a step's time
// before the flood's turn came (a slow or busy machine): one backlog is
// always served.
TEST_F(TcpMarkTest, AFloodIsServedInTurnWithoutHoldingUpAnotherClient)
{
    StartListening();
    for (const auto budget : {CTcpMark::BACKLOG_BUDGET, std::chrono::microseconds(0)}) {
        m_pServer->SetBacklogBudget(budget);
        auto flood = Connect();
        auto honest = Connect();
        const int kFrames = 2000;
        std::string burst;
        for (int i = 0; i < kFrames; ++i)
            burst += R"({"F":"L","I":)" + std::to_string(i) + "}#";
        ASSERT_LE(burst.size(), size_t(tagUserInfo::BUFFER_SIZE));
        flood->Send(burst);
        flood->ShutdownWrite();
        honest->Send(R"({"F":"L"}#)");
        usleep(20000);  // both on the server's side of the sockets

        m_pServer->Poll();
        honest->Drain();
        std::string reply;
        EXPECT_TRUE(honest->TakeReply(reply));
        EXPECT_EQ(reply, kLoggedIn);
        flood->Drain();
        const auto answered = [&] { return std::count(flood->m_received.begin(), flood->m_received.end(), '#'); };
        EXPECT_LE(answered(), CTcpMark::MAX_FRAMES_PER_STEP) << "one step, a bounded share";

        // The rest come by the steps the server posts itself, without the timer.
        const auto deadline = std::chrono::steady_clock::now() + kEventually;
        while (flood->Drain() && std::chrono::steady_clock::now() < deadline)
            if (m_host.Pump(*m_pServer) == 0)
                usleep(1000);
        EXPECT_TRUE(flood->m_bClosed) << "closed once every reply is out, budget " << budget.count() << " us";
        EXPECT_EQ(answered(), kFrames) << "budget " << budget.count() << " us";
        EXPECT_TRUE(PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 1; }));
        honest->Close();
        EXPECT_TRUE(PollUntil(*m_pServer, [&] { return m_pServer->GetClientCount() == 0; }));
    }
}

// One client's repeated lines are counted, one summary per second, not
// written each; other lines still are.
TEST_F(TcpMarkTest, RepeatedLinesOfAClientAreCountedNotWrittenEach)
{
    StartListening();
    auto client = Connect();
    const size_t before = coretest::ReadWholeRunLog().size();  // earlier tests' lines are not this one's
    // The burst takes no time on the ticks the second is counted by: on a
    // loaded machine it may take longer than a second of the clock.
    struct FrozenTicks {
        FrozenTicks() { kvt::FreezeTicksForTests(true); }
        ~FrozenTicks() { kvt::FreezeTicksForTests(false); }
    } frozen;
    const std::string request = R"({"F":"L","tag":"repeat-test"})";
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += request + "#";
    EXPECT_EQ(Exchange(*m_pServer, *client, burst, 500).size(), 500u);
    EXPECT_EQ(Exchange(*m_pServer, *client, R"({"F":"GADS","tag":"repeat-test"}#)").size(), 1u);
    std::string log = coretest::ReadWholeRunLog().substr(before);
    const auto count = [&](const std::string& what) {
        size_t n = 0;
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count(R"(]收到TCP指令: {"F":"L","tag":"repeat-test"})"), 1u);
    EXPECT_EQ(count(R"(]收到TCP指令: {"F":"GADS","tag":"repeat-test"})"), 1u);
    EXPECT_EQ(count("more like this"), 0u) << "the second is not over";

    kvt::SetClockOffsetForTests(1500);
    m_pServer->Poll();
    kvt::SetClockOffsetForTests(0);
    log = coretest::ReadWholeRunLog().substr(before);
    // The span is the clock shift.
    const std::regex summary(R"(: 499 more like this in 1500 ms: )");
    EXPECT_EQ(std::distance(std::sregex_iterator(log.begin(), log.end(), summary), std::sregex_iterator()), 2)
        << "the requests and the replies";
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(\]CTcpMark client 127\.0\.0\.1:\d+: 499 more like this in 1500 )"
                                                  R"(ms: 收到TCP指令: \{"F":"L","tag":"repeat-test"\}\r\n)")))
        << log;
    EXPECT_NE(log.find(R"( ms: 回复TCP指令: {"F":"L","MSG":"Logged in","S":1})"), std::string::npos);
}

TEST_F(TcpMarkTest, EveryWaitingConnectionIsAcceptedInOneStep)
{
    StartListening();
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<Client>(m_nPort));
    usleep(20000);
    m_pServer->Poll();
    EXPECT_EQ(m_pServer->GetClientCount(), 20u);
}

TEST_F(TcpMarkTest, TheStepThatAcceptsAClientAnswersTheRequestItSentOnConnecting)
{
    // A host at the program's start: its request waits in the socket before
    // the first step; left to a later step it would wait for the window's paint.
    StartListening();
    Client client(m_nPort);
    client.Send(R"({"F":"L"}#)");
    usleep(20000);
    m_pServer->Poll();
    const auto deadline = std::chrono::steady_clock::now() + kEventually;
    while (client.m_received.size() < kLoggedIn.size() && std::chrono::steady_clock::now() < deadline) {
        client.Drain();
        usleep(1000);
    }
    EXPECT_EQ(client.m_received, kLoggedIn);
}

TEST_F(TcpMarkTest, IdleClientsAreClosedAfterTheTimeOut)
{
    m_pServer->SetIdleTimeout(5);
    StartListening();
    auto idle = Connect();
    auto busy = Connect();
    kvt::SetClockOffsetForTests(4000);
    EXPECT_EQ(Exchange(*m_pServer, *busy, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    kvt::SetClockOffsetForTests(6000);
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !idle->Drain(); }));
    EXPECT_EQ(m_pServer->GetClientCount(), 1u);
    EXPECT_EQ(Exchange(*m_pServer, *busy, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    kvt::SetClockOffsetForTests(0);
    EXPECT_NE(coretest::ReadWholeRunLog().find("dropped: idle time-out"), std::string::npos);
}

TEST_F(TcpMarkTest, FullDescriptorTableNeitherSpinsNorStrandsClients)
{
    StartListening();
    auto served = Connect();
    m_host.Pump(*m_pServer);
    std::vector<std::unique_ptr<Client>> waiting;
    for (int i = 0; i < 3; ++i)
        waiting.push_back(std::make_unique<Client>(m_nPort));
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int lowestFree = dup(0);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(lowestFree);  // no descriptor is left
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);

    // Driven by its wake-ups alone for 300 ms: a spinning server would post thousands.
    const int before = m_host.m_nWakes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        m_host.Pump(*m_pServer);
        usleep(1000);
    }
    const int wakes = m_host.m_nWakes - before;
    // The waiting clients were taken through the spare descriptor and closed, not left hanging.
    bool allClosed = true;
    for (auto& c : waiting)
        allClosed = !c->Drain() && allClosed;
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_LT(wakes, 30);
    EXPECT_TRUE(allClosed);
    EXPECT_EQ(Exchange(*m_pServer, *served, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    auto fresh = Connect();
    EXPECT_EQ(Exchange(*m_pServer, *fresh, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    EXPECT_NE(coretest::ReadWholeRunLog().find("CTcpMark cannot accept a client"), std::string::npos);
}

TEST_F(TcpMarkTest, FramesReachTheRunLogCutAndEscaped)
{
    StartListening();
    auto client = Connect();
    const std::string forged = "[2026-01-01 00:00:00.000]forged";
    Exchange(*m_pServer, *client, "{\"F\":\"L\",\"x\":\"a\r\n" + forged + "\"}#");
    const std::string big = R"({"F":"L","x":")" + std::string(5000, 'b') + "\"}";
    Exchange(*m_pServer, *client, big + "#");
    const std::string log = coretest::ReadWholeRunLog();
    EXPECT_EQ(log.find("\r\n" + forged), std::string::npos);
    EXPECT_NE(log.find("a\\r\\n" + forged), std::string::npos);
    EXPECT_NE(log.find("...(" + std::to_string(big.size()) + " bytes)"), std::string::npos);
    EXPECT_EQ(log.find(std::string(kMaxLoggedFrameBytes, 'b')), std::string::npos);
}

TEST_F(TcpMarkTest, ShutdownJoinsTheThreadsAndForgetsTheFrame)
{
    StartListening();
    auto client = Connect();
    m_pServer->Shutdown();
    m_host.DropPosted();
    EXPECT_FALSE(m_pServer->IsListening());
    EXPECT_FALSE(client->Drain());
    usleep(50000);
    EXPECT_EQ(m_host.Pump(*m_pServer), 0) << "nothing posts to a frame that is gone";
}

// A drawing the server reads for a host ("ODC") is read on a worker: every
// other client is answered meanwhile, and the host's later requests, sent
// with it, wait for its reply, in order, however long the read takes: its
// connection outlives the idle time-out and its half-close.
TEST_F(TcpMarkTest, AFileBeingReadHoldsOnlyTheRequestsOfItsHost)
{
    GatedReader gate;
    m_pServer->SetIdleTimeout(5);
    StartListening();
    const std::string path = At("big.kvtgate");
    coretest::WriteBytes(path, "0,0\n10,0\n10,10\n");
    const std::string odc = R"({"F":"ODC","DP":")" + path + "\"}#";
    auto host = Connect();
    auto other = Connect();
    host->Send(odc + R"({"F":"L"}#{"F":"NOPE"}#)");
    host->ShutdownWrite();
    ASSERT_TRUE(PollUntil(*m_pServer, [&] { return gate.Waiting() == 1; }));
    EXPECT_NE(gate.LastThread(), std::this_thread::get_id()) << "read off the server's thread";
    kvt::SetClockOffsetForTests(6000);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Exchange(*m_pServer, *other, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    EXPECT_TRUE(host->Drain());
    EXPECT_EQ(host->m_received, "") << "nothing of the host is answered before its file is read";
    EXPECT_EQ(m_pServer->GetRequestsAside(), 1u);

    gate.Open();
    std::vector<std::string> replies;
    EXPECT_TRUE(PollUntil(*m_pServer, [&] {
        host->Drain();
        std::string r;
        while (host->TakeReply(r))
            replies.push_back(r);
        return replies.size() >= 3;
    }));
    kvt::SetClockOffsetForTests(0);
    // Without a frame the drawing opens nowhere: the reply says so.
    EXPECT_EQ(replies, (std::vector<std::string>{R"({"F":"ODC","DC":"","MSG":"","S":0}#)", kLoggedIn, kNoF}));
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !host->Drain(); })) << "then the half-closed host goes";
    EXPECT_EQ(m_pServer->GetRequestsAside(), 0u);
    EXPECT_EQ(gate.Reads(), 1);
}

// Each host's files are read beside the other hosts' (a worker of its own):
// a small file is read and answered while two other hosts' reads take as
// long as they take, and every host's replies keep the order of its requests.
TEST_F(TcpMarkTest, AHostsSmallFileIsReadBesideOtherHostsBigOnes)
{
    GatedReader gate;
    StartListening();
    for (const char* name : {"a.kvtgate", "b.kvtgate"})
        coretest::WriteBytes(At(name), "0,0\n10,0\n10,10\n");
    coretest::WriteBytes(At("small.plt"), "IN;PU0,0;PD400,0;");
    const auto odc = [&](const char* name) { return R"({"F":"ODC","DP":")" + At(name) + "\"}#"; };
    auto a = Connect();
    auto b = Connect();
    auto small = Connect();
    a->Send(odc("a.kvtgate") + R"({"F":"L"}#)");
    b->Send(odc("b.kvtgate") + R"({"F":"NOPE"}#)");
    ASSERT_TRUE(PollUntil(*m_pServer, [&] { return gate.Waiting() == 2; }));
    // Without a frame a drawing opens nowhere: the reply says so.
    const std::string unopened = R"({"F":"ODC","DC":"","MSG":"","S":0}#)";
    EXPECT_EQ(Exchange(*m_pServer, *small, odc("small.plt") + R"({"F":"L"}#)", 2),
              (std::vector<std::string>{unopened, kLoggedIn}))
        << "read and answered while the other hosts' reads wait";
    EXPECT_EQ(gate.Waiting(), 2);
    EXPECT_EQ(m_pServer->GetRequestsAside(), 2u);
    EXPECT_TRUE(a->Drain());
    EXPECT_TRUE(b->Drain());
    EXPECT_EQ(a->m_received + b->m_received, "");

    gate.Open();
    std::vector<std::string> fromA, fromB;
    EXPECT_TRUE(PollUntil(*m_pServer, [&] {
        for (auto [client, replies] : {std::pair{a.get(), &fromA}, std::pair{b.get(), &fromB}}) {
            client->Drain();
            std::string r;
            while (client->TakeReply(r))
                replies->push_back(r);
        }
        return fromA.size() >= 2 && fromB.size() >= 2;
    }));
    EXPECT_EQ(fromA, (std::vector<std::string>{unopened, kLoggedIn}));
    EXPECT_EQ(fromB, (std::vector<std::string>{unopened, kNoF}));
    EXPECT_EQ(m_pServer->GetRequestsAside(), 0u);
}

// The server going while a host's file is read ends the read early: the
// shutdown does not wait for the file, and nothing of it is answered.
TEST_F(TcpMarkTest, ShutdownEndsAFileBeingRead)
{
    GatedReader gate;
    StartListening();
    std::string path;
    auto host = HostReading(gate, "big.kvtgate", path, R"({"F":"L"}#)");
    const auto t0 = std::chrono::steady_clock::now();
    m_pServer->Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));
    EXPECT_EQ(gate.Waiting(), 0);
    EXPECT_EQ(m_pServer->GetRequestsAside(), 0u);
    m_host.DropPosted();
    EXPECT_FALSE(host->Drain());
    EXPECT_EQ(host->m_received, "");
}

// A host that leaves while its file is read is dropped at once: its read
// stops unfinished, its request is never answered or run, and the run log
// says so. Another host is served all along.
TEST_F(TcpMarkTest, AHostLeavingWhileItsFileIsReadDropsTheRead)
{
    GatedReader gate;
    StartListening();
    auto other = Connect();
    std::string path;
    auto host = HostReading(gate, "left.kvtgate", path, R"({"F":"L"}#)");
    host->Close();
    EXPECT_TRUE(PollUntil(
        *m_pServer,
        [&] { return m_pServer->GetClientCount() == 1 && m_pServer->GetRequestsAside() == 0 && gate.Waiting() == 0; },
        kEventually));
    EXPECT_EQ(gate.Reads(), 1);
    EXPECT_EQ(Exchange(*m_pServer, *other, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    const std::string log = coretest::ReadWholeRunLog();
    EXPECT_NE(log.find("CTcpMark dropped \"ODC\" of " + path + " for client 127.0.0.1:"), std::string::npos) << log;
}

// At the client limit a host waiting for its reply is never closed for a
// newcomer, be its request read aside or not yet read at all: with every
// place so taken the newcomer is refused at once, and that is logged. A host
// whose reply went out waits for nothing and gives its place again.
TEST_F(TcpMarkTest, AFullTableOfHostsWaitingForTheirRepliesRefusesANewcomer)
{
    GatedReader gate;
    m_pServer->SetMaxClients(2);
    StartListening();
    std::string path;
    auto reading = HostReading(gate, "slow.kvtgate", path);
    kvt::SetClockOffsetForTests(1000);
    auto idle = Connect();
    // The reading host has been idle longer, but it waits: the idle one goes.
    kvt::SetClockOffsetForTests(2000);
    auto asking = std::make_unique<Client>(m_nPort);
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !idle->Drain(); }));
    // A request sent and not yet read waits for its reply too.
    asking->Send(R"({"F":"L"}#)");
    Client newcomer(m_nPort);
    std::vector<std::string> replies;
    EXPECT_TRUE(PollUntil(*m_pServer, [&] {
        asking->Drain();
        std::string r;
        while (asking->TakeReply(r))
            replies.push_back(r);
        return !newcomer.Drain() && !replies.empty();
    }));
    EXPECT_EQ(newcomer.m_received, "");
    EXPECT_EQ(replies, std::vector<std::string>{kLoggedIn});
    EXPECT_EQ(m_pServer->GetClientCount(), 2u);
    const std::string log = coretest::ReadWholeRunLog();
    EXPECT_NE(log.find("CTcpMark has 2 clients, its limit, each waiting for its reply: the new client 127.0.0.1:"),
              std::string::npos)
        << log;
    // Answered, the asking host waits for nothing: the next newcomer takes its place.
    kvt::SetClockOffsetForTests(3000);
    Client next(m_nPort);
    EXPECT_TRUE(PollUntil(*m_pServer, [&] { return !asking->Drain(); }));
    EXPECT_EQ(Exchange(*m_pServer, next, R"({"F":"L"}#)"), std::vector<std::string>{kLoggedIn});
    gate.Open();
    EXPECT_EQ(Exchange(*m_pServer, *reading, ""), std::vector<std::string>{R"({"F":"ODC","DC":"","MSG":"","S":0}#)"});
    kvt::SetClockOffsetForTests(0);
}

// With a frame that runs the event loop, the loop serves the sockets itself:
// no waker and no posted step, replies in order per client, a client that
// goes is dropped, and a flood's backlog still leaves room for the others.
TEST_F(TcpMarkTest, TheFramesEventLoopServesTheSocketsItself)
{
    kvt::EnsureApplication();
    m_host.m_bRunsEventLoop = true;
    StartListening();
    auto loopUntil = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + kEventually;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            usleep(500);
        }
        return done();
    };
    // A request served on its own notice sets the timer when its client now
    // comes due first (here its idle time-out), though no step ran.
    {
        auto quiet = Connect();
        kvt::SetClockOffsetForTests(5000);  // past the summaries of every line so far
        m_pServer->Poll();
        EXPECT_EQ(m_host.m_nPollTimerMs, -1);
        m_pServer->SetIdleTimeout(10);  // longer than the clock moved on
        quiet->Send(R"({"F":"L"}#)");
        std::string reply;
        EXPECT_TRUE(loopUntil([&] {
            quiet->Drain();
            if (reply.empty())
                quiet->TakeReply(reply);
            return !reply.empty();
        }));
        EXPECT_EQ(reply, kLoggedIn);
        EXPECT_GE(m_host.m_nPollTimerMs, 10);
        EXPECT_LE(m_host.m_nPollTimerMs, 10001);
        m_pServer->SetIdleTimeout(0);
        kvt::SetClockOffsetForTests(0);
    }
    std::vector<std::unique_ptr<Client>> clients;
    // A few clients are watched one by one, many through one epoll set.
    for (const size_t count : {size_t(3), size_t(CSocketWatch::SET_ABOVE + 2)}) {
        for (auto& client : clients)
            client->Close();
        EXPECT_TRUE(loopUntil([&] { return m_pServer->GetClientCount() == 0; }));
        clients.clear();
        for (size_t i = 0; i < count; ++i)
            clients.push_back(Connect());
        auto leaving = Connect();
        m_host.DropPosted();
        leaving->Close();
        for (auto& client : clients)
            client->Send(R"({"F":"L"}#{"X":1}#{"F":"L"}#)");
        std::vector<std::vector<std::string>> replies(clients.size());
        const bool bAllReplied = loopUntil([&] {
            bool all = m_pServer->GetClientCount() == clients.size();
            for (size_t i = 0; i < clients.size(); ++i) {
                clients[i]->Drain();
                std::string reply;
                while (clients[i]->TakeReply(reply))
                    replies[i].push_back(reply);
                all = all && replies[i].size() >= 3;
            }
            return all;
        });
        EXPECT_TRUE(bAllReplied) << count << " clients";
        for (const auto& r : replies)
            EXPECT_EQ(r, (std::vector<std::string>{kLoggedIn, kNoF, kLoggedIn})) << count << " clients";
        EXPECT_EQ(m_host.Pump(*m_pServer), 0) << "nothing went through a posted step";
    }

    auto flood = Connect();
    std::string burst;
    for (int i = 0; i < 500; ++i)
        burst += R"({"F":"L"}#)";
    flood->Send(burst);
    usleep(20000);
    clients[0]->Send(R"({"F":"L"}#)");
    std::string reply;
    EXPECT_TRUE(loopUntil([&] {
        m_host.Pump(*m_pServer);  // the backlog's own steps
        flood->Drain();
        clients[0]->Drain();
        if (reply.empty())
            clients[0]->TakeReply(reply);
        return !reply.empty() && std::count(flood->m_received.begin(), flood->m_received.end(), '#') == 500;
    }));
    EXPECT_EQ(reply, kLoggedIn);
}

TEST(FrameLogTextTest, PlainFramesAndEscapedOnesAreShownAlike)
{
    kvt::SetAnsiCodePage("UTF-8");
    const std::string longPlain(300, 'a');
    const std::string cutBeforeNewline = std::string(kMaxLoggedFrameBytes, 'a') + "\n";
    const struct {
        std::string frame;
        std::wstring shown;
    } cases[] = {
        {R"({"F":"L"})", LR"({"F":"L"})"},
        {"a\\b~c", L"a\\b~c"},
        {"a\r\n\tb\x01\x7f", L"a\\r\\n\\tb\\x01\\x7F"},
        {"\xe4\xb8\xad", L"\x4e2d"},
        {longPlain, std::wstring(kMaxLoggedFrameBytes, L'a') + L"...(300 bytes)"},
        {cutBeforeNewline, std::wstring(kMaxLoggedFrameBytes, L'a') + L"...(257 bytes)"},
        {"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameLogText(c.frame.data(), c.frame.size()), c.shown) << c.frame;
    kvt::SetAnsiCodePage("");
}
