// Replies written as text without a tree must carry exactly the bytes the
// tree of the same members prints.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "JsonPrint.h"
#include "Replies.h"
#include "UserInfo.h"

using namespace kvt::remote;

namespace {

// A client record on one end of a socket pair; Sent() reads the other end.
class ReplyPeer {
public:
    // Whatever the reply code sends to the record on m_fd[0] becomes readable on m_fd[1], so a
    // test compares the real wire bytes without a server or a port.
    ReplyPeer()
    {
        socketpair(AF_UNIX, SOCK_STREAM, 0, m_fd);
        m_pUser = std::make_shared<tagUserInfo>(nullptr, m_fd[0], 1);
    }
    // The record owns m_fd[0] and closes it when the last reference goes, so only the reading end
    // is closed here; closing both would close m_fd[0] twice.
    ~ReplyPeer()
    {
        m_pUser.reset();  // closes m_fd[0]
        close(m_fd[1]);
    }
    tagUserInfo* User() { return m_pUser.get(); }
    std::string Sent()
    {
        std::string bytes;
        char buf[4096];
        ssize_t n;
        // The record's end stays open, so a blocking read would hang after the last byte.
        // MSG_DONTWAIT makes recv return -1 once the socket is empty, which ends the loop; it also
        // means that only replies sent before the call are seen.
        while ((n = recv(m_fd[1], buf, sizeof buf, MSG_DONTWAIT)) > 0)
            bytes.append(buf, static_cast<size_t>(n));
        return bytes;
    }

private:
    int m_fd[2] = {-1, -1};
    std::shared_ptr<tagUserInfo> m_pUser;
};

// What the tree prints once "MSG" (cut as AddMsg cuts it) and "S" are added.
std::string TreeWithMsg(cJSON* tree, const char* pMsg, int nOk)
{
    // cJSON prints members in the order they were added, so "MSG" has to go in before "S" for the
    // bytes to match. The caller's tree is changed by this.
    AddMsg(tree, pMsg);
    cJSON_AddNumberToObject(tree, "S", nOk);
    return PrintJsonUnformatted(tree) + "#";
}

}  // namespace

TEST(ReplyTextTest, MsgAndStatusReadAsIfAddedToTheTree)
{
    // 500 bytes past the bound, so the case that uses it compares a message that has to be cut.
    const std::string longMsg(kMaxMsgBytes + 500, 'm');
    struct {
        const char* name;  // null: an object without members
        const char* msg;
        int ok;
        bool nested;
    } cases[] = {
        {nullptr, "", 0, false},
        {"L", "Logged in", 1, false},
        {"ODC", "q\"b\\ \n\r\t \x01 \xe4\xb8\xad", 0, true},
        {"X", longMsg.c_str(), 1, true},
        {"Y", nullptr, -3, false},
    };
    for (const auto& c : cases) {
        // Builds a fresh, equal tree on each call. The sent tree, the reference that TreeWithMsg
        // changes and the one for the final comparison must not share members.
        auto build = [&] {
            JsonPtr tree = c.name ? NewReply(c.name) : JsonPtr(cJSON_CreateObject());
            if (c.nested) {
                // Ends the tree with an array and an empty object, so the text for "MSG" has to be
                // joined on after a nested value and not just after a plain string.
                AddTextArray(tree.get(), "DS", {"a", "b\"c"});
                cJSON_AddItemToObject(tree.get(), "E", cJSON_CreateObject());
            }
            return tree;
        };
        ReplyPeer peer;
        JsonPtr sent = build();
        SendMsgReply(peer.User(), sent.get(), c.msg, c.ok);
        JsonPtr reference = build();
        EXPECT_EQ(peer.Sent(), TreeWithMsg(reference.get(), c.msg, c.ok)) << (c.name ? c.name : "{}");
        EXPECT_EQ(PrintJsonUnformatted(sent.get()), PrintJsonUnformatted(build().get())) << "the tree is left as it is";

        // SendPlainReply builds its reply from a name, so the case without one has no plain
        // counterpart.
        if (c.name) {
            ReplyPeer plain;
            SendPlainReply(plain.User(), c.name, c.msg, c.ok);
            EXPECT_EQ(plain.Sent(), TreeWithMsg(NewReply(c.name).get(), c.msg, c.ok)) << c.name;
        }
    }
}

TEST(ReplyTextTest, WriterReadsAsTheTreeOfTheSameMembers)
{
    // Zero elements gives an empty array, one an array without commas, two and three the commas
    // between objects. Zero also takes the error message and status 0 below.
    for (int elements = 0; elements <= 3; ++elements) {
        CReplyWriter writer("GMS");
        JsonPtr tree = NewReply("GMS");
        writer.BeginArray("MS");
        cJSON* states = cJSON_AddArrayToObject(tree.get(), "MS");
        for (int i = 0; i < elements; ++i) {
            // The quote in the id, as in dev"0, makes both the writer and the tree escape it.
            const std::string id = "dev\"" + std::to_string(i);
            writer.BeginObject();
            writer.String("DS", id);
            writer.Number("S", i % 2);
            writer.EndObject();
            cJSON* item = cJSON_CreateObject();
            cJSON_AddStringToObject(item, "DS", id.c_str());
            cJSON_AddNumberToObject(item, "S", i % 2);
            cJSON_AddItemToArray(states, item);
        }
        writer.EndArray();
        writer.Number("X", 0.25);
        cJSON_AddNumberToObject(tree.get(), "X", 0.25);
        ReplyPeer peer;
        writer.SendMsg(peer.User(), elements ? "" : "[CodeErr]:Not Available Dev", elements ? 1 : 0);
        EXPECT_EQ(peer.Sent(), TreeWithMsg(tree.get(), elements ? "" : "[CodeErr]:Not Available Dev", elements ? 1 : 0))
            << elements << " elements";
    }
}

namespace {

// True when bytes are well-formed UTF-8 (no cut or stray sequence).
bool IsUtf8(const std::string& bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the length of the sequence: 0xE4 >> 4 is 0xE, so 3 bytes; 0xF0 >> 3
        // is 0x1E, so 4. A continuation byte in this place, such as 0xB8, matches no pattern and
        // gives 0.
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length check comes before the loop below, which would otherwise read past the end
        // when the last character is cut.
        if (n == 0 || i + n > bytes.size())
            return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

}  // namespace

TEST(ReplyTextTest, MsgIsCutBeforeACharacterNeverInsideOne)
{
    const std::string han = "\xe4\xb8\xad", emoji = "\xf0\x9f\x98\x80";
    const struct {
        size_t ascii;      // plain bytes before the character
        std::string wide;  // one character of several bytes
        size_t keptBytes;  // what "MSG" keeps
    } cases[] = {
        {kMaxMsgBytes - 3, han, kMaxMsgBytes},      // ends on the bound: whole
        {kMaxMsgBytes - 2, han, kMaxMsgBytes - 2},  // one byte over: the character goes
        {kMaxMsgBytes - 1, han, kMaxMsgBytes - 1}, {kMaxMsgBytes - 2, emoji, kMaxMsgBytes - 2},
        {kMaxMsgBytes, han, kMaxMsgBytes},
    };
    for (const auto& c : cases) {
        // The tail of 40 bytes puts every message over the bound, even where the character itself
        // ends on it. With kMaxMsgBytes - 1 plain bytes, the three-byte character would end at
        // kMaxMsgBytes + 2, so the cut falls back to kMaxMsgBytes - 1.
        const std::string msg = std::string(c.ascii, 'm') + c.wide + std::string(40, 'z');
        const std::string kept = msg.substr(0, c.keptBytes);
        EXPECT_EQ(MsgBytes(msg.c_str()), c.keptBytes) << c.ascii;
        JsonPtr tree = NewReply("SOR");
        AddMsg(tree.get(), msg.c_str());
        EXPECT_EQ(cJSON_GetObjectItem(tree.get(), "MSG")->valuestring, kept) << c.ascii;
        ReplyPeer plain, built;
        SendPlainReply(plain.User(), "SOR", msg.c_str(), 0);
        SendMsgReply(built.User(), NewReply("SOR").get(), msg.c_str(), 0);
        for (const std::string& sent : {plain.Sent(), built.Sent()}) {
            EXPECT_TRUE(IsUtf8(sent)) << c.ascii;
            // The closing quote right after the kept text shows that nothing more of the message
            // was sent.
            EXPECT_NE(sent.find(kept + "\""), std::string::npos) << c.ascii;
        }
    }
}
