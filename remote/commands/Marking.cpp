// Marking on hosts' request: M, ST and GMS.
#include "BaseFrame.h"
#include "DlgMarkMcd.h"
#include "MarkMgr.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "UserInfo.h"

using namespace kvt::remote;

void CRemoteCommands::OnM(tagUserInfo* pUser, JsonRoot& root)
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
    std::shared_ptr<CJson> list = root->GetChild("DS");
    if (!list) {
        const CString& id = devices.front();
        const std::string ansi = AnsiOf(id);
        std::set<std::string> seen;
        std::string why;
        if (const tagDevCheck* failed = CheckDevice(id, devcheck::kMarkFirst, seen, why)) {
            answer(failed->bNamesDevice ? std::vector<std::string>{ansi} : std::vector<std::string>{}, why, 0);
            return;
        }
        StartMark(id, pUser);
        answer({ansi}, "", 1);
        return;
    }
    // Every device is checked before any starts: all start, or none.
    std::vector<std::string> ids, refused;
    std::string msg;
    if (!TakeMarkDevices(list, devcheck::kMarkList, ids, refused, msg)) {
        answer(refused, msg, 0);
        return;
    }
    std::vector<CString> wide;
    for (const std::string& ansi : ids)
        wide.push_back(WideOf(ansi));
    StartMarks(wide, pUser);
    answer(ids, "", 1);
}

void CRemoteCommands::OnST(tagUserInfo* pUser, JsonRoot&)
{
    // The reply goes out before any card is stopped: a worker woken by the
    // stop answers "Cancle" from its own thread, and the host must read
    // "ST" first.
    JsonPtr reply = NewReply("ST");
    cJSON_AddNumberToObject(reply.get(), "S", 1);
    SendJsonReply(pUser, reply.get());
    if (pUser)
        pUser->m_bStop = 1;
    // Every mark running now was stopped by this request: each says "Cancle".
    m_workers.CountStop();
    if (CDlgMarkMcd* dlg = m_pFrame ? m_pFrame->GetCommandMarkMcd() : nullptr)
        dlg->StopMark(nullptr, L"", 0);
    else if (CMarkMgr* mgr = CommandMarkMgr())
        mgr->StopMark(L"", 1);
}

void CRemoteCommands::OnGMS(tagUserInfo* pUser, JsonRoot& root)
{
    // Hosts poll this one: its reply is written as text straight away.
    CReplyWriter reply("GMS");
    reply.BeginArray("MS");
    auto add = [&](const std::string& id, int marking) {
        reply.BeginObject();
        reply.String("DS", id);
        reply.Number("S", marking);
        reply.EndObject();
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
    reply.EndArray();
    reply.SendMsg(pUser, msg, ok);
}
