// Frame dispatch and the reply conventions shared by every command.
#include <cjson/cJSON.h>

#include <cstring>
#include <functional>
#include <memory>

#include "FrameLogText.h"
#include "Json.h"
#include "JsonPrint.h"
#include "Logger.h"
#include "TcpMark.h"
#include "TcpMarkReply.h"

using kvt::remote::JsonPtr;

// Null becomes an empty text, so the reply still has its "MSG" member; longer texts are cut to
// MAX_MSG_BYTES bytes.
void CTcpMark::AddMsg(cJSON* pReply, const char* pMsg)
{
    std::string msg = pMsg ? pMsg : "";
    if (msg.size() > MAX_MSG_BYTES)
        msg.resize(MAX_MSG_BYTES);
    cJSON_AddStringToObject(pReply, "MSG", msg.c_str());
}

// Only prints the object, so the caller keeps ownership. Without a user nothing is sent, which
// lets commands run with a null pUser.
void CTcpMark::SendJsonReply(tagUserInfo* pUser, const cJSON* pReply)
{
    if (!pUser || !pReply)
        return;
    const std::string text = PrintJsonUnformatted(pReply);
    pUser->SendReply(text.data(), static_cast<int>(text.size()));
}

// Adds "MSG" and "S" to what the caller has already filled in, so call it once per reply object
// and last.
void CTcpMark::SendMsgReply(tagUserInfo* pUser, cJSON* pReply, const char* pMsg, int nOk)
{
    AddMsg(pReply, pMsg);
    cJSON_AddNumberToObject(pReply, "S", nOk);
    SendJsonReply(pUser, pReply);
}

// For requests that never reach a handler: "F" is "ERR" instead of a command name, and "S" is 0.
void CTcpMark::SendError(tagUserInfo* pUser, const char* pMsg)
{
    JsonPtr reply(cJSON_CreateObject());
    cJSON_AddStringToObject(reply.get(), "F", "ERR");
    SendMsgReply(pUser, reply.get(), pMsg, 0);
}

void CTcpMark::InitCommandMap()
{
    m_mapCommands.clear();
    using std::placeholders::_1;
    using std::placeholders::_2;
    const std::pair<const char*, void (CTcpMark::*)(tagUserInfo*, std::shared_ptr<CJson>&)> handlers[] = {
        {"GADS", &CTcpMark::OnGADS}, {"GADC", &CTcpMark::OnGADC}, {"ODC", &CTcpMark::OnODC},
        {"CDC", &CTcpMark::OnCDC},   {"SDC", &CTcpMark::OnSDC},   {"DAD", &CTcpMark::OnDAD},
        {"CDAD", &CTcpMark::OnCDAD}, {"GDAD", &CTcpMark::OnGDAD}, {"GPL", &CTcpMark::OnGPL},
        {"SDAP", &CTcpMark::OnSDAP}, {"GDAP", &CTcpMark::OnGDAP}, {"M", &CTcpMark::OnM},
        {"ST", &CTcpMark::OnST},     {"MR", &CTcpMark::OnMR},     {"ME", &CTcpMark::OnME},
        {"MSS", &CTcpMark::OnMSS},   {"GMS", &CTcpMark::OnGMS},   {"SOR", &CTcpMark::OnSOR},
        {"SORM", &CTcpMark::OnSORM}, {"GIS", &CTcpMark::OnGIS},   {"GOS", &CTcpMark::OnGOS},
        {"SOS", &CTcpMark::OnSOS},   {"GTC", &CTcpMark::OnGTC},   {"GLMTC", &CTcpMark::OnGLMTC},
        {"GAEN", &CTcpMark::OnGAEN}, {"GP", &CTcpMark::OnGP},     {"SETPOS", &CTcpMark::OnSETPOS},
        {"SP", &CTcpMark::OnSP},     {"RP", &CTcpMark::OnRP},     {"SPIJ", &CTcpMark::OnSPIJ},
        {"SPI", &CTcpMark::OnSPI},   {"SPIN", &CTcpMark::OnSPIN},
    };
    // Each entry binds this object, so a handler is called with just the user and the parsed root.
    // "L" is absent from the table because HandleFrame answers it itself.
    for (const auto& h : handlers)
        m_mapCommands[h.first] = std::bind(h.second, this, _1, _2);
}

void CTcpMark::HandleFrame(tagUserInfo* pUser, const char* pFrame, int nLen)
{
    if (!pFrame || nLen < 0)
        return;
    // Marks that ended are settled first, so a request sees their cards free.
    ReapMarkWorkers();
    // A copy, so the handlers do not depend on the receive buffer the frame was cut from.
    const std::string frame(pFrame, static_cast<size_t>(nLen));
    const std::wstring line = L"收到TCP指令: " + FrameLogText(frame.data(), frame.size());
    if (pUser)
        pUser->m_log.Log(2, line);
    else
        CLogger::Instance()->LogText(line.c_str());

    // Text around the outermost braces is dropped: in xx{"F":"L"} they are at 2 and 10, so the
    // body is the 9 bytes from 2 on.
    const size_t nOpen = frame.find('{');
    const size_t nClose = frame.rfind('}');
    if (nOpen == std::string::npos || nClose == std::string::npos) {
        SendError(pUser, "[CodeErr]:Not Send [{}]");
        return;
    }
    // A '}' before the first '{' leaves nothing to parse, as invalid JSON does.
    const std::string body = nClose > nOpen ? frame.substr(nOpen, nClose - nOpen + 1) : std::string();
    // Exactly one object: trailing bytes, a second object or a NUL are invalid.
    std::shared_ptr<CJson> root = CJson::ParseObject(body.data(), body.size());
    const char* pName = nullptr;
    // A body that did not parse also ends here, since a wrapper without a node has no members; so
    // does an "F" that is not a string.
    if (!root->GetString("F", pName)) {
        SendError(pUser, "[CodeErr]:Not Send [F]");
        return;
    }
    if (std::strcmp(pName, "L") == 0) {
        JsonPtr reply(cJSON_CreateObject());
        cJSON_AddStringToObject(reply.get(), "F", "L");
        SendMsgReply(pUser, reply.get(), "Logged in", 1);
        return;
    }
    // pName points into the tree held by root, so root has to outlive this lookup.
    auto it = m_mapCommands.find(pName);
    if (it == m_mapCommands.end()) {
        SendError(pUser, "[CodeErr]:Not Send [F]");
        return;
    }
    // The handler sends its own reply; nothing is added here after it returns.
    it->second(pUser, root);
}
