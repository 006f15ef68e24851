#include "RemoteCommands.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <string_view>

#include "Json.h"
#include "MarkStepGroup.h"
#include "Replies.h"
#include "TcpMark.h"
#include "UserInfo.h"

using namespace kvt::remote;

CRemoteCommands::CRemoteCommands(CTcpMark& server, CMarkWorkers& workers, const std::vector<tagCommand>& table)
    : m_server(server), m_workers(workers)
{
    for (const tagCommand& row : table)
        m_mapCommands[row.pName] = row.handler;
}

void CRemoteCommands::SetHost(CTcpMarkHost* pHost)
{
    m_pFrame = pHost;
    m_reads.SetHost(pHost);
}

bool CRemoteCommands::Run(const char* pName, tagUserInfo* pUser, JsonRoot& root)
{
    auto it = m_mapCommands.find(std::string_view(pName ? pName : ""));
    if (it == m_mapCommands.end())
        return false;
    it->second(*this, pUser, root);
    return true;
}

void CRemoteCommands::ReadFilesFirst(tagUserInfo* pUser, JsonRoot& root, const char* pName,
                                     const std::vector<tagFileToRead>& files)
{
    tagReadRequest request;
    request.pUser = pUser ? pUser->shared_from_this() : nullptr;
    request.root = root;
    request.strName = pName;
    // One read a file, taken as often as the request reads it.
    for (const tagFileToRead& f : files) {
        auto same = [&](const auto& r) {
            return r.first->ahead.GetPath() == f.strPath && r.first->ahead.GetOptions() == f.options;
        };
        auto it = std::find_if(request.vecReads.begin(), request.vecReads.end(), same);
        if (it != request.vecReads.end())
            ++it->second;
        else
            request.vecReads.emplace_back(m_reads.Start(f.strPath, f.options), 1);
    }
    if (pUser)
        pUser->m_bAwaiting = true;
    m_vecReadRequests.push_back(std::move(request));
}

void CRemoteCommands::RunReadRequests()
{
    m_reads.Reap();
    for (size_t i = 0; i < m_vecReadRequests.size();) {
        const auto& reads = m_vecReadRequests[i].vecReads;
        if (!std::all_of(reads.begin(), reads.end(), [](const auto& r) { return r.first->IsDone(); })) {
            ++i;
            continue;
        }
        tagReadRequest request = std::move(m_vecReadRequests[i]);
        m_vecReadRequests.erase(m_vecReadRequests.begin() + static_cast<long>(i));
        {
            std::vector<std::unique_ptr<CVectorReadAhead::CScope>> offered;
            for (const auto& r : request.vecReads)
                offered.push_back(std::make_unique<CVectorReadAhead::CScope>(r.first->ahead, r.second));
            m_bFilesRead = true;
            Run(request.strName.c_str(), request.pUser.get(), request.root);
            m_bFilesRead = false;
        }
        if (request.pUser) {
            request.pUser->m_bAwaiting = false;
            m_server.ResumeClient(request.pUser);
        }
    }
}

void CRemoteCommands::StopReads()
{
    m_reads.StopAll();
    for (const tagReadRequest& request : m_vecReadRequests)
        if (request.pUser)
            request.pUser->m_bAwaiting = false;
    m_vecReadRequests.clear();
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
