// The cards' inputs and outputs: GIS, GOS and SOS.
#include <cmath>
#include <cstdint>

#include "MarkMgr.h"
#include "RemoteCommands.h"
#include "Replies.h"

using namespace kvt::remote;

void CRemoteCommands::OnGIS(tagUserInfo* pUser, JsonRoot& root)
{
    SendPortWords(pUser, root, "GIS", "I", false);
}

void CRemoteCommands::OnGOS(tagUserInfo* pUser, JsonRoot& root)
{
    SendPortWords(pUser, root, "GOS", "O", true);
}

// Lists the port word of each device in "DS" that the manager knows. The reply succeeds even when
// none is known and the array is empty, so a client has to compare the ids it gets back with those
// it sent.
void CRemoteCommands::SendPortWords(tagUserInfo* pUser, JsonRoot& root, const char* pName, const char* pArray,
                                    bool bOutputs)
{
    JsonPtr reply = NewReply(pName);
    cJSON* words = cJSON_AddArrayToObject(reply.get(), pArray);
    CMarkMgr* mgr = CommandMarkMgr();
    std::shared_ptr<CJson> list = root->GetChild("DS");
    const char* msg = "";
    int ok = 0;
    if (DeviceIds().empty()) {
        msg = "[CodeErr]:Not Available Dev";
    } else if (!list) {
        msg = "[CodeErr]:No Dev";
    } else {
        // An id that names no device is left out.
        for (const std::string& ansi : ElementTexts(list)) {
            const CString id = WideOf(ansi);
            if (mgr->GetDeviceByID(id) == -1)
                continue;
            cJSON* item = cJSON_CreateObject();
            cJSON_AddStringToObject(item, "DS", ansi.c_str());
            cJSON_AddNumberToObject(item, "S",
                                    bOutputs ? mgr->GetOutPortState(id, true) : mgr->GetInPortState(id, false));
            // The array owns the item from here on, so it is not freed.
            cJSON_AddItemToArray(words, item);
        }
        ok = 1;
    }
    SendMsgReply(pUser, reply.get(), msg, ok);
}

namespace {

// "P" is a 32-bit word of which bits 0 to 7 are the outputs: -1, 2^40 or
// 1e300 (which would read as all bits set) switch nothing on, and neither
// does the rest of the request.
bool HasBadPortWord(const std::shared_ptr<CJson>& list)
{
    // The whole list is looked through before OnSOS writes any output, so a bad word in the last
    // item also holds back the first. A "P" that is absent or no number is not counted as bad
    // here; the loop in OnSOS deals with it.
    for (const std::shared_ptr<CJson>& item : list->GetChildren()) {
        cJSON* word = item ? cJSON_GetObjectItem(item->GetNode(), "P") : nullptr;
        // valuedouble is tested because cJSON clamps valueint to the int range, which would hide
        // an overflow. 5 passes, 5.5 fails against its floor and 2147483648 is one over the limit.
        if (cJSON_IsNumber(word) && !(word->valuedouble >= 0 && word->valuedouble <= INT32_MAX &&
                                      word->valuedouble == std::floor(word->valuedouble)))
            return true;
    }
    return false;
}

}  // namespace

void CRemoteCommands::OnSOS(tagUserInfo* pUser, JsonRoot& root)
{
    JsonPtr reply = NewReply("SOS");
    cJSON* words = cJSON_AddArrayToObject(reply.get(), "O");
    CMarkMgr* mgr = CommandMarkMgr();
    std::shared_ptr<CJson> list = root->GetChild("DS");
    std::string msg;
    int ok = 0;
    if (DeviceIds().empty()) {
        msg = "[CodeErr]:Not Available Dev";
    } else if (!list) {
        msg = "[CodeErr]:No Dev";
    } else if (HasBadPortWord(list)) {
        msg = "[CodeErr]:Bad Value[P]";
    } else {
        bool unknown = false;
        for (const std::shared_ptr<CJson>& item : list->GetChildren()) {
            std::string ansi;
            int bits = 0;
            // Such an item is skipped and leaves its text in msg, but unlike an unknown device it
            // does not force the result to 0 if another device was switched.
            if (!ReadText(item, "DS", ansi) || !item->GetInt("P", bits)) {
                msg = "[CodeErr]:No Dev";
                continue;
            }
            const CString id = WideOf(ansi);
            // Outputs are set only on a device looked up first: never on a guess.
            if (mgr->GetDeviceByID(id) == -1) {
                msg = "[CodeErr]:Dev is error";
                unknown = true;
                continue;
            }
            ok = 1;
            // All eight outputs are written, not only the set bits: a "P" of 5 turns 0 and 2 on
            // and the other six off.
            for (int j = 0; j < 8; ++j)
                mgr->SetPortOutput(id, j, (bits >> j) & 1, -1);
            cJSON* word = cJSON_CreateObject();
            cJSON_AddStringToObject(word, "DS", ansi.c_str());
            // Read back after the writes, so the client gets the state the manager reports and not
            // an echo of its request.
            cJSON_AddNumberToObject(word, "S", mgr->GetOutPortState(id, true));
            cJSON_AddItemToArray(words, word);
        }
        // Done after the loop, since a good device later in the list would set ok to 1 again. The
        // known devices have been switched and are listed all the same.
        if (unknown)
            ok = 0;
    }
    SendMsgReply(pUser, reply.get(), msg.c_str(), ok);
}
