// Pens and the head: GP and SETPOS.
#include "BaseDoc.h"
#include "BaseFrame.h"
#include "MarkMgr.h"
#include "ParaMgr.h"
#include "TcpMark.h"
#include "TcpMarkReply.h"

using namespace kvt::remote;

namespace {

// The current pens: the frame's active list, else the active document's,
// else the system's.
const std::vector<tagPenPar>* CurrentPens(CBaseFrame* frame)
{
    if (!frame)
        return nullptr;
    // The pointer returned from here on refers to a list owned elsewhere, so the caller must use
    // it before that owner changes or goes away.
    if (frame->m_pPenList)
        return frame->m_pPenList;
    // With no active document the cast gives null, and the system's pens below are used.
    if (auto* doc = dynamic_cast<CBaseDoc*>(frame->GetActiveDoc()))
        return &doc->GetDocParam().GetPenList();
    return &CParaMgr::Instance()->m_vecPens;
}

}  // namespace

// "N" is a zero-based index that must lie in 0..255 and inside the current list: with 10 pens, 9
// is answered and 10 gets "N is Over". A missing frame leaves no list and gets that same text.
void CTcpMark::OnGP(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("GP");
    CBaseFrame* frame = CommandFrame();
    const std::vector<tagPenPar>* pens = CurrentPens(frame);
    int n = 0;
    const char* msg = "";
    // The null test on the list stands before the size test, which reads through the pointer.
    if (!root->GetInt("N", n))
        msg = "[CodeErr]:Not Send N";
    else if (n < 0 || n > 255 || !pens || n >= static_cast<int>(pens->size()))
        msg = "[CodeErr]:N is Over";
    // Added before the outcome is looked at, so a refused request still carries "P", as an empty
    // object.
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

// The device is checked before the coordinates, so a request lacking both is told about the
// device. A move that fails, or a missing manager, gives "S" 0 with an empty "MSG".
void CTcpMark::OnSETPOS(tagUserInfo* pUser, JsonRoot& root)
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
    else
        ok = mgr && mgr->GoToPos(WideOf(id), x, y) ? 1 : 0;  // what the card's move returned
    AddMsg(reply.get(), msg);
    cJSON_AddNumberToObject(reply.get(), "S", ok);
    SendJsonReply(pUser, reply.get());
}
