// Offsets and rotations: MR marks with per-device offset lists, SOR sets the
// manager's offsets, SORM sets them per pair and marks the pair.
#include <algorithm>
#include <cstdio>
#include <set>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "MarkMgr.h"
#include "OrvCADDoc.h"
#include "RemoteCommands.h"
#include "Replies.h"
#include "TcpMarkHost.h"
#include "UserInfo.h"

using namespace kvt::remote;

namespace {

// One offset list from an inner array of "O": missing keys are -1 and 0.
std::vector<tagOffsetPara> OffsetList(cJSON* entries)
{
    // An entry that isn't an object still yields a row with N = -1 and zero offsets, so the list
    // keeps one row per entry, in order. {"X":5} becomes N -1, X 5, Y 0, R 0.
    std::vector<tagOffsetPara> list;
    if (!cJSON_IsArray(entries) && !cJSON_IsObject(entries))
        return list;
    cJSON* entry = nullptr;
    cJSON_ArrayForEach(entry, entries)
    {
        // A key holding something other than a number, such as a string, counts as missing and
        // takes the fallback.
        auto number = [&](const char* key, double fallback) {
            cJSON* item = cJSON_IsObject(entry) ? cJSON_GetObjectItem(entry, key) : nullptr;
            return cJSON_IsNumber(item) ? item->valuedouble : fallback;
        };
        tagOffsetPara para;
        cJSON* n32 = cJSON_IsObject(entry) ? cJSON_GetObjectItem(entry, "N") : nullptr;
        para.N = cJSON_IsNumber(n32) ? n32->valueint : -1;
        para.X = number("X", 0.0);
        para.Y = number("Y", 0.0);
        para.R = number("R", 0.0);
        list.push_back(para);
    }
    return list;
}

// The first offset key of entry ("X", "Y", "R", then with bCentre "CX",
// "CY") whose number a mark cannot take; null when there is none.
const char* BadOffsetKey(cJSON* entry, bool bCentre)
{
    // The order matters: the first three keys are the ones checked without bCentre, and index 2
    // must stay "R", since that index selects the turn limit instead of the place limit.
    static const char* const keys[] = {"X", "Y", "R", "CX", "CY"};
    for (size_t i = 0; i < (bCentre ? 5u : 3u); ++i) {
        cJSON* item = cJSON_IsObject(entry) ? cJSON_GetObjectItem(entry, keys[i]) : nullptr;
        // Missing or non-numeric values pass, as there is no number to hold against a limit.
        if (cJSON_IsNumber(item) && !WithinLimit(item->valuedouble, i == 2 ? kMaxTurnDeg : kMaxPlaceMm))
            return keys[i];
    }
    return nullptr;
}

// The same for every entry of every list of "O"; "O" itself for a list
// with no entry, which no mark can take.
const char* BadOffsetListKey(cJSON* lists)
{
    // Only the entries of a container are judged here; anything else returns null and is left to
    // the caller's later count of lists.
    if (!cJSON_IsArray(lists) && !cJSON_IsObject(lists))
        return nullptr;
    cJSON* entries = nullptr;
    cJSON_ArrayForEach(entries, lists)
    {
        // An object in place of the list ("O":[{"X":5}]) has no entries: its
        // members would pass as entries without keys, marking at offset 0.
        if (!cJSON_IsArray(entries) || !entries->child)
            return "O";
        cJSON* entry = nullptr;
        cJSON_ArrayForEach(entry, entries)
        {
            if (const char* key = BadOffsetKey(entry, false))
                return key;
        }
    }
    return nullptr;
}

}  // namespace

// Works in two phases: the value, device, count and field checks come first, then workers start. A
// refusal for one device therefore leaves the others unstarted too. Each path calls answer once,
// because it adds "DS" to the one shared reply.
void CRemoteCommands::OnMR(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("MR");
    auto answer = [&](const std::vector<std::string>& ids, const std::string& msg, int ok) {
        AddTextArray(reply.get(), "DS", ids);
        SendMsgReply(pUser, reply.get(), msg.c_str(), ok);
    };
    std::shared_ptr<CJson> lists = root->GetChild("O");
    if (!lists) {
        answer({}, "[CodeErr]:Not send O", 0);
        return;
    }
    if (const char* key = BadOffsetListKey(lists->GetNode())) {
        answer({}, std::string("[CodeErr]:Bad Value[") + key + "]", 0);
        return;
    }
    const std::vector<CString> devices = DeviceIds();
    // This has to come before the field checks: FieldRefusal returns an empty text, meaning no
    // objection, when there is no manager.
    if (devices.empty() || !CommandMarkMgr()) {
        answer({}, "[CodeErr]:Not Available Dev", 0);
        return;
    }
    m_pFrame->RefreshShapeLists();
    std::shared_ptr<CMarkStepGroup> group;
    // The group is captured by reference and read at each call, so it must be assigned before the
    // first start of a multi-device request. With a single device it stays null.
    auto start = [&](const CString& id, const std::vector<tagOffsetPara>& offsets) {
        auto arg = std::make_unique<tagMarkThreadArg>();
        arg->pStepGroup = group;
        arg->strDevID = id;
        // The worker shares ownership of the user, so the object outlives this handler for as long
        // as the worker's argument exists.
        arg->pUser = pUser ? pUser->shared_from_this() : nullptr;
        arg->pReplyName = "MRS";
        arg->bOffsetList = true;
        // The list is copied, so a later MR that refills m_vecOffsetLists doesn't change what this
        // worker marks.
        arg->vecOffsets = offsets;
        arg->bRestoresVisible = false;
        StartMarkWorker(std::move(arg));
    };
    // Replaces the member's lists as a whole, one per child of "O" in request order. It is called
    // only once the device and count checks have passed, so a request refused by those leaves the
    // previous lists in place.
    auto fillLists = [&] {
        m_vecOffsetLists.clear();
        for (const std::shared_ptr<CJson>& entries : lists->GetChildren())
            m_vecOffsetLists.push_back(OffsetList(entries->GetNode()));
    };
    std::shared_ptr<CJson> list = root->GetChild("DS");
    if (!list) {
        const CString& id = devices.front();
        const std::string ansi = AnsiOf(id);
        std::set<std::string> seen;
        std::string why;
        if (const tagDevCheck* failed = CheckDevice(id, devcheck::kDocMarkFirst, seen, why))
            answer(failed->bNamesDevice ? std::vector<std::string>{ansi} : std::vector<std::string>{}, why, 0);
        else if (ElementCount(lists) != 1)
            answer({}, "offset num is not one", 0);
        else {
            fillLists();
            if (const std::string why = FieldRefusal(id, &m_vecOffsetLists[0]); !why.empty()) {
                answer({ansi}, why, 0);
                return;
            }
            start(id, m_vecOffsetLists[0]);
            answer({ansi}, "", 1);
        }
        return;
    }
    std::vector<std::string> ids, refused;
    std::string msg;
    if (!TakeMarkDevices(list, devcheck::kOffsetList, ids, refused, msg)) {
        answer(refused, msg, 0);
        return;
    }
    // Lists and devices are paired by position, so ids[m] takes list m. Two devices with three
    // lists are refused rather than partly matched.
    if (ElementCount(lists) != static_cast<int>(ids.size())) {
        answer({}, "dev number is not = offsetValue", 0);
        return;
    }
    fillLists();
    // Runs through all devices before the start loop: if the second is refused, the first has not
    // begun.
    for (size_t m = 0; m < ids.size(); ++m)
        if (const std::string why = FieldRefusal(WideOf(ids[m]), &m_vecOffsetLists[m]); !why.empty()) {
            answer({ids[m]}, why, 0);
            return;
        }
    group = StepGroupOf(ids.size());
    for (size_t m = 0; m < ids.size(); ++m)
        start(WideOf(ids[m]), m_vecOffsetLists[m]);
    answer(ids, "", 1);
}

// Changes the manager's shared offsets from the request's keys and returns them as text, or an
// empty text without a manager. pDoc serves only to find a default centre. Values are set, not
// added, so applying the same request twice gives the same result.
std::string CRemoteCommands::ApplyOffsetRequest(JsonRoot& root, CBaseDoc* pDoc)
{
    CMarkMgr* mgr = CommandMarkMgr();
    if (!mgr)
        return std::string();
    // Stays all zero when pDoc is not a COrvCADDoc; the default centre is then simply the offset
    // (x, y).
    Gdiplus::RectF bounds{};
    if (auto* drawing = dynamic_cast<COrvCADDoc*>(pDoc))
        drawing->GetShapesBounds(bounds, false);
    double r, x, y, cx, cy;
    double value = 0.0;
    // Each value given replaces the manager's own, the others stay.
    if (root->GetDouble("X", value)) {
        // The setter takes all five values at once, so each step reads the current ones back
        // first; this also keeps what the step before has just set.
        mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
        mgr->SetOffsetValues(r, value, y, cx, cy);
    }
    if (root->GetDouble("Y", value)) {
        mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
        mgr->SetOffsetValues(r, x, value, cx, cy);
    }
    if (root->GetDouble("R", value)) {
        mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
        mgr->SetOffsetValues(value, x, y, cx, cy);
    }
    double newCx = 0.0, newCy = 0.0;
    mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
    // The centre is taken from the request only when both keys are given. CX alone is dropped and
    // the centre is computed instead, replacing the manager's previous one.
    if (root->GetDouble("CX", newCx) && root->GetDouble("CY", newCy)) {
        mgr->SetOffsetValues(r, x, y, newCx, newCy);
    } else {
        // The middle of the document's shapes, moved by the offset.
        const float halfW = bounds.Width * 0.5f;
        const float halfH = bounds.Height * 0.5f;
        // Half the height is subtracted, so bounds.Y is taken as the edge with the greater y. With
        // X 10, Y 40, width 20, height 10 and an offset of (5, -2), the centre is 10 + 5 + 10 = 25
        // and 40 - 2 - 5 = 33.
        mgr->SetOffsetValues(r, x, y, double(bounds.X) + x + double(halfW), double(bounds.Y) + y - double(halfH));
    }
    // Read back so that the report shows what the manager holds, including values the request left
    // alone.
    mgr->GetOffsetValues(&r, &x, &y, &cx, &cy);
    char report[1024];
    std::snprintf(report, sizeof report, "R = %f,X = %f,Y = %f,CX = %f,CY = %f", r, x, y, cx, cy);
    return report;
}

void CRemoteCommands::OnSOR(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SOR");
    std::string title, msg;
    int ok = 0;
    CBaseDoc* doc = nullptr;
    if (!ReadText(root, "DC", title)) {
        msg = "[Code Error]:Not Send Doc";
    } else if (!(doc = FindDocByTitle(title, false)) || !CommandMarkMgr()) {
        msg = "[Code Error]:Not find Doc[" + title + "]";
    } else if (const char* key = BadOffsetKey(root->GetNode(), true)) {
        msg = std::string("[Code Error]:Bad Value[") + key + "]";
    } else {
        // On success the message carries the resulting values; no mark is started.
        msg = ApplyOffsetRequest(root, doc);
        ok = 1;
    }
    cJSON_AddNumberToObject(reply.get(), "S", ok);
    AddMsg(reply.get(), msg.c_str());
    SendJsonReply(pUser, reply.get());
}

void CRemoteCommands::OnSORM(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SORM");
    auto answer = [&](int ok, const std::string& msg) {
        cJSON_AddNumberToObject(reply.get(), "S", ok);
        AddMsg(reply.get(), msg.c_str());
        SendJsonReply(pUser, reply.get());
    };
    std::shared_ptr<CJson> pairs = root->GetChild("P");
    const int count = ElementCount(pairs);
    const std::vector<CString> devices = DeviceIds();
    CMarkMgr* mgr = CommandMarkMgr();
    if (devices.empty() || !mgr) {
        answer(0, "[Code Error]:Not DEV");
        return;
    }
    // Ends a request without pairs with S 0 and an empty message, before pairs is dereferenced
    // below.
    if (count == 0) {
        answer(0, "");
        return;
    }
    if (const char* key = BadOffsetKey(root->GetNode(), true)) {
        answer(0, std::string("[Code Error]:Bad Value[") + key + "]");
        return;
    }
    // Every pair is checked before any offset is set or any mark starts.
    struct tagPair {
        CString strDevID;
        CBaseDoc* pDoc = nullptr;
    };
    std::vector<tagPair> work;
    // One set serves the whole loop, so the device check is handed the same set for each pair.
    std::set<std::string> seen;
    for (const std::shared_ptr<CJson>& pair : pairs->GetChildren()) {
        std::string dev, title;
        if (!ReadText(pair, "DEV", dev)) {
            answer(0, "[Code Error]:Not Send DEV");
            return;
        }
        const CString id = WideOf(dev);
        if (std::find(devices.begin(), devices.end(), id) == devices.end()) {
            answer(0, "device " + dev + " not found");
            return;
        }
        if (!ReadText(pair, "DC", title)) {
            answer(0, "[Code Error]:Not Send Doc");
            return;
        }
        CBaseDoc* doc = FindDocByTitle(title, false);
        if (!doc) {
            answer(0, "Doc " + title + " not found");
            return;
        }
        std::string why;
        if (CheckDevice(id, devcheck::kDocMarkList, seen, why)) {
            answer(0, why);
            return;
        }
        work.push_back({id, doc});
    }
    // Each pair's offsets and binding are set, and its drawing checked
    // against the field, before any mark starts; a failure puts the
    // offsets and every binding back and starts nothing.
    std::vector<CString> ids;
    for (const tagPair& pair : work)
        ids.push_back(pair.strDevID);
    const Bindings saved = SaveBindings(ids);
    double before[5];
    // The order is R, X, Y, CX, CY, the same as in dOffsets and in the call that puts them back.
    // Both this and the saved bindings must be taken before the loop below alters them.
    mgr->GetOffsetValues(&before[0], &before[1], &before[2], &before[3], &before[4]);
    auto refuse = [&](const std::string& why) {
        RestoreBindings(saved);
        mgr->SetOffsetValues(before[0], before[1], before[2], before[3], before[4]);
        answer(0, why);
    };
    std::string msg;
    std::vector<std::unique_ptr<tagMarkThreadArg>> args;
    for (const tagPair& pair : work) {
        // Each mark carries the values set for its own pair.
        msg = ApplyOffsetRequest(root, pair.pDoc);
        auto arg = std::make_unique<tagMarkThreadArg>();
        // Copied out at once, because the next pair overwrites the manager's values.
        mgr->GetOffsetValues(&arg->dOffsets[0], &arg->dOffsets[1], &arg->dOffsets[2], &arg->dOffsets[3],
                             &arg->dOffsets[4]);
        // The two calls signal failure in opposite ways: nonzero here, zero from AssocDocToDev.
        if (mgr->DeAllDocFromDev(pair.strDevID) != 0) {
            refuse("[CodeErr]:Clear Associate fail");
            return;
        }
        if (mgr->AssocDocToDev(pair.pDoc->GetPathName(), pair.strDevID) == 0) {
            refuse("[CodeErr]:Associate fail");
            return;
        }
        arg->strDevID = pair.strDevID;
        arg->pUser = pUser ? pUser->shared_from_this() : nullptr;
        arg->bOwnOffsets = true;
        args.push_back(std::move(arg));
    }
    m_pFrame->RefreshShapeLists();
    for (const auto& arg : args)
        if (const std::string why = FieldRefusal(arg->strDevID, nullptr, arg->dOffsets); !why.empty()) {
            refuse(why);
            return;
        }
    const std::shared_ptr<CMarkStepGroup> group = StepGroupOf(args.size());
    for (auto& arg : args) {
        // Set before the move, after which arg is null.
        arg->pStepGroup = group;
        StartMarkWorker(std::move(arg));
    }
    // After success the manager keeps the last pair's offsets, which are also the ones reported.
    answer(1, msg);
}
