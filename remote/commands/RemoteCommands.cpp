/*
 * Finds a request's handler by name and runs it, at once or after its files were read aside. In
 * the second case ReadFilesFirst prepares the reads, notes the stops asked for so far and hands
 * both to the aside queue, whose hand-back sends the same request through Run again with m_pTaken
 * set. AskedSinceTaken then gives the marks the noted counts in place of the present ones. Marks
 * go to the workers through StartMark, and several started together share one step group.
 */
#include "RemoteCommands.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <string_view>

#include "DrawingReadAhead.h"
#include "Json.h"
#include "Logger.h"
#include "MarkStepGroup.h"
#include "Replies.h"
#include "UserInfo.h"

using namespace kvt::remote;

CRemoteCommands::CRemoteCommands(CAsideQueue& aside, CMarkWorkers& workers, const std::vector<tagCommand>& table)
    : m_aside(aside), m_workers(workers)
{
    // A name listed twice in the table keeps the handler of its later row.
    for (const tagCommand& row : table)
        m_mapCommands[row.pName] = row.handler;
}

void CRemoteCommands::SetHost(CTcpMarkHost* pHost)
{
    m_pFrame = pHost;
}

bool CRemoteCommands::Run(const char* pName, tagUserInfo* pUser, JsonRoot& root)
{
    // A null name is looked up as "", because a string_view must not be built from a null pointer.
    auto it = m_mapCommands.find(std::string_view(pName ? pName : ""));
    if (it == m_mapCommands.end())
        return false;
    it->second(*this, pUser, root);
    return true;
}

void CRemoteCommands::ReadFilesFirst(tagUserInfo* pUser, JsonRoot& root, const char* pName,
                                     const std::vector<tagFileToRead>& files)
{
    // One read a file, taken as often as the request reads it.
    struct tagReads {
        std::vector<std::pair<std::unique_ptr<CVectorReadAhead>, int>> vectors;
        std::vector<std::unique_ptr<CDrawingReadAhead>> drawings;
    };
    auto reads = std::make_shared<tagReads>();
    std::vector<CAsideQueue::Work> work;
    for (const tagFileToRead& f : files) {
        if (f.bDrawing) {
            reads->drawings.push_back(std::make_unique<CDrawingReadAhead>(f.strPath));
            // The raw pointer stays good while the vector grows: the unique_ptr is moved, the
            // object it owns is not.
            work.push_back([read = reads->drawings.back().get()](const std::atomic<bool>& stop) { read->Read(&stop); });
            continue;
        }
        // Path and options must both match. A, A, B with equal options makes two reads, counted 2
        // and 1; drawings are not merged, each listing gets its own read.
        auto same = [&](const auto& r) {
            return r.first->GetPath() == f.strPath && r.first->GetOptions() == f.options;
        };
        auto it = std::find_if(reads->vectors.begin(), reads->vectors.end(), same);
        if (it != reads->vectors.end()) {
            ++it->second;
            continue;
        }
        reads->vectors.emplace_back(std::make_unique<CVectorReadAhead>(f.strPath, f.options), 1);
        work.push_back(
            [read = reads->vectors.back().first.get()](const std::atomic<bool>& stop) { read->Read(&stop); });
    }
    std::wstring paths;
    for (const tagFileToRead& f : files)
        paths += (paths.empty() ? L"" : L", ") + std::wstring(f.strPath.GetString());
    // A stop asked for from now on ends the marks the request starts once
    // its files are read.
    tagTaken taken;
    taken.nStopEpoch = m_workers.StopsAsked();
    for (const CString& id : DeviceIds())
        taken.vecCardStops.emplace_back(id, m_workers.Ask(id).nCardStops);
    // The reads belong to the request, which the work and its hand-back hold.
    m_aside.Hand(
        pUser, std::move(work),
        [this, root, name = std::string(pName), reads, taken](tagUserInfo* pClient) mutable {
            // The scopes open before the handler runs and close when this function returns, so the
            // files read are at hand for the whole of Run.
            std::vector<std::unique_ptr<CVectorReadAhead::CScope>> vectors;
            for (const auto& r : reads->vectors)
                vectors.push_back(std::make_unique<CVectorReadAhead::CScope>(*r.first, r.second));
            std::vector<std::unique_ptr<CDrawingReadAhead::CScope>> drawings;
            for (const auto& r : reads->drawings)
                drawings.push_back(std::make_unique<CDrawingReadAhead::CScope>(*r));
            // Points at this function's own copy of taken, so it must be cleared before that copy
            // goes. FilesRead is true only between these two assignments.
            m_pTaken = &taken;
            Run(name.c_str(), pClient, root);
            m_pTaken = nullptr;
        },
        [name = std::string(pName), paths](tagUserInfo* pClient) { LogDropped(pClient, name.c_str(), paths.c_str()); });
}

// pWhat may be empty but not null, as its first character is read.
void CRemoteCommands::LogDropped(const tagUserInfo* pUser, const char* pName, const wchar_t* pWhat)
{
    CLogger::Instance()->Log(2, L"CTcpMark dropped \"%hs\"%ls%ls for client %hs: the client left", pName,
                             *pWhat ? L" of " : L"", pWhat, pUser ? pUser->m_strPeer.c_str() : "");
}

// Takes the present state and puts the older stop counts back in. If the epoch was 4 when the
// request was taken and is 5 now, the mark carries 4, and the stop in between counts as asked
// after it.
CMarkWorkers::tagAsked CRemoteCommands::AskedSinceTaken(const CString& id) const
{
    CMarkWorkers::tagAsked asked = m_workers.Ask(id);
    if (!m_pTaken)
        return asked;
    asked.nStopEpoch = m_pTaken->nStopEpoch;
    // A device that came meanwhile is held to its card's stops from now.
    for (const auto& [dev, stops] : m_pTaken->vecCardStops)
        if (dev == id)
            asked.nCardStops = stops;
    return asked;
}

void CRemoteCommands::OnL(tagUserInfo* pUser, JsonRoot&)
{
    SendPlainReply(pUser, "L", "Logged in", 1);
}

void CRemoteCommands::StartMark(const CString& id, tagUserInfo* pUser, const std::shared_ptr<CMarkStepGroup>& group,
                                const CMarkWorkers::tagAsked* asked)
{
    auto arg = std::make_unique<tagMarkThreadArg>();
    arg->strDevID = id;
    // Shares ownership of the client, so the object outlives a disconnect for as long as the
    // argument is held.
    arg->pUser = pUser ? pUser->shared_from_this() : nullptr;
    arg->pStepGroup = group;
    if (asked)
        arg->asked = *asked;
    m_workers.Start(std::move(arg));
}

void CRemoteCommands::StartMarks(const std::vector<CString>& ids, tagUserInfo* pUser,
                                 const std::vector<CMarkWorkers::tagAsked>* asked)
{
    const std::shared_ptr<CMarkStepGroup> group = StepGroupOf(ids.size());
    // asked is matched to ids by position; a device past its end gets null, as if no moment had
    // been taken.
    for (size_t i = 0; i < ids.size(); ++i)
        StartMark(ids[i], pUser, group, asked && i < asked->size() ? &(*asked)[i] : nullptr);
}

std::shared_ptr<CMarkStepGroup> CRemoteCommands::StepGroupOf(size_t n)
{
    // Three devices share one group of 3; one or none needs no group and gets null.
    return n > 1 ? std::make_shared<CMarkStepGroup>(int(n)) : nullptr;
}
