// A frame from a client: parsed, logged and handed to its command.
#include <cjson/cJSON.h>

#include <cstring>
#include <memory>
#include <string_view>

#include "FrameLogText.h"
#include "Json.h"
#include "JsonPrint.h"
#include "Logger.h"
#include "Replies.h"
#include "TcpMark.h"

using namespace kvt::remote;

void CTcpMark::SendError(tagUserInfo* pUser, const char* pMsg)
{
    SendPlainReply(pUser, "ERR", pMsg, 0);
}

void CTcpMark::HandleFrame(tagUserInfo* pUser, const char* pFrame, int nLen)
{
    if (!pFrame || nLen < 0)
        return;
    // Marks that ended are settled first, so a request sees their cards free.
    m_workers.Reap();
    // The frame stays where the caller cut it (apart from the client's
    // buffer) while it is handled: read in place, not copied.
    const std::string_view frame(pFrame, static_cast<size_t>(nLen));
    constexpr std::wstring_view kPrefix = L"收到TCP指令: ";
    if (pUser)
        pUser->m_log.LogFrame(2, kPrefix, frame.data(), frame.size());
    else
        CLogger::Instance()->LogText(std::wstring(FrameLogLine(kPrefix, frame.data(), frame.size())).c_str());

    const size_t nOpen = frame.find('{');
    const size_t nClose = frame.rfind('}');
    if (nOpen == std::string_view::npos || nClose == std::string_view::npos) {
        SendError(pUser, "[CodeErr]:Not Send [{}]");
        return;
    }
    // A '}' before the first '{' leaves nothing to parse, as invalid JSON does.
    const std::string_view body = nClose > nOpen ? frame.substr(nOpen, nClose - nOpen + 1) : std::string_view();
    // Exactly one object: trailing bytes, a second object or a NUL are invalid.
    std::shared_ptr<CJson> root = pUser ? pUser->m_lastRequest.Find(body) : nullptr;
    if (!root) {
        root = CJson::ParseObject(body.data(), body.size());
        if (pUser)
            pUser->m_lastRequest.Keep(body, root);
    }
    const char* pName = nullptr;
    if (!root->GetString("F", pName)) {
        SendError(pUser, "[CodeErr]:Not Send [F]");
        return;
    }
    if (!m_commands.Run(pName, pUser, root))
        SendError(pUser, "[CodeErr]:Not Send [F]");
}
