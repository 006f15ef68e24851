#include "RemoteCommands.h"

#include <cjson/cJSON.h>

#include <string_view>

#include "Json.h"
#include "MarkStepGroup.h"
#include "Replies.h"
#include "UserInfo.h"

using namespace kvt::remote;

CRemoteCommands::CRemoteCommands(CTcpMark& server, CMarkWorkers& workers, const std::vector<tagCommand>& table)
    : m_server(server), m_workers(workers)
{
    for (const tagCommand& row : table)
        m_mapCommands[row.pName] = row.handler;
}

bool CRemoteCommands::Run(const char* pName, tagUserInfo* pUser, JsonRoot& root)
{
    auto it = m_mapCommands.find(std::string_view(pName ? pName : ""));
    if (it == m_mapCommands.end())
        return false;
    it->second(*this, pUser, root);
    return true;
}

void CRemoteCommands::OnL(tagUserInfo* pUser, JsonRoot&)
{
    SendPlainReply(pUser, "L", "Logged in", 1);
}

void CRemoteCommands::StartMark(const CString& id, tagUserInfo* pUser, const std::shared_ptr<CMarkStepGroup>& group)
{
    auto arg = std::make_unique<tagMarkThreadArg>();
    arg->strDevID = id;
    arg->pUser = pUser ? pUser->shared_from_this() : nullptr;
    arg->pStepGroup = group;
    m_workers.Start(std::move(arg));
}

void CRemoteCommands::StartMarks(const std::vector<CString>& ids, tagUserInfo* pUser)
{
    const std::shared_ptr<CMarkStepGroup> group = StepGroupOf(ids.size());
    for (const CString& id : ids)
        StartMark(id, pUser, group);
}

std::shared_ptr<CMarkStepGroup> CRemoteCommands::StepGroupOf(size_t n)
{
    return n > 1 ? std::make_shared<CMarkStepGroup>(int(n)) : nullptr;
}
