/*
 * Decides whether a special marking or device command is enabled, by finding its id in one
 * constant table and testing the need listed there against a snapshot of the user's right, the
 * first card's model and the active document. Both public functions share the same lookup, so a
 * command counts as special exactly when it has a row.
 */
#include "MarkCommandRules.h"

#include "CommandIds.h"

namespace {

enum class Needs { RightModelDoc, RightDoc, Right, RightModel, Never, Always };

struct tagSpecialRule {
    UINT nID;
    Needs needs;
};

// The search stops at the first match, so a second row for the same id would have no effect.
constexpr tagSpecialRule kSpecialRules[] = {
    {ID_AXIS_MOVE_TEST, Needs::RightModelDoc},
    {ID_MARK_ROTATE, Needs::RightModelDoc},
    {ID_MARK_SUPER_RULER, Needs::RightModelDoc},
    {ID_MARK_EXTAXIS, Needs::RightModelDoc},
    {ID_MARK_TEXT, Needs::RightModelDoc},
    {ID_MARK_RING, Needs::RightModelDoc},
    {ID_MARK_MATERIAL, Needs::RightDoc},
    {ID_MARK_FILES, Needs::Right},
    {ID_MARK_MOVE, Needs::RightModel},
    {ID_MARK_CUT, Needs::RightModelDoc},
    {ID_TCP_MARK_SERVER, Needs::Right},
    {ID_MARK_PROJECT, Needs::RightDoc},
    {ID_CALIB_NINE, Needs::Right},
    {ID_CALIB_GRID, Needs::Never},
    {ID_FIRMWARE_UPGRADE, Needs::Never},
    {ID_DEVICE_MANAGER, Needs::Always},
};

const tagSpecialRule* FindSpecialRule(UINT nID)
{
    for (const tagSpecialRule& r : kSpecialRules)
        if (r.nID == nID)
            return &r;
    return nullptr;
}

}  // namespace

bool IsSpecialMarkCommand(UINT nID)
{
    return FindSpecialRule(nID) != nullptr;
}

bool IsSpecialMarkEnabled(UINT nID, const tagSpecialMarkState& s)
{
    const tagSpecialRule* rule = FindSpecialRule(nID);
    if (!rule)
        return false;
    switch (rule->needs) {
        case Needs::RightModelDoc:
            // With the right, a document and a 64K_R first card, ID_MARK_TEXT is off here while
            // ID_MARK_MATERIAL stays on.
            return s.bRight && !s.bFirst64KR && s.bHasDoc;
        case Needs::RightDoc:
            return s.bRight && s.bHasDoc;
        case Needs::Right:
            return s.bRight;
        case Needs::RightModel:
            return s.bRight && !s.bFirst64KR;
        case Needs::Never:
            return false;
        case Needs::Always:
            return true;
    }
    return false;
}
