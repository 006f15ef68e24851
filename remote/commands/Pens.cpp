// Pens and the head: GP and SETPOS.
#include <algorithm>
#include <iterator>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "DlgMarkMcd.h"
#include "DlgMarkMgr.h"
#include "MarkMgr.h"
#include "ParaMgr.h"
#include "PenParRange.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "ZdcParRange.h"

using namespace kvt::remote;

namespace {

// The current pens: the frame's active list, else the active document's,
// else the system's.
std::vector<tagPenPar>* CurrentPens(CBaseFrame* frame)
{
    // With no frame there are no pens at all, so a caller must expect null; both range checks test
    // for it before they ask for the size.
    if (!frame)
        return nullptr;
    if (frame->m_pPenList)
        return frame->m_pPenList;
    // The cast gives null for no active document as well as for one of another class, and both
    // fall through to the system's pens. The pointer returned leads into the document itself, so a
    // write through it changes that document.
    if (auto* doc = dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()))
        return &doc->GetDocParam().GetPenList();
    return &CParaMgr::Instance()->m_vecPens;
}

}  // namespace

// Answers with pen N, counted from 0. A refusal is only noted in msg, so all requests leave by the
// same lines at the end: "P" is in the reply either way, empty after a refusal, and "S" is 1 only
// while msg is still empty.
void CRemoteCommands::OnGP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GP");
    CBaseFrame* frame = CommandFrame();
    const std::vector<tagPenPar>* pens = CurrentPens(frame);
    int n = 0;
    const char* msg = "";
    // The null test stands before the size test because || stops at the first that holds. With 16
    // pens, 15 is the last number taken and 16 is refused.
    if (!root->GetInt("N", n))
        msg = "[CodeErr]:Not Send N";
    else if (n < 0 || n > 255 || !pens || n >= static_cast<int>(pens->size()))
        msg = "[CodeErr]:N is Over";
    cJSON* par = cJSON_AddObjectToObject(reply.get(), "P");
    if (!*msg) {
        const tagPenPar pen = (*pens)[static_cast<size_t>(n)];
        cJSON_AddNumberToObject(par, "S", pen.fSpeed);
        cJSON_AddNumberToObject(par, "P", pen.fPower);
        cJSON_AddNumberToObject(par, "F", pen.fFreq);
        cJSON_AddNumberToObject(par, "W", pen.nPulseWidth);
        cJSON_AddNumberToObject(par, "C", pen.nColor);
    }
    cJSON_AddNumberToObject(reply.get(), "S", *msg ? 0 : 1);
    AddMsg(reply.get(), msg);
    SendJsonReply(pUser, reply.get());
}

namespace {

// Shows the client the pen in force: the old values when OnSP refuses after finding the pen, the
// new ones once they are stored. cJSON adds a key again rather than replacing it, so this is
// called once a reply.
void AddPen(cJSON* par, const tagPenPar& pen)
{
    cJSON_AddNumberToObject(par, "S", pen.fSpeed);
    cJSON_AddNumberToObject(par, "P", pen.fPower);
    cJSON_AddNumberToObject(par, "F", pen.fFreq);
    cJSON_AddNumberToObject(par, "W", pen.nPulseWidth);
    cJSON_AddNumberToObject(par, "C", pen.nColor);
}

}  // namespace

// Changes pen N of the active document, or of the one titled "DC". The two cases differ on an
// incomplete "P": the active document takes the keys that were sent and answers 1, while another
// document refuses unless all five are there and its file was saved.
void CRemoteCommands::OnSP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SP");
    cJSON* par = cJSON_AddObjectToObject(reply.get(), "P");
    // Sends the reply at once, so each path calls it exactly once, and after AddPen: whatever is
    // put in "P" later would not reach the client.
    auto answer = [&](int ok, const std::string& msg) {
        cJSON_AddNumberToObject(reply.get(), "S", ok);
        AddMsg(reply.get(), msg.c_str());
        SendJsonReply(pUser, reply.get());
    };
    int n = 0;
    if (!root->GetInt("N", n)) {
        answer(0, "[CodeErr]:Not Send N");
        return;
    }
    CBaseFrame* frame = CommandFrame();
    auto* active = frame ? dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()) : nullptr;
    CBaseDoc* target = active;
    std::string title;
    // Without "DC" the target stays the active document. A title that no open document has makes
    // it null, which is refused further down, after N was checked against the frame's pens.
    if (ReadText(root, "DC", title)) {
        target = FindDocByTitle(title, false);
    }
    // Compared with the document active when the request came: its tab is
    // brought forward only after.
    const bool toActive = target && active && target->GetPathName().CompareNoCase(active->GetPathName()) == 0;
    // The tab's index is the target's place in AllDocs, so the third document gives 2. This
    // happens before N and "P" are checked, so a request refused below has already changed the
    // tab.
    if (target && !toActive) {
        const std::vector<CBaseDoc*> docs = AllDocs();
        m_pFrame->ActivateDocTab(int(std::find(docs.begin(), docs.end(), target) - docs.begin()));
    }
    // Another document's own pens: the frame's list follows the tab only as
    // the window gets to it.
    std::vector<tagPenPar>* pens = target && !toActive ? &target->GetDocParam().GetPenList() : CurrentPens(frame);
    if (n < 0 || n > 255 || !pens || n >= static_cast<int>(pens->size())) {
        answer(0, "[CodeErr]:N is Over");
        return;
    }
    if (!target) {
        answer(0, "");
        return;
    }
    // GetNode is reached only when the count is not 0. The object test then turns away an array
    // such as [500, 30], which has elements but no keys.
    std::shared_ptr<CJson> values = root->GetChild("P");
    if (ElementCount(values) == 0 || !cJSON_IsObject(values->GetNode())) {
        answer(0, "[CodeErr]:Not Send P");
        return;
    }
    // A working copy: the stored pen is written once, at the end, so every refusal on the way
    // leaves it as it was and can still report it.
    tagPenPar pen = (*pens)[static_cast<size_t>(n)];
    CDlgMarkMgr* dlg = m_pFrame->GetCommandMarkMgrDlg();
    if (dlg && dlg->m_bUseDefaultParam) {
        AddPen(par, pen);
        answer(0, "[CodeErr]:Current pen Use DefaultParam");
        return;
    }
    int speed = 0, power = 0, width = 0, color = 0;
    double freq = 0.0;
    std::string missing;
    // Keeps the first missing key only, though all five are read: with "P" and "W" left out the
    // text names "P".
    auto need = [&](bool present, const char* key) {
        if (!present && missing.empty())
            missing = std::string("[CodeErr]:Not Send ") + key;
        return present;
    };
    const bool hasS = need(values->GetInt("S", speed), "S");
    const bool hasP = need(values->GetInt("P", power), "P");
    const bool hasF = need(values->GetDouble("F", freq), "F");
    const bool hasW = need(values->GetInt("W", width), "W");
    const bool hasC = need(values->GetInt("C", color), "C");
    // A value the card cannot take changes nothing: a speed of 0 would never
    // end the next mark. The values are checked as they would be stored.
    const char* bad = hasS && !PenParRange::IsSpeedValid(speed)        ? "S"
                      : hasP && !PenParRange::IsPowerValid(power)      ? "P"
                      : hasF && !PenParRange::IsFreqValid(freq)        ? "F"
                      : hasW && !PenParRange::IsPulseWidthValid(width) ? "W"
                                                                       : nullptr;
    // Only values that were sent are checked, and the first bad one in the order S, P, F, W is
    // named; "C" has no range here. One bad value also drops the good ones sent beside it.
    if (bad) {
        AddPen(par, pen);
        answer(0, std::string("[CodeErr]:Bad Value[") + bad + "]");
        return;
    }
    // Another document takes the pen only whole, into its file and the open
    // drawing alike, so that what it marks and what its next save writes
    // agree; nothing changes otherwise.
    if (!toActive) {
        CMarkMgr* mgr = CommandMarkMgr();
        // The order matters: with a key missing the save is not tried, so the file stays
        // untouched. When the save itself fails, or there is no manager, missing is empty and the
        // refusal goes out without a text.
        if (!missing.empty() ||
            !(mgr && mgr->TcpSaveFilePenParList(target->GetPathName(), n, static_cast<unsigned int>(color),
                                                static_cast<float>(speed), static_cast<float>(power),
                                                static_cast<float>(freq), width))) {
            AddPen(par, pen);
            answer(0, missing);
            return;
        }
    }
    // For another document all five are present by now. For the active one a key that was not sent
    // keeps its value: {"S": 800} changes the speed alone.
    if (hasS)
        pen.fSpeed = static_cast<float>(speed);
    if (hasP)
        pen.fPower = static_cast<float>(power);
    if (hasF)
        pen.fFreq = static_cast<float>(freq);
    if (hasW)
        pen.nPulseWidth = width;
    if (hasC)
        pen.nColor = static_cast<unsigned int>(color);
    (*pens)[static_cast<size_t>(n)] = pen;
    if (dlg)
        dlg->UpdatePenListState(n);
    AddPen(par, pen);
    answer(1, "");
}

// Stores the outline values in the active document's set and tells the dialog. All seven keys are
// read and checked before the set is touched, so a refusal leaves it whole.
void CRemoteCommands::OnRP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("RP");
    auto answer = [&](int ok, const std::string& msg) {
        cJSON_AddNumberToObject(reply.get(), "S", ok);
        AddMsg(reply.get(), msg.c_str());
        SendJsonReply(pUser, reply.get());
    };
    if (m_pFrame && m_pFrame->GetCommandDevWorkState() != 0) {
        answer(0, "Under red light or marking.");
        return;
    }
    // The block in the order the keys are read; each value is checked
    // against the set's range table, as the set's file and dialog are.
    static const char* const kKeys[] = {"OUTLINETYPE", "SPEED", "OFFSETX", "OFFSETY", "SCALEX", "SCALEY", "CONTAINS"};
    // values[i] belongs to kKeys[i], and the lines that unpack them use fixed indexes (values[4]
    // is SCALEX), so a key added or moved here must be followed there.
    double values[std::size(kKeys)] = {};
    std::string missing;
    const char* bad = nullptr;
    for (size_t i = 0; i < std::size(kKeys); ++i) {
        // A missing value is never range-checked. Of several bad values the first is named, and a
        // missing key outranks them all because it is answered first.
        if (!root->GetDouble(kKeys[i], values[i]))
            missing = std::string("[CodeErr]:Not Send ") + kKeys[i];  // the last one stands
        else if (!bad && !ZdcParRange::Holds(WideOf(kKeys[i]).GetString(), values[i]))
            bad = kKeys[i];
    }
    // An incomplete block would run the preview with values nobody sent.
    if (!missing.empty()) {
        answer(0, missing);
        return;
    }
    // A speed of 0 or a scale of 1e300 would run a preview that never ends.
    if (bad) {
        answer(0, std::string("[CodeErr]:Bad Value[") + bad + "]");
        return;
    }
    const int type = static_cast<int>(values[0]);
    const double speed = values[1], offX = values[2], offY = values[3], scaleX = values[4], scaleY = values[5];
    const int contains = static_cast<int>(values[6]);
    CBaseFrame* frame = CommandFrame();
    CMarkMgr* mgr = CommandMarkMgr();
    auto* active = frame ? dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()) : nullptr;
    if (!mgr || !active) {
        answer(0, "");
        return;
    }
    {
        // Held from the lookup to the last field, so that no other holder of the lock sees a
        // half-written set, and released before the dialog is told.
        auto lock = mgr->ZdcParLock();
        tagZdcPar* set = mgr->GetZdcParByDocName(active->GetPathName());
        if (!set) {
            answer(0, "");
            return;
        }
        set->nOutlineType = type;
        set->nOutlineReserved[0] = set->nOutlineReserved[1] = 0;
        set->fOutlineSpeed = static_cast<float>(speed);
        set->fOutlineOffsetX = static_cast<float>(offX);
        set->fOutlineOffsetY = static_cast<float>(offY);
        set->fOutlineScaleX = static_cast<float>(scaleX);
        set->fOutlineScaleY = static_cast<float>(scaleY);
        set->nOutlineContains = contains;
    }
    // The dialog object can exist without a window, hence the handle test. PostMessage only queues
    // the message, so the reply says the values are stored, not that the preview has run.
    if (CDlgMarkMcd* dlg = m_pFrame->GetCommandMarkMcd(); dlg && dlg->m_hWnd)
        dlg->PostMessage(WM_MARKMCD_NOTIFY, reinterpret_cast<WPARAM>(dlg), 0);
    answer(1, "");
}

// Each test guards the next, and the move stands last: the card is asked only when the id and both
// coordinates were read and lie within kMaxPlaceMm. With both out of range, X is the one named.
void CRemoteCommands::OnSETPOS(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SETPOS");
    std::string id;
    double x = 0.0, y = 0.0;
    const char* msg = "";
    int ok = 0;
    CMarkMgr* mgr = CommandMarkMgr();
    if (!ReadText(root, "DS", id))
        msg = "[CodeErr]:Not Send Dev";
    else if (!root->GetDouble("X", x) || !root->GetDouble("Y", y))
        msg = "[CodeErr]:Not Send X or Y";
    else if (!WithinLimit(x, kMaxPlaceMm))
        msg = "[CodeErr]:Bad Value[X]";
    else if (!WithinLimit(y, kMaxPlaceMm))
        msg = "[CodeErr]:Bad Value[Y]";
    else
        ok = mgr && mgr->GoToPos(WideOf(id), x, y) ? 1 : 0;  // what the card's move returned
    // A move that failed, or a missing manager, gives 0 with an empty text, which tells it apart
    // from a refused request.
    SendMsgReply(pUser, reply.get(), msg, ok);
}
