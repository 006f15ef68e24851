// The range finder's exchanges over real loopback connections: replies
// recognised by their prefix within the bytes read, the stop reply, and the
// automatic focus stream.
#include <gtest/gtest.h>

#include <future>

#include "RangeFinderClient.h"
#include "ScriptedRangeFinder.h"

namespace {

// Without the pauses around each exchange. The read keeps its full time: the
// scripted tool answers or closes the connection, either of which ends it at
// once, and a short read time would only take a reply that is slow to come
// (a loaded machine) for none.
CRangeFinderClient QuickClient(int port)
{
    CRangeFinderClient c(port);
    c.m_nPauseMs = 0;
    return c;
}

TEST(RangeFinderClientTest, RepliesAreReadByPrefixWithinTheBytesRead)
{
    ScriptedRangeFinder tool;
    CRangeFinderClient client = QuickClient(tool.Port());
    const std::string longReply = "Read/1.5" + std::string(300, '7');
    const struct {
        const char* command;
        std::string reply;
        const char* prefix;
        bool recognised;
        double value;
    } table[] = {
        {"Read", "Read/12.5", "Read/", true, 12.5},
        {"Up/0.5", "Up/0.5", "Up/", true, 0.5},
        {"Up/0.7", "Up:0.7", "Up/", false, 0},
        {"Down/2.0", "Down/2.0", "Down/", true, 2.0},
        {"Read/long", longReply, "Read/", true, 1.5777777777777777},  // its first 256 bytes
        // Replies that hold no distance are refused, not read as one.
        {"Read/nan", "Read/nan", "Read/", false, 0},
        {"Read/inf", "Read/inf", "Read/", false, 0},
        {"Read/big", "Read/-1e999", "Read/", false, 0},
        {"Read/none", "Read/", "Read/", false, 0},
        {"Read/text", "Read/abc", "Read/", false, 0},
        {"Up/nan", "Up/NaN", "Up/", false, 0},
    };
    for (const auto& t : table) {
        tool.On(t.command, {t.reply});
        std::string reply;
        ASSERT_TRUE(client.Exchange(t.command, reply)) << t.command;
        EXPECT_EQ(std::min<size_t>(t.reply.size(), 256), reply.size()) << t.command;
        double value = 0;
        EXPECT_EQ(t.recognised, CRangeFinderClient::ParseReply(reply, t.prefix, value)) << t.command;
        EXPECT_NEAR(t.value, value, 1e-9) << t.command;
    }

    const struct {
        std::vector<std::string> replies;
        CRangeFinderClient::StopResult result;
        double position;
    } stops[] = {
        {{"Stop/0.8"}, CRangeFinderClient::STOP_AT, 0.8},  // a position, not a refusal
        {{"Stop/0"}, CRangeFinderClient::STOP_REFUSED, 0}, {{"Stop/14.5"}, CRangeFinderClient::STOP_AT, 14.5},
        {{"Stopped"}, CRangeFinderClient::STOP_FAILED, 0}, {{}, CRangeFinderClient::STOP_FAILED, 0},
    };
    for (const auto& s : stops) {
        tool.On("Stop", s.replies);
        std::string reply;
        ASSERT_TRUE(client.Exchange("Stop", reply));
        double position = 0;
        EXPECT_EQ(s.result, CRangeFinderClient::ParseStop(reply, position)) << reply;
        EXPECT_DOUBLE_EQ(s.position, position) << reply;
    }

    std::string reply;
    CRangeFinderClient nobody = QuickClient(1);  // nothing listens there
    EXPECT_FALSE(nobody.Exchange("Read", reply));
}

TEST(RangeFinderClientTest, AutoFocusFollowsThePositionsUntilAutoOver)
{
    ScriptedRangeFinder tool;
    const struct {
        std::vector<std::string> replies;
        bool holdOpen;
        CRangeFinderClient::AutoResult result;
        std::vector<double> positions;
    } table[] = {
        {{"Auto/1", "Read/3.2", "Read/3.1", "AutoOver"}, false, CRangeFinderClient::AUTO_OVER, {3.2, 3.1}},
        {{"Auto/1", "Read/4.0Read/4.5AutoOver"}, false, CRangeFinderClient::AUTO_OVER, {4.0, 4.5}},
        // All in the acceptance's read, as a reader that comes late finds them.
        {{"Auto/1Read/5.5Read/5.0AutoOver"}, false, CRangeFinderClient::AUTO_OVER, {5.5, 5.0}},
        {{"Auto/1Read/6.5", "AutoOver"}, true, CRangeFinderClient::AUTO_OVER, {6.5}},
        {{"Auto/0"}, false, CRangeFinderClient::AUTO_REFUSED, {}},
        {{}, false, CRangeFinderClient::AUTO_NO_REPLY, {}},
        {{"Auto/1", "Read/2.0"}, false, CRangeFinderClient::AUTO_ENDED, {2.0}},  // the tool hung up
    };
    for (const auto& t : table) {
        tool.On("Auto/0", t.replies, t.holdOpen);
        CRangeFinderClient client = QuickClient(tool.Port());
        std::vector<double> positions;
        std::vector<std::string> replies;
        EXPECT_EQ(t.result, client.AutoFocus([&](double p) { positions.push_back(p); },
                                             [&](const std::string& r) { replies.push_back(r); }));
        EXPECT_EQ(t.positions, positions);
    }

    // A search the caller gives up ends within a read slice, the tool silent.
    // Given up once the search runs (its position came), however late that is.
    tool.On("Auto/0", {"Auto/1", "Read/6.0"}, true);
    CRangeFinderClient client = QuickClient(tool.Port());
    std::atomic<bool> go{true};
    client.m_keepGoing = [&] { return go.load(); };
    std::promise<void> searching;
    std::chrono::steady_clock::time_point givenUp;
    std::thread stopper([&] {
        searching.get_future().wait();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the wait for the next reply
        givenUp = std::chrono::steady_clock::now();
        go = false;
    });
    std::vector<double> positions;
    EXPECT_EQ(CRangeFinderClient::AUTO_ENDED, client.AutoFocus(
                                                  [&](double p) {
                                                      if (positions.empty())
                                                          searching.set_value();
                                                      positions.push_back(p);
                                                  },
                                                  [](const std::string&) {}));
    const auto ended = std::chrono::steady_clock::now();
    if (positions.empty())
        searching.set_value();
    stopper.join();
    EXPECT_EQ(std::vector<double>{6.0}, positions);
    EXPECT_LT(ended - givenUp, std::chrono::seconds(5)) << "not the read's 60 s";
}

}  // namespace
