// The card model's rules of the card checks: the firmware each model needs
// at least and which models have a stand-alone mode to leave.
#include <gtest/gtest.h>

#include "CardCheckRules.h"

namespace {

TEST(CardCheckRulesTest, FirmwareBelowTheModelsMinimumNeedsAnUpdate)
{
    const struct {
        int model;
        WORD firmware;
        bool tooOld;
    } cases[] = {
        {2, 8, true},  {2, 9, false},  {3, 30, true}, {3, 31, false}, {5, 72, true}, {5, 73, false},
        {6, 72, true}, {6, 73, false}, {7, 32, true}, {7, 33, false}, {8, 32, true}, {8, 33, false},
        {4, 0, false}, {0, 0, false},  {9, 0, false}, {14, 0, false}, {1, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.tooOld, CardFirmwareTooOld(c.model, c.firmware)) << c.model << " " << c.firmware;
}

TEST(CardCheckRulesTest, ModelsSixToThirteenButSevenHaveAWorkMode)
{
    for (int model = 0; model <= 16; ++model)
        EXPECT_EQ(model >= 6 && model <= 13 && model != 7, CardModelHasWorkMode(model)) << model;
}

}  // namespace
