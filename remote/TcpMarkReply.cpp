/*
 * Completes a JSON reply and passes its text to the client record. SendMsgReply adds "MSG", then
 * "S", then sends; none of these functions frees the reply, so it stays the caller's.
 */
#include "TcpMarkReply.h"

#include "JsonPrint.h"
#include "UserInfo.h"

namespace kvt::remote {

void AddMsg(cJSON* pReply, const char* pMsg)
{
    // Null is taken as empty text, so "MSG" is still added.
    std::string msg = pMsg ? pMsg : "";
    if (msg.size() > kMaxMsgBytes)
        msg.resize(kMaxMsgBytes);
    cJSON_AddStringToObject(pReply, "MSG", msg.c_str());
}

void SendJsonReply(tagUserInfo* pUser, const cJSON* pReply)
{
    if (!pUser || !pReply)
        return;
    const std::string text = PrintJsonUnformatted(pReply);
    pUser->SendReply(text.data(), static_cast<int>(text.size()));
}

void SendMsgReply(tagUserInfo* pUser, cJSON* pReply, const char* pMsg, int nOk)
{
    AddMsg(pReply, pMsg);
    cJSON_AddNumberToObject(pReply, "S", nOk);
    SendJsonReply(pUser, pReply);
}

}  // namespace kvt::remote
