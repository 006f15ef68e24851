// Marking a named document on named devices: ME, and MSS, which marks only
// the shapes whose captions it names.
#include <set>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "Logger.h"
#include "MarkMgr.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"

using namespace kvt::remote;

void CRemoteCommands::OnME(tagUserInfo* pUser, JsonRoot& root)
{
    MarkDocument(pUser, root, "ME", false);
}

void CRemoteCommands::OnMSS(tagUserInfo* pUser, JsonRoot& root)
{
    MarkDocument(pUser, root, "MSS", true);
}

bool CRemoteCommands::BindDocToDev(const CString& strPath, const CString& id, std::string& msg)
{
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr || mgr->DeAllDocFromDev(id) != 0) {
        msg = "[CodeErr]:Clear Associate fail";
        return false;
    }
    if (mgr->AssocDocToDev(strPath, id) == 0) {
        msg = "[CodeErr]:Associate fail";
        return false;
    }
    return true;
}

std::string CRemoteCommands::FieldRefusal(const CString& id, const std::vector<tagOffsetPara>* offsets,
                                          const double* own)
{
    CMarkMgr* mgr = CommandMarkMgr();
    tagFieldRefusal r;
    if (!mgr || mgr->BoundDocsMayMark(id, offsets, own, r))
        return std::string();
    return RefusalMsg(id, r);
}

CRemoteCommands::Bindings CRemoteCommands::SaveBindings(const std::vector<CString>& ids) const
{
    Bindings saved;
    if (CMarkMgr* mgr = CommandMarkMgr())
        for (const CString& id : ids) {
            std::vector<CString> paths;
            for (const tagDocShape& doc : mgr->BackupAllDocFromDev(id))
                paths.push_back(doc.strDocPath);
            saved.emplace_back(id, std::move(paths));
        }
    return saved;
}

void CRemoteCommands::RestoreBindings(const Bindings& saved)
{
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr)
        return;
    for (const auto& dev : saved) {
        mgr->DeAllDocFromDev(dev.first);
        for (const CString& path : dev.second)
            mgr->AssocDocToDev(path, dev.first);
    }
    m_pFrame->RefreshShapeLists();
}

void CRemoteCommands::MarkDocument(tagUserInfo* pUser, JsonRoot& root, const char* pName, bool bSelected)
{
    JsonPtr reply = NewReply(pName);
    bool hidden = false;
    auto answer = [&](const std::vector<std::string>& ids, const std::string& msg, int ok) {
        AnswerMark(pUser, pName, hidden, ids, msg, ok);
    };
    std::string title;
    if (!ReadText(root, "DC", title)) {
        answer({}, "[CodeErr]:Not Send Doc", 0);
        return;
    }
    CBaseDoc* doc = FindDocByTitle(title, true);
    if (!doc) {
        answer({}, "[CodeErr]:No Document Found", 0);
        return;
    }
    if (bSelected) {
        std::shared_ptr<CJson> names = root->GetChild("N");
        if (ElementCount(names) == 0) {
            answer({}, "[CodeErr]:Not Send N", 0);
            return;
        }
        HideAllBut(doc, ElementTexts(names));
        hidden = true;
    }
    const std::vector<CString> devices = DeviceIds();
    CMarkMgr* mgr = CommandMarkMgr();
    if (devices.empty() || !mgr) {
        answer({}, "[CodeErr]:Not Available Dev", 0);
        return;
    }
    const CString path = doc->GetPathName();
    auto bind = [&](const CString& id, std::string& msg) { return BindDocToDev(path, id, msg); };
    std::string msg;
    std::vector<std::string> ids, refused;
    std::shared_ptr<CJson> list = root->GetChild("DS");
    if (!list) {
        const CString& id = devices.front();
        const std::string ansi = AnsiOf(id);
        std::set<std::string> seen;
        if (const tagDevCheck* failed = CheckDevice(id, devcheck::kDocMarkFirst, seen, msg)) {
            answer(failed->bNamesDevice ? std::vector<std::string>{ansi} : std::vector<std::string>{}, msg, 0);
            return;
        }
        ids.push_back(ansi);
    } else if (!TakeMarkDevices(list, devcheck::kDocMarkList, ids, refused, msg)) {
        // Every device is checked before any is bound or starts.
        answer(refused, msg, 0);
        return;
    }
    // Every device is bound, and its drawing checked against its field,
    // before any mark starts: a refusal puts every binding back.
    std::vector<CString> wide;
    for (const std::string& ansi : ids)
        wide.push_back(WideOf(ansi));
    const Bindings saved = SaveBindings(wide);
    for (const CString& id : wide)
        if (!bind(id, msg)) {
            RestoreBindings(saved);
            answer({}, msg, 0);
            return;
        }
    m_pFrame->RefreshShapeLists();
    // From here on a stop ends these marks, and they take only this
    // document, whatever another host or the operator binds meanwhile.
    std::vector<CMarkWorkers::tagAsked> asked;
    for (const CString& id : wide)
        asked.push_back(m_workers.Ask(id));
    // The texts are readied and the shapes copied here; the jobs checked
    // against the fields are made of the copies aside, however large the
    // drawing, while every other client is served. The devices are held
    // meanwhile, as a mark running on them would hold them.
    auto checks = std::make_shared<std::vector<tagMarkCheck>>(wide.size());
    bool aside = true;
    for (size_t i = 0; i < wide.size(); ++i) {
        tagMarkCheck& c = (*checks)[i];
        c.bTaken = mgr->TakeFieldCheck(wide[i], nullptr, nullptr, c.check, c.refusal);
        aside = aside && c.check.copy.pOwner;
        if (!c.bTaken)
            break;  // refused: the devices after it are not checked
    }
    tagMarkRequest request{pName, hidden, ids, wide, saved, std::move(asked)};
    if (!aside) {
        // Without copies the jobs are made here, on the documents' thread.
        for (tagMarkCheck& c : *checks)
            c.bInField = c.bTaken && mgr->RunFieldCheck(c.check, c.refusal);
        StartCheckedMarks(pUser, request, *checks);
        return;
    }
    m_workers.Hold(wide);
    std::vector<CAsideQueue::Work> work;
    work.push_back([checks, mgr](const std::atomic<bool>& stop) {
        for (tagMarkCheck& c : *checks) {
            if (!stop.load())
                c.bInField = c.bTaken && mgr->RunFieldCheck(c.check, c.refusal, &stop);
            c.check.copy = tagDocsCopy();  // freed here, not on the UI thread
        }
    });
    m_aside.Hand(
        pUser, std::move(work),
        [this, request, checks](tagUserInfo* pClient) {
            m_workers.LetGo(request.wide);
            StartCheckedMarks(pClient, request, *checks);
        },
        // Its client left: nothing starts, and everything is put back as a refusal does.
        [this, request](tagUserInfo* pClient) {
            m_workers.LetGo(request.wide);
            RestoreBindings(request.saved);
            if (request.bHidden)
                RestoreVisible();
            LogDropped(pClient, request.strName.c_str(), L"");
        });
}

void CRemoteCommands::StartCheckedMarks(tagUserInfo* pUser, const tagMarkRequest& request,
                                        std::vector<tagMarkCheck>& checks)
{
    auto answer = [&](const std::vector<std::string>& ids, const std::string& msg, int ok) {
        AnswerMark(pUser, request.strName.c_str(), request.bHidden, ids, msg, ok);
    };
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr || !m_pFrame) {
        answer({}, "[CodeErr]:Not Available Dev", 0);
        return;
    }
    m_pFrame->RefreshShapeLists();
    auto refuse = [&](size_t i) {
        // Said and forgotten while the drawing is still bound to the card.
        mgr->NoteRefusal(request.wide[i], checks[i].refusal);
        RestoreBindings(request.saved);
        answer({request.ids[i]}, RefusalMsg(request.wide[i], checks[i].refusal), 0);
    };
    for (size_t i = 0; i < checks.size(); ++i)
        if (!checks[i].bTaken || !checks[i].bInField) {
            refuse(i);
            return;
        }
    // Marks stopped since the request never start, and the request's reply
    // says so as their end would have: the host hears of each mark once.
    std::vector<std::string> stopped;
    for (size_t i = 0; i < checks.size(); ++i)
        if (m_workers.StoppedSince(request.wide[i], request.asked[i])) {
            CLogger::Instance()->Log(1, L"mark on %s not started: stopped", request.wide[i].GetString());
            stopped.push_back(request.ids[i]);
        }
    if (!stopped.empty()) {
        RestoreBindings(request.saved);
        answer(stopped, m_workers.StopAskedSince(request.asked.front()) ? "Cancle" : "[CodeErr]:Mark Error", 0);
        return;
    }
    // The texts' next values are stored from the lists as they are now.
    for (size_t i = 0; i < checks.size(); ++i)
        if (!mgr->EndFieldCheck(request.wide[i], checks[i].refusal, &request.asked[i].vecDocs)) {
            refuse(i);
            return;
        }
    StartMarks(request.wide, pUser, &request.asked);
    answer(request.ids, "", 1);
}

void CRemoteCommands::AnswerMark(tagUserInfo* pUser, const char* pName, bool bHidden,
                                 const std::vector<std::string>& ids, const std::string& msg, int ok)
{
    // A refused MSS shows the document as it was at once.
    if (bHidden && !ok)
        RestoreVisible();
    JsonPtr reply = NewReply(pName);
    AddTextArray(reply.get(), "DS", ids);
    SendMsgReply(pUser, reply.get(), msg.c_str(), ok);
}
