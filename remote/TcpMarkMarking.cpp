// Marking on hosts' request: M, ST and GMS, and the mark workers that run
// each mark and tell the requesting client how it ended ("MS", "MRS").
#include <algorithm>
#include <cstring>
#include <set>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BaseShape.h"
#include "DlgMarkMcd.h"
#include "FieldRefusalText.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "TcpMark.h"
#include "TcpMarkHost.h"
#include "TcpMarkReply.h"
#include "UiThread.h"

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

bool CTcpMark::IsMarking(const CString& id)
{
    ReapMarkWorkers(false);
    // A worker counts from its start, before its card takes the job.
    for (const auto& w : m_mapWorkers)
        if (w.second.strDevID.CompareNoCase(id) == 0)
            return true;
    CMarkMgr* mgr = CommandMarkMgr();
    tagMarkerState state;
    return mgr && mgr->GetMarkState(id, state) && state.nState == MARK_STATE_MARKING;
}

bool CTcpMark::DoorClosed(const CString& id) const
{
    CMarkMgr* mgr = CommandMarkMgr();
    return !mgr || CommandFrame()->GetDevIoState(mgr->GetDeviceByID(id)).bDoorClosed;
}

bool CTcpMark::StopReleased(const CString& id) const
{
    CMarkMgr* mgr = CommandMarkMgr();
    return !mgr || CommandFrame()->GetDevIoState(mgr->GetDeviceByID(id)).bStopReleased;
}

std::string CTcpMark::MarkRefusal(const CString& id, const char* pStopText)
{
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr || mgr->GetDeviceByID(id) == -1)
        return "[CodeErr]:Dev is error";
    if (IsMarking(id))
        return "Is Marking";
    if (!DoorClosed(id))
        return "[CodeErr]:The security door is opened";
    if (!StopReleased(id))
        return pStopText;
    return std::string();
}

bool CTcpMark::TakeMarkDevices(const std::shared_ptr<CJson>& list, const char* pStopText, bool bNeedShapes,
                               std::vector<std::string>& ids, std::vector<std::string>& refused, std::string& msg)
{
    if (ElementCount(list) == 0) {
        msg = "[CodeErr]:Not Send Dev";
        return false;
    }
    ids = ElementTexts(list);
    return !RefuseDevices(ids, pStopText, bNeedShapes, refused, msg);
}

bool CTcpMark::RefuseDevices(const std::vector<std::string>& ids, const char* pStopText, bool bNeedShapes,
                             std::vector<std::string>& refused, std::string& msg)
{
    std::set<std::string> seen;
    for (const std::string& ansi : ids) {
        const CString id = WideOf(ansi);
        std::string why = MarkRefusal(id, pStopText);
        if (why.empty() && !seen.insert(ansi).second)
            why = "Is Marking";  // named twice: its first mark would hold the card
        if (why.empty() && bNeedShapes && !CommandMarkMgr()->IsShapeExist(id))
            why = "[CodeErr]:no shape exist";
        if (why.empty() && bNeedShapes)
            why = FieldRefusal(id);
        if (!why.empty()) {
            refused.push_back(ansi);
            msg = why;
        }
    }
    return !refused.empty();
}

void CTcpMark::StartMarkWorker(std::unique_ptr<tagMarkThreadArg> arg)
{
    if (arg->pUser)
        arg->pUser->m_bStop = 0;
    arg->nStopEpoch = m_nStopEpoch.load();
    arg->nWorkerId = m_nNextWorker++;
    if (!arg->pMarkMgr)
        arg->pMarkMgr = CommandMarkMgr();
    // A stop from now on ends this mark, also before its card takes it.
    if (arg->pMarkMgr)
        arg->nCardStops = arg->pMarkMgr->GetStopCount(arg->strDevID);
    ++m_nRunningMarks;
    tagWorker& worker = m_mapWorkers[arg->nWorkerId];
    worker.strDevID = arg->strDevID;
    worker.pMarkMgr = arg->pMarkMgr;
    tagMarkThreadArg* raw = arg.release();  // the worker's from now on
    worker.thread = std::thread([this, raw] { MarkThreadProc(raw); });
    if (CDlgMarkMcd* dlg = m_pFrame ? m_pFrame->GetCommandMarkMcd() : nullptr)
        dlg->m_bRemoteMark = 1;
}

void CTcpMark::MarkThreadProc(tagMarkThreadArg* pArg)
{
    std::unique_ptr<tagMarkThreadArg> arg(pArg);
    CMarkMgr* mgr = arg->pMarkMgr;
    BOOL done = FALSE;
    if (mgr && m_nStopEpoch.load() == arg->nStopEpoch)
        done = mgr->MarkBoundDocs(arg->strDevID, arg->nCardStops, arg->bOffsetList ? &arg->vecOffsets : nullptr,
                                  arg->bOwnOffsets ? arg->dOffsets : nullptr);
    const bool stopped = m_nStopEpoch.load() != arg->nStopEpoch;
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
        // A drawing that left the field after the request was answered.
        tagFieldRefusal r;
        const std::string why = !done && !stopped && mgr && mgr->TakeFieldRefusal(arg->strDevID, r)
                                    ? "[CodeErr]:Out Of Field:" + AnsiOf(FieldRefusalText(arg->strDevID, r))
                                    : std::string(done      ? "MarkDone"
                                                  : stopped ? "Cancle"
                                                            : "[CodeErr]:Mark Error");
        AddMsg(reply.get(), why.c_str());
        SendJsonReply(arg->pUser.get(), reply.get());
    }
}

void CTcpMark::ReapMarkWorkers(bool bRestore)
{
    std::vector<std::pair<uint64_t, bool>> ended;
    {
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
    if (CDlgMarkMcd* dlg = m_pFrame ? m_pFrame->GetCommandMarkMcd() : nullptr)
        dlg->m_bRemoteMark = m_mapWorkers.empty() ? 0 : 1;
}

void CTcpMark::StopMarkWorkers()
{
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

void CTcpMark::HideAllBut(CBaseDoc* pDoc, const std::vector<std::string>& names)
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

void CTcpMark::RestoreVisible()
{
    m_bRestorePending = false;
    if (m_mapShapeFlags.empty())
        return;
    // Looked up by document number and GUID: a document or shape that went
    // meanwhile is simply no longer found.
    for (CBaseDoc* doc : AllDocs()) {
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

void CTcpMark::OnM(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("M");
    auto answer = [&](const std::vector<std::string>& ids, const std::string& msg, int ok) {
        AddTextArray(reply.get(), "DS", ids);
        SendMsgReply(pUser, reply.get(), msg.c_str(), ok);
    };
    const std::vector<CString> devices = DeviceIds();
    CMarkMgr* mgr = CommandMarkMgr();
    if (devices.empty() || !mgr) {
        answer({}, "[CodeErr]:Not Available Dev", 0);
        return;
    }
    m_pFrame->RefreshShapeLists();
    auto start = [&](const CString& id) {
        auto arg = std::make_unique<tagMarkThreadArg>();
        arg->strDevID = id;
        arg->pUser = pUser ? pUser->shared_from_this() : nullptr;
        StartMarkWorker(std::move(arg));
    };
    std::shared_ptr<CJson> list = root->GetChild("DS");
    if (!list) {
        const CString& id = devices.front();
        const std::string ansi = AnsiOf(id);
        if (!DoorClosed(id))
            answer({ansi}, "[CodeErr]:The security door is opened", 0);
        else if (!StopReleased(id))
            answer({ansi}, "[CodeErr]:The Stop Signal is opened", 0);
        else if (!mgr->IsShapeExist(id))
            answer({}, "[CodeErr]:no shape exist", 0);
        else if (IsMarking(id))
            answer({}, "", 0);
        else if (const std::string why = FieldRefusal(id); !why.empty())
            answer({ansi}, why, 0);
        else {
            start(id);
            answer({ansi}, "", 1);
        }
        return;
    }
    // Every device is checked before any starts: all start, or none.
    std::vector<std::string> ids, refused;
    std::string msg;
    if (!TakeMarkDevices(list, "[CodeErr]:The Stop Signal is opened", true, ids, refused, msg)) {
        answer(refused, msg, 0);
        return;
    }
    for (const std::string& ansi : ids)
        start(WideOf(ansi));
    answer(ids, "", 1);
}

void CTcpMark::OnST(tagUserInfo* pUser, JsonRoot&)
{
    if (pUser)
        pUser->m_bStop = 1;
    // Every mark running now was stopped by this request: each says "Cancle".
    ++m_nStopEpoch;
    if (CDlgMarkMcd* dlg = m_pFrame ? m_pFrame->GetCommandMarkMcd() : nullptr)
        dlg->StopMark(nullptr, L"", 0);
    else if (CMarkMgr* mgr = CommandMarkMgr())
        mgr->StopMark(L"", 1);
    JsonPtr reply = NewReply("ST");
    cJSON_AddNumberToObject(reply.get(), "S", 1);
    SendJsonReply(pUser, reply.get());
}

void CTcpMark::OnGMS(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GMS");
    cJSON* states = cJSON_AddArrayToObject(reply.get(), "MS");
    auto add = [&](const std::string& id, int marking) {
        cJSON* item = cJSON_CreateObject();
        cJSON_AddStringToObject(item, "DS", id.c_str());
        cJSON_AddNumberToObject(item, "S", marking);
        cJSON_AddItemToArray(states, item);
    };
    // A mark counts from its worker's start until its card has ended it.
    auto marking = [&](const CString& id) { return IsMarking(id) ? 1 : 0; };
    const char* msg = "";
    int ok = 0;
    const std::vector<CString> devices = DeviceIds();
    std::shared_ptr<CJson> list = root->GetChild("DS");
    if (devices.empty()) {
        msg = "[CodeErr]:Not Available Dev";
    } else if (!list) {
        const std::string id = AnsiOf(devices.front());
        add(id, marking(WideOf(id)));
        ok = 1;
    } else if (ElementCount(list) == 0) {
        msg = "[CodeErr]:Not Send Dev";
    } else {
        const std::vector<std::string> ids = ElementTexts(list);
        for (const std::string& id : ids)
            if (CommandMarkMgr()->GetDeviceByID(WideOf(id)) == -1) {
                add(id, 0);
                msg = "[CodeErr]:Dev is error";
            }
        if (!*msg) {
            for (const std::string& id : ids)
                add(id, marking(WideOf(id)));
            ok = 1;
        }
    }
    SendMsgReply(pUser, reply.get(), msg, ok);
}
