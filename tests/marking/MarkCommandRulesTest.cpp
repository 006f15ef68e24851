// When the sixteen special-marking and device commands are enabled, over
// every combination of right 7, a first card of the 64K_R model and an
// active document.
#include <gtest/gtest.h>

#include "CommandIds.h"
#include "MarkCommandRules.h"

namespace {

// Columns: right, 64K_R first card, active document, as bits 2, 1, 0 of
// the state number; each row lists the enabled states.
struct tagRuleCase {
    UINT nID;
    std::vector<int> enabledStates;
};

// Right + not 64K_R + document: state 0b101 only.
const std::vector<int> kModelDoc = {5};
const tagRuleCase kRuleCases[] = {
    {ID_AXIS_MOVE_TEST, kModelDoc},
    {ID_MARK_ROTATE, kModelDoc},
    {ID_MARK_SUPER_RULER, kModelDoc},
    {ID_MARK_EXTAXIS, kModelDoc},
    {ID_MARK_TEXT, kModelDoc},
    {ID_MARK_RING, kModelDoc},
    {ID_MARK_CUT, kModelDoc},
    {ID_MARK_MATERIAL, {5, 7}},
    {ID_MARK_PROJECT, {5, 7}},
    {ID_MARK_FILES, {4, 5, 6, 7}},
    {ID_TCP_MARK_SERVER, {4, 5, 6, 7}},
    {ID_CALIB_NINE, {4, 5, 6, 7}},
    {ID_MARK_MOVE, {4, 5}},
    {ID_CALIB_GRID, {}},
    {ID_FIRMWARE_UPGRADE, {}},
    {ID_DEVICE_MANAGER, {0, 1, 2, 3, 4, 5, 6, 7}},
};

TEST(MarkCommandRulesTest, EachCommandFollowsItsRuleInEveryState)
{
    ASSERT_EQ(16u, std::size(kRuleCases));
    for (const tagRuleCase& c : kRuleCases) {
        EXPECT_TRUE(IsSpecialMarkCommand(c.nID)) << c.nID;
        for (int state = 0; state < 8; ++state) {
            tagSpecialMarkState s;
            s.bRight = (state & 4) != 0;
            s.bFirst64KR = (state & 2) != 0;
            s.bHasDoc = (state & 1) != 0;
            const bool expected =
                std::find(c.enabledStates.begin(), c.enabledStates.end(), state) != c.enabledStates.end();
            EXPECT_EQ(expected, IsSpecialMarkEnabled(c.nID, s)) << "command " << c.nID << " state " << state;
        }
    }
    // Any other command is not ruled here.
    EXPECT_FALSE(IsSpecialMarkCommand(ID_LASER_MARK));
    EXPECT_FALSE(IsSpecialMarkEnabled(ID_LASER_MARK, {true, false, true}));
}

}  // namespace
