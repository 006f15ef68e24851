// The device check of every mark request, with each request's order.
#include "DeviceCheck.h"

#include "BaseFrame.h"
#include "MarkMgr.h"
#include "RemoteCommands.h"
#include "Replies.h"

using namespace kvt::remote;

namespace {

const char* const kDoorOpen = "[CodeErr]:The security door is opened";
const char* const kStopOpen = "[CodeErr]:The Stop Signal is opened";
const char* const kStopOpenLower = "[CodeErr]:The stop signal is opened";
const char* const kDevError = "[CodeErr]:Dev is error";
const char* const kNoShape = "[CodeErr]:no shape exist";

}  // namespace

namespace kvt::remote::devcheck {

// The busy refusal has an empty text, so a caller must judge by the returned step, not by whether
// the text is empty.
const DevCheckOrder kMarkFirst = {{EDevCheck::DoorClosed, kDoorOpen, true},
                                  {EDevCheck::StopReleased, kStopOpen, true},
                                  {EDevCheck::HasShapes, kNoShape, false},
                                  {EDevCheck::Idle, "", false},
                                  {EDevCheck::FitsField, nullptr, true}};
// Neither shapes nor field are checked in this order.
const DevCheckOrder kDocMarkFirst = {
    {EDevCheck::DoorClosed, kDoorOpen, true}, {EDevCheck::StopReleased, kStopOpen, true}, {EDevCheck::Idle, "", false}};
const DevCheckOrder kEditMarkIdle = {{EDevCheck::Idle, "[Code Error]:Is Marking", false}};
// The Idle step is the one in kEditMarkIdle, here run after the two IO checks.
const DevCheckOrder kEditMarkFirst = {{EDevCheck::DoorClosed, kDoorOpen, false},
                                      {EDevCheck::StopReleased, kStopOpenLower, false},
                                      {EDevCheck::Idle, "[Code Error]:Is Marking", false}};
// Known stands first, so the later steps run only with a manager present and an id it knows.
// NamedOnce comes after the IO checks, so a repeated device behind an open door is told about the
// door both times.
const DevCheckOrder kMarkList = {{EDevCheck::Known, kDevError, true},        {EDevCheck::Idle, "Is Marking", true},
                                 {EDevCheck::DoorClosed, kDoorOpen, true},   {EDevCheck::StopReleased, kStopOpen, true},
                                 {EDevCheck::NamedOnce, "Is Marking", true}, {EDevCheck::HasShapes, kNoShape, true},
                                 {EDevCheck::FitsField, nullptr, true}};
// The first five steps of kMarkList, without the shape and field checks.
const DevCheckOrder kOffsetList = {{EDevCheck::Known, kDevError, true},
                                   {EDevCheck::Idle, "Is Marking", true},
                                   {EDevCheck::DoorClosed, kDoorOpen, true},
                                   {EDevCheck::StopReleased, kStopOpen, true},
                                   {EDevCheck::NamedOnce, "Is Marking", true}};
// Differs from kOffsetList only in the stop signal's text.
const DevCheckOrder kDocMarkList = {{EDevCheck::Known, kDevError, true},
                                    {EDevCheck::Idle, "Is Marking", true},
                                    {EDevCheck::DoorClosed, kDoorOpen, true},
                                    {EDevCheck::StopReleased, kStopOpenLower, true},
                                    {EDevCheck::NamedOnce, "Is Marking", true}};

}  // namespace kvt::remote::devcheck

// Runs the steps in order and stops at the first that fails. The result points into the given
// order, which must therefore outlive it; null means that all steps passed, and the refusal is
// then empty.
const tagDevCheck* CRemoteCommands::CheckDevice(const CString& id, const DevCheckOrder& order,
                                                std::set<std::string>& seen, std::string& refusal)
{
    CMarkMgr* mgr = CommandMarkMgr();
    // Reads through both frame and manager without a test. The callers below test the manager
    // first, and CommandMarkMgr gives one only when there is a frame.
    auto ioState = [&] { return CommandFrame()->GetDevIoState(mgr->GetDeviceByID(id)); };
    for (const tagDevCheck& step : order) {
        bool ok = true;
        refusal = step.pRefusal ? step.pRefusal : "";
        switch (step.check) {
            case EDevCheck::Known:
                ok = mgr && mgr->GetDeviceByID(id) != -1;
                break;
            case EDevCheck::Idle:
                ok = !IsMarking(id);
                break;
            case EDevCheck::DoorClosed:
                // Without a manager there is no IO state to read and the step passes, as does
                // StopReleased; Known and HasShapes fail in that case.
                ok = !mgr || ioState().bDoorClosed;
                break;
            case EDevCheck::StopReleased:
                ok = !mgr || ioState().bStopReleased;
                break;
            case EDevCheck::NamedOnce:
                // The insert fails for an id already in the set. An id is recorded only when its
                // check gets this far, so one refused by an earlier step is not counted as named.
                ok = seen.insert(AnsiOf(id)).second;
                break;
            case EDevCheck::HasShapes:
                ok = mgr && mgr->IsShapeExist(id);
                break;
            case EDevCheck::FitsField:
                // Replaces the text set above, which is empty for this step; an empty answer means
                // the drawing fits.
                refusal = FieldRefusal(id);
                ok = refusal.empty();
                break;
        }
        if (!ok)
            return &step;
    }
    refusal.clear();
    return nullptr;
}

// True when a worker runs on the device or its card reports marking. A missing manager or a state
// that cannot be read counts as not marking.
bool CRemoteCommands::IsMarking(const CString& id)
{
    // A worker counts from its start, before its card takes the job.
    if (m_workers.RunsOn(id))
        return true;
    CMarkMgr* mgr = CommandMarkMgr();
    tagMarkerState state;
    return mgr && mgr->GetMarkState(id, state) && state.nState == MARK_STATE_MARKING;
}

// Checks every device, without stopping at the first refusal. With A refused for its door, B
// passing and C refused for having no shapes, refused gains A and C, and msg holds C's text. When
// all pass, msg is left as it was.
bool CRemoteCommands::RefuseDevices(const std::vector<std::string>& ids, const DevCheckOrder& order,
                                    std::vector<std::string>& refused, std::string& msg)
{
    // Shared by all devices of this call, which is how NamedOnce notices a repeat.
    std::set<std::string> seen;
    for (const std::string& ansi : ids) {
        std::string why;
        if (CheckDevice(WideOf(ansi), order, seen, why)) {
            refused.push_back(ansi);
            msg = why;
        }
    }
    return !refused.empty();
}

// False has two meanings that the caller can tell apart by refused: an empty list sets only msg
// and leaves ids untouched, while a failed check also adds the failing devices to refused. On
// true, ids holds the devices to mark, in the order sent.
bool CRemoteCommands::TakeMarkDevices(const std::shared_ptr<CJson>& list, const DevCheckOrder& order,
                                      std::vector<std::string>& ids, std::vector<std::string>& refused,
                                      std::string& msg)
{
    if (ElementCount(list) == 0) {
        msg = "[CodeErr]:Not Send Dev";
        return false;
    }
    ids = ElementTexts(list);
    return !RefuseDevices(ids, order, refused, msg);
}
