#include "MarkWorkers.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <set>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BaseShape.h"
#include "DlgMarkMcd.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "MarkStepGroup.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "UiThread.h"
#include "UserInfo.h"

using namespace kvt::remote;

namespace {

// Bound on the wait for running marks when the server goes.
constexpr DWORD kWorkerStopMs = 10000;

std::pair<int, std::string> ShapeKey(const CBaseDoc* doc, const CBaseShape* shape)
{
    const GUID& id = shape->GetBaseID();
    return {doc->m_nDocID, std::string(reinterpret_cast<const char*>(&id), sizeof id)};
}

}  // namespace

CMarkWorkers::~CMarkWorkers()
{
    StopAll();
}

void CMarkWorkers::SetHost(CTcpMarkHost* pHost)
{
    m_pHost = pHost;
    std::lock_guard<std::mutex> lock(m_workerLock);
    m_pWorkerHost = pHost;
}

CMarkMgr* CMarkWorkers::HostMarkMgr() const
{
    CBaseFrame* frame = m_pHost ? m_pHost->GetCommandFrame() : nullptr;
    return frame ? frame->GetMarkMgr() : nullptr;
}

bool CMarkWorkers::RunsOn(const CString& id)
{
    Reap(false);
    for (const auto& w : m_mapWorkers)
        if (w.second.strDevID.CompareNoCase(id) == 0)
            return true;
    for (const CString& held : m_vecHeld)
        if (held.CompareNoCase(id) == 0)
            return true;
    return false;
}

void CMarkWorkers::Hold(const std::vector<CString>& ids)
{
    m_vecHeld.insert(m_vecHeld.end(), ids.begin(), ids.end());
}

void CMarkWorkers::LetGo(const std::vector<CString>& ids)
{
    for (const CString& id : ids) {
        auto it = std::find(m_vecHeld.begin(), m_vecHeld.end(), id);
        if (it != m_vecHeld.end())
            m_vecHeld.erase(it);
    }
}

CMarkWorkers::tagAsked CMarkWorkers::Ask(const CString& id, CMarkMgr* pMarkMgr) const
{
    tagAsked asked;
    asked.bTaken = true;
    asked.nStopEpoch = m_nStopEpoch.load();
    if (CMarkMgr* mgr = pMarkMgr ? pMarkMgr : HostMarkMgr()) {
        asked.nCardStops = mgr->GetStopCount(id);
        asked.vecDocs = mgr->GetBoundDocPaths(id);
    }
    return asked;
}

bool CMarkWorkers::StoppedSince(const CString& id, const tagAsked& asked) const
{
    CMarkMgr* mgr = HostMarkMgr();
    return StopAskedSince(asked) || (mgr && mgr->GetStopCount(id) != asked.nCardStops);
}

void CMarkWorkers::Start(std::unique_ptr<tagMarkThreadArg> arg)
{
    if (arg->pUser) {
        arg->pUser->m_bStop = 0;
        ++arg->pUser->m_nMarksOwed;  // its host waits for the mark's end
    }
    arg->nWorkerId = m_nNextWorker++;
    if (!arg->pMarkMgr)
        arg->pMarkMgr = HostMarkMgr();
    // A stop from its request on ends this mark, also before its card takes it.
    if (!arg->asked.bTaken)
        arg->asked = Ask(arg->strDevID, arg->pMarkMgr);
    ++m_nRunningMarks;
    tagWorker& worker = m_mapWorkers[arg->nWorkerId];
    worker.strDevID = arg->strDevID;
    worker.pMarkMgr = arg->pMarkMgr;
    tagMarkThreadArg* raw = arg.release();  // the worker's from now on
    worker.thread = std::thread([this, raw] { ThreadProc(raw); });
    if (CDlgMarkMcd* dlg = m_pHost ? m_pHost->GetCommandMarkMcd() : nullptr)
        dlg->m_bRemoteMark = 1;
}

void CMarkWorkers::ThreadProc(tagMarkThreadArg* pArg)
{
    std::unique_ptr<tagMarkThreadArg> arg(pArg);
    CMarkMgr* mgr = arg->pMarkMgr;
    BOOL done = FALSE;
    const tagAsked& asked = arg->asked;
    if (mgr && !StopAskedSince(asked))
        done = mgr->MarkBoundDocs(arg->strDevID, asked.nCardStops, arg->bOffsetList ? &arg->vecOffsets : nullptr,
                                  arg->bOwnOffsets ? arg->dOffsets : nullptr, arg->pStepGroup.get(), &asked.vecDocs);
    else if (mgr && arg->pStepGroup)
        mgr->LeaveStepGroup(*arg->pStepGroup);
    const bool stopped = StopAskedSince(asked);
    if (--m_nRunningMarks == 0 && arg->pUser)
        arg->pUser->m_bStop = 0;
    {
        // Ended before the host hears of it, so that what the host asks
        // next sees the card free; the UI thread joins this thread and puts
        // visibilities back in its next step.
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_vecEndedWorkers.emplace_back(arg->nWorkerId, arg->bRestoresVisible);
        if (m_pWorkerHost)
            m_pWorkerHost->PostToFrame(WM_TIMER, ID_TIMER_TCP_POLL, 0);
    }
    if (arg->pUser) {
        // "MarkDone" only when the card finished; a stop is "Cancle", any
        // other end an error the host can act on.
        JsonPtr reply = NewReply(arg->pReplyName);
        AddTextArray(reply.get(), "DS", {AnsiOf(arg->strDevID)});
        cJSON_AddNumberToObject(reply.get(), "S", done ? 1 : 0);
        // A drawing that left the field, or a text whose rows ran out,
        // after the request was answered.
        tagFieldRefusal r;
        const std::string why = !done && !stopped && mgr && mgr->TakeFieldRefusal(arg->strDevID, r)
                                    ? RefusalMsg(arg->strDevID, r)
                                    : std::string(done      ? "MarkDone"
                                                  : stopped ? "Cancle"
                                                            : "[CodeErr]:Mark Error");
        AddMsg(reply.get(), why.c_str());
        SendJsonReply(arg->pUser.get(), reply.get());
        --arg->pUser->m_nMarksOwed;
    }
}

void CMarkWorkers::Reap(bool bRestore)
{
    std::vector<std::pair<uint64_t, bool>> ended;
    if (!m_mapWorkers.empty()) {
        // Without workers none can have ended: each request looks here, most while none runs.
        std::lock_guard<std::mutex> lock(m_workerLock);
        ended.swap(m_vecEndedWorkers);
    }
    for (const auto& e : ended) {
        auto it = m_mapWorkers.find(e.first);
        if (it != m_mapWorkers.end()) {
            if (it->second.thread.joinable())
                it->second.thread.join();
            m_mapWorkers.erase(it);
        }
        m_bRestorePending = m_bRestorePending || e.second;
    }
    // Put back between requests only, never in the middle of one that hides.
    if (bRestore && m_bRestorePending)
        RestoreVisible();
    if (CDlgMarkMcd* dlg = m_pHost ? m_pHost->GetCommandMarkMcd() : nullptr)
        dlg->m_bRemoteMark = m_mapWorkers.empty() ? 0 : 1;
}

void CMarkWorkers::StopAll()
{
    m_vecHeld.clear();
    if (m_mapWorkers.empty())
        return;
    ++m_nStopEpoch;  // a worker whose card has not taken its job yet starts none
    for (auto& w : m_mapWorkers)
        if (w.second.pMarkMgr)
            w.second.pMarkMgr->StopMark(w.second.strDevID, 1);
    // A poll step while waiting may join some of them itself.
    const bool ended =
        kvt::WaitWhilePumping([&] { return m_nRunningMarks.load() == 0; }, kWorkerStopMs) == WAIT_OBJECT_0;
    {
        std::lock_guard<std::mutex> lock(m_workerLock);
        m_vecEndedWorkers.clear();
    }
    for (auto& w : m_mapWorkers) {
        if (!w.second.thread.joinable())
            continue;
        // Past its mark a worker only posts and replies: it ends at once.
        if (ended) {
            w.second.thread.join();
            continue;
        }
        CLogger::Instance()->Log(1, L"CTcpMark mark worker on %ls did not end", w.second.strDevID.GetString());
        w.second.thread.detach();
    }
    m_mapWorkers.clear();
    m_mapShapeFlags.clear();  // the documents may be gone with the frame
    m_bRestorePending = false;
}

void CMarkWorkers::HideAllBut(CBaseDoc* pDoc, const std::vector<std::string>& names)
{
    const std::set<std::string> shown(names.begin(), names.end());
    for (CBaseShape* shape : pDoc->GetShapeList()) {
        if (!shape)
            continue;
        // The first save of a shape holds until it is put back.
        m_mapShapeFlags.emplace(ShapeKey(pDoc, shape), shape->IsVisible());
        shape->SetVisible(shown.count(AnsiOf(shape->GetCaption())) > 0);
    }
    pDoc->UpdateAllViews(nullptr);
}

void CMarkWorkers::RestoreVisible()
{
    m_bRestorePending = false;
    if (m_mapShapeFlags.empty())
        return;
    // Looked up by document number and GUID: a document or shape that went
    // meanwhile is simply no longer found.
    CBaseFrame* frame = m_pHost ? m_pHost->GetCommandFrame() : nullptr;
    for (CDocument* d : frame ? frame->GetAllDocs() : std::vector<CDocument*>()) {
        auto* doc = dynamic_cast<CBaseDoc*>(d);
        if (!doc)
            continue;
        bool changed = false;
        for (CBaseShape* shape : doc->GetShapeList()) {
            auto it = shape ? m_mapShapeFlags.find(ShapeKey(doc, shape)) : m_mapShapeFlags.end();
            if (it == m_mapShapeFlags.end())
                continue;
            shape->SetVisible(it->second);
            changed = true;
        }
        if (changed)
            doc->UpdateAllViews(nullptr);
    }
    m_mapShapeFlags.clear();
}
