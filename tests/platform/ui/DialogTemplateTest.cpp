#include <gtest/gtest.h>

#include "DialogTemplate.h"

namespace {
constexpr UINT IDD_TAKEN = 9301;
}  // namespace

// An id names one dialog: the same template may come again (each dialog
// registers when first built), another one is refused and the first stays.
TEST(DialogTemplateTest, ATakenIdKeepsItsDialog)
{
    const kvt::DialogTemplate first{L"First", 200, 100, {{kvt::CtrlKind::Edit, 10, 5, 5, 80, 20, L""}}};
    kvt::DialogTemplate second = first;
    second.caption = L"Second";
    kvt::DialogTemplate moved = first;
    moved.controls.front().x = 6;
    EXPECT_TRUE(kvt::RegisterDialogTemplate(IDD_TAKEN, first));
    EXPECT_TRUE(kvt::RegisterDialogTemplate(IDD_TAKEN, first));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(kvt::RegisterDialogTemplate(IDD_TAKEN, second));
    EXPECT_FALSE(kvt::RegisterDialogTemplate(IDD_TAKEN, moved));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("9301"), std::string::npos) << said;
    EXPECT_NE(said.find("First"), std::string::npos) << said;
    EXPECT_NE(said.find("Second"), std::string::npos) << said;
    ASSERT_NE(kvt::FindDialogTemplate(IDD_TAKEN), nullptr);
    EXPECT_EQ(*kvt::FindDialogTemplate(IDD_TAKEN), first);
}
