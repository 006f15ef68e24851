// What the command handlers share: reply objects, request lists and the
// conversions between wire bytes (the ANSI code page) and wide texts.
#pragma once

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Json.h"
#include "String.h"

struct tagUserInfo;
struct tagFieldRefusal;

namespace kvt::remote {

struct JsonDeleter {
    void operator()(cJSON* p) const { cJSON_Delete(p); }
};
typedef std::unique_ptr<cJSON, JsonDeleter> JsonPtr;

// What a host may send for a place, an offset or a head position
// (millimetres), and for a turn (degrees): beyond them a mark never ends.
constexpr double kMaxPlaceMm = 100000.0;
constexpr double kMaxTurnDeg = 1e6;

// A number a command may pass on: finite and within -limit to limit.
inline bool WithinLimit(double value, double limit)
{
    return std::isfinite(value) && std::fabs(value) <= limit;
}

// The "MSG" of a mark refused before it started: "[CodeErr]:Out Of Field:"
// and the sentence for a drawing outside the card's field; the protocol's
// "[CodeErr]:Mark Error" for a variable text without its line or row (the
// run log and the operator's message say which).
std::string RefusalMsg(const CString& devId, const tagFieldRefusal& refusal);

// Bytes of a reply's "MSG" at most.
constexpr size_t kMaxMsgBytes = 1023;

// The bytes of pMsg a reply keeps: at most kMaxMsgBytes, cut before a
// character, never inside one.
size_t MsgBytes(const char* pMsg);
// Adds "MSG", cut to MsgBytes.
void AddMsg(cJSON* pReply, const char* pMsg);
// Prints a reply unformatted and sends it; the reply stays the caller's.
void SendJsonReply(tagUserInfo* pUser, const cJSON* pReply);
// Sends the reply with "MSG" and "S" added last (an object is printed so,
// its tree is left as it is).
void SendMsgReply(tagUserInfo* pUser, cJSON* pReply, const char* pMsg, int nOk);
// Sends the reply {"F":pName,"MSG":pMsg,"S":nOk} without making a tree.
void SendPlainReply(tagUserInfo* pUser, const char* pName, const char* pMsg, int nOk);

// A reply written as compact JSON text while it is made, without a tree,
// for the replies polled most often: it reads as the tree of the same
// members in the same order prints.
class CReplyWriter {
public:
    // {"F":pName
    explicit CReplyWriter(const char* pName);
    ~CReplyWriter();
    CReplyWriter(const CReplyWriter&) = delete;
    CReplyWriter& operator=(const CReplyWriter&) = delete;
    // Members of the object open now: the reply, or the last BeginObject.
    void String(const char* pKey, const std::string& value);
    void Number(const char* pKey, double value);
    void BeginArray(const char* pKey);
    void EndArray();
    // An object as the next element of the array open now.
    void BeginObject();
    void EndObject();
    // Sends the reply with "MSG" and "S" last.
    void SendMsg(tagUserInfo* pUser, const char* pMsg, int nOk);

private:
    // The separator before the next member or element, and the key of a member.
    void Next(const char* pKey);
    // A container as the next member (pKey) or element (null), and its end.
    void Open(const char* pKey, char bracket);
    void Close(char bracket);
    // The bit of the container open now.
    uint64_t Bit() const;

    // A text of the thread's own, taken back when the writer goes: no
    // allocation per reply.
    std::string& m_text;
    // Of each container open now (the reply's at bit 0): nothing in it yet.
    uint64_t m_nEmpty = 1;
    int m_nDepth = 0;
};

// A reply object that starts with "F".
inline JsonPtr NewReply(const char* pName)
{
    JsonPtr reply(cJSON_CreateObject());
    // The key is a constant: not copied (nor freed) with the tree.
    cJSON_AddItemToObjectCS(reply.get(), "F", cJSON_CreateString(pName));
    return reply;
}

inline CString WideOf(const std::string& ansi)
{
    return CString(kvt::AnsiToWideStr(ansi).c_str());
}

inline std::string AnsiOf(const CString& wide)
{
    return kvt::WideToAnsiStr(wide.str());
}

// The children of a request value as the commands count them: the elements
// of an array, the members of an object; none for anything else.
inline int ElementCount(const std::shared_ptr<CJson>& value)
{
    cJSON* node = value ? value->GetNode() : nullptr;
    return node && (cJSON_IsArray(node) || cJSON_IsObject(node)) ? cJSON_GetArraySize(node) : 0;
}

// Each child's text; a child that is not a string counts as "".
inline std::vector<std::string> ElementTexts(const std::shared_ptr<CJson>& value)
{
    std::vector<std::string> texts;
    cJSON* node = ElementCount(value) > 0 ? value->GetNode() : nullptr;
    // One walk: indexing each element would walk the list again.
    for (cJSON* item = node ? node->child : nullptr; item; item = item->next)
        texts.emplace_back(cJSON_IsString(item) && item->valuestring ? item->valuestring : "");
    return texts;
}

inline void AddTextArray(cJSON* reply, const char* pKey, const std::vector<std::string>& texts)
{
    cJSON* array = cJSON_AddArrayToObject(reply, pKey);
    for (const std::string& text : texts)
        cJSON_AddItemToArray(array, cJSON_CreateString(text.c_str()));
}

// A string member, or false.
inline bool ReadText(const std::shared_ptr<CJson>& root, const char* pKey, std::string& out)
{
    const char* value = nullptr;
    if (!root || !root->GetString(pKey, value))
        return false;
    out = value;
    return true;
}

}  // namespace kvt::remote
