/*
 * Runs the remote command table without a network: each request is parsed, handed to
 * CRemoteCommands::Run by name, and whatever the handler sent is read back from a socket pair. One
 * test adds a row of its own and checks that it works beside the standard ones; the other pins the
 * full list of command names.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

#include "Json.h"
#include "MarkWorkers.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMark.h"
#include "UserInfo.h"

namespace {

// What the client reads after one request (the reply frames, as sent).
class CommandClient {
public:
    CommandClient()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, m_pair), 0);
        m_user = std::make_shared<tagUserInfo>(&m_server, m_pair[0], 1);
    }
    ~CommandClient() { ::close(m_pair[1]); }

    std::string Ask(CRemoteCommands& commands, const std::string& request, bool& known)
    {
        auto root = CJson::ParseObject(request.data(), request.size());
        const char* name = "";
        root->GetString("F", name);
        known = commands.Run(name, m_user.get(), root);
        std::string got(4096, '\0');
        // Does not wait, so a reply counts only if it was sent before Run returned; with nothing
        // to read recv gives -1 and the result is an empty string.
        const ssize_t n = recv(m_pair[1], got.data(), got.size(), MSG_DONTWAIT);
        got.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return got;
    }

    // Declared before m_user, which is built with this server's address, so the server is
    // destroyed after it.
    CTcpMark m_server;
    CMarkWorkers m_workers;
    CAsideQueue m_aside;

private:
    int m_pair[2] = {-1, -1};
    std::shared_ptr<tagUserInfo> m_user;
};

}  // namespace

TEST(RemoteCommandsTest, ANewCommandIsOneRowAndItsHandler)
{
    // Nothing but the row and the function: the dispatch, the replies'
    // framing and the other commands stay as they are.
    std::vector<CRemoteCommands::tagCommand> table = CRemoteCommands::Table();
    // The row goes into a local copy of the table, so only the commands built from that copy know
    // "ECHO"; the standard set below still refuses it.
    table.push_back({"ECHO", [](CRemoteCommands&, tagUserInfo* user, CRemoteCommands::JsonRoot& root) {
                         std::string text;
                         kvt::remote::ReadText(root, "T", text);
                         kvt::remote::JsonPtr reply = kvt::remote::NewReply("ECHO");
                         kvt::remote::SendMsgReply(user, reply.get(), text.c_str(), 1);
                     }});
    CommandClient client;
    CRemoteCommands commands(client.m_aside, client.m_workers, table);
    bool known = false;
    EXPECT_EQ(client.Ask(commands, R"({"F":"ECHO","T":"abc"})", known), R"({"F":"ECHO","MSG":"abc","S":1}#)");
    EXPECT_TRUE(known);
    EXPECT_EQ(client.Ask(commands, R"({"F":"L"})", known), R"({"F":"L","MSG":"Logged in","S":1}#)");
    EXPECT_TRUE(known);
    EXPECT_EQ(client.Ask(commands, R"({"F":"NOPE"})", known), "");
    EXPECT_FALSE(known) << "the transport answers unknown names";

    CRemoteCommands standard(client.m_aside, client.m_workers);
    EXPECT_EQ(client.Ask(standard, R"({"F":"ECHO"})", known), "");
    EXPECT_FALSE(known);
}

TEST(RemoteCommandsTest, TheTableNamesEachCommandOnce)
{
    std::set<std::string> names;
    for (const CRemoteCommands::tagCommand& row : CRemoteCommands::Table()) {
        // The second member is false when the name is already in the set, which is how a repeated
        // row shows.
        EXPECT_TRUE(names.insert(row.pName).second) << row.pName;
        EXPECT_TRUE(static_cast<bool>(row.handler)) << row.pName;
    }
    // Compared as whole sets: a command added to or removed from the table fails here until this
    // list is changed too.
    const std::set<std::string> expected = {"L",      "GADS", "GADC", "ODC",  "CDC", "SDC", "DAD",   "CDAD", "GDAD",
                                            "GPL",    "SDAP", "GDAP", "M",    "ST",  "MR",  "ME",    "MSS",  "GMS",
                                            "SOR",    "SORM", "GIS",  "GOS",  "SOS", "GTC", "GLMTC", "GAEN", "GP",
                                            "SETPOS", "SP",   "RP",   "SPIJ", "SPI", "SPIN"};
    EXPECT_EQ(names, expected);
}
