#include "Replies.h"

#include <cstring>

#include "FieldRefusalText.h"
#include "JsonPrint.h"
#include "UserInfo.h"

namespace kvt::remote {

std::string RefusalMsg(const CString& devId, const tagFieldRefusal& refusal)
{
    if (refusal.nKind != MARK_REFUSAL_FIELD)
        return "[CodeErr]:Mark Error";
    return "[CodeErr]:Out Of Field:" + AnsiOf(FieldRefusalText(devId, refusal));
}

size_t MsgBytes(const char* pMsg)
{
    if (!pMsg)
        return 0;
    size_t n = strnlen(pMsg, kMaxMsgBytes + 1);
    if (n <= kMaxMsgBytes)
        return n;
    // Back to the first byte of the character the cut falls in, so the
    // reply stays valid UTF-8.
    n = kMaxMsgBytes;
    while (n > 0 && (static_cast<unsigned char>(pMsg[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

void AddMsg(cJSON* pReply, const char* pMsg)
{
    const std::string msg(pMsg ? pMsg : "", MsgBytes(pMsg));
    cJSON_AddStringToObject(pReply, "MSG", msg.c_str());
}

namespace {

// The calling thread's reply text (mark workers reply from their own
// threads), reused reply after reply.
std::string& ReplyText()
{
    thread_local std::string text;
    text.clear();
    return text;
}

}  // namespace

void SendJsonReply(tagUserInfo* pUser, const cJSON* pReply)
{
    if (!pUser || !pReply)
        return;
    std::string& text = ReplyText();
    AppendJsonUnformatted(text, pReply);
    pUser->SendReply(text.data(), static_cast<int>(text.size()));
}

namespace {

// "MSG" (cut to MsgBytes) and "S" as members after others.
void AppendMsgAndStatus(std::string& text, bool bFirst, const char* pMsg, int nOk)
{
    text += bFirst ? "\"MSG\":" : ",\"MSG\":";
    AppendJsonString(text, pMsg ? pMsg : "", MsgBytes(pMsg));
    if (nOk >= 0 && nOk <= 9) {
        // "S" is 0 or 1 in nearly every reply: no number formatting.
        const char tail[] = {',', '"', 'S', '"', ':', static_cast<char>('0' + nOk), '}'};
        text.append(tail, sizeof tail);
        return;
    }
    text += ",\"S\":";
    text += FormatJsonNumber(nOk);
    text += '}';
}

}  // namespace

void SendMsgReply(tagUserInfo* pUser, cJSON* pReply, const char* pMsg, int nOk)
{
    if (!cJSON_IsObject(pReply)) {
        AddMsg(pReply, pMsg);
        cJSON_AddNumberToObject(pReply, "S", nOk);
        SendJsonReply(pUser, pReply);
        return;
    }
    if (!pUser)
        return;
    // Printed as the object with "MSG" and "S" added last would print,
    // without making their nodes.
    std::string& text = ReplyText();
    AppendJsonUnformatted(text, pReply);
    text.pop_back();  // its '}'
    AppendMsgAndStatus(text, !pReply->child, pMsg, nOk);
    pUser->SendReply(text.data(), static_cast<int>(text.size()));
}

void SendPlainReply(tagUserInfo* pUser, const char* pName, const char* pMsg, int nOk)
{
    if (!pUser)
        return;
    std::string& text = ReplyText();
    text += "{\"F\":";
    const char* const name = pName ? pName : "";
    AppendJsonString(text, name, std::strlen(name));
    AppendMsgAndStatus(text, false, pMsg, nOk);
    pUser->SendReply(text.data(), static_cast<int>(text.size()));
}

namespace {

// Texts for the writers alive on this thread, reused reply after reply.
std::vector<std::unique_ptr<std::string>>& WriterTexts()
{
    thread_local std::vector<std::unique_ptr<std::string>> texts;
    return texts;
}

std::string& TakeWriterText()
{
    auto& texts = WriterTexts();
    std::string* text = texts.empty() ? new std::string : texts.back().release();
    if (!texts.empty())
        texts.pop_back();
    text->clear();
    return *text;
}

}  // namespace

CReplyWriter::CReplyWriter(const char* pName) : m_text(TakeWriterText())
{
    m_text += '{';
    const char* const name = pName ? pName : "";
    Next("F");
    AppendJsonString(m_text, name, std::strlen(name));
}

CReplyWriter::~CReplyWriter()
{
    WriterTexts().emplace_back(&m_text);
}

uint64_t CReplyWriter::Bit() const
{
    // Replies nest a few levels; deeper ones would share the last bit.
    return uint64_t{1} << (m_nDepth < 63 ? m_nDepth : 63);
}

void CReplyWriter::Next(const char* pKey)
{
    if (!(m_nEmpty & Bit()))
        m_text += ',';
    m_nEmpty &= ~Bit();
    if (pKey) {
        AppendJsonString(m_text, pKey, std::strlen(pKey));
        m_text += ':';
    }
}

void CReplyWriter::String(const char* pKey, const std::string& value)
{
    Next(pKey);
    AppendJsonString(m_text, value.c_str(), strnlen(value.c_str(), value.size()));
}

void CReplyWriter::Number(const char* pKey, double value)
{
    Next(pKey);
    m_text += FormatJsonNumber(value);
}

void CReplyWriter::Open(const char* pKey, char bracket)
{
    Next(pKey);
    m_text += bracket;
    ++m_nDepth;
    m_nEmpty |= Bit();
}

void CReplyWriter::Close(char bracket)
{
    m_text += bracket;
    if (m_nDepth > 0)
        --m_nDepth;
}

void CReplyWriter::BeginArray(const char* pKey)
{
    Open(pKey, '[');
}

void CReplyWriter::EndArray()
{
    Close(']');
}

void CReplyWriter::BeginObject()
{
    Open(nullptr, '{');
}

void CReplyWriter::EndObject()
{
    Close('}');
}

void CReplyWriter::SendMsg(tagUserInfo* pUser, const char* pMsg, int nOk)
{
    if (!pUser)
        return;
    AppendMsgAndStatus(m_text, (m_nEmpty & Bit()) != 0, pMsg, nOk);
    pUser->SendReply(m_text.data(), static_cast<int>(m_text.size()));
}

}  // namespace kvt::remote
