#include <gtest/gtest.h>

#include "AutoConnectPaths.h"
#include "PointsText.h"

using autoconn::Points;

// Which ends meet, in the order of preference, with the coinciding point
// once (only when the list appended has more than two points).
TEST(AutoConnectPaths, JoinRules)
{
    struct Case {
        const char* name;
        std::vector<Points> paths;
        double gap;
        std::string want;  // the one result; "" when nothing is joined
    };
    const std::vector<Case> cases = {
        {"end to start within 0.04", {{{0, 0}, {1, 0}}, {{1.04f, 0}, {2, 0}}}, 0.05, "(0,0)(1,0)(1.04,0)(2,0)"},
        {"0.06 apart stays", {{{0, 0}, {1, 0}}, {{1.06f, 0}, {2, 0}}}, 0.05, ""},
        {"distance is the larger difference",
         {{{0, 0}, {1, 0}}, {{1.04f, 0.04f}, {2, 0}}},
         0.05,
         "(0,0)(1,0)(1.04,0.04)(2,0)"},
        {"start to end", {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0.01f}}}, 0.05, "(0,0)(1,0.01)(1,0)(2,0)"},
        {"start to start", {{{1, 0}, {2, 0}}, {{1, 0.01f}, {0, 0}}}, 0.05, "(2,0)(1,0)(1,0.01)(0,0)"},
        {"end to end", {{{0, 0}, {1, 0}}, {{2, 0}, {1, 0.01f}}}, 0.05, "(0,0)(1,0)(1,0.01)(2,0)"},
        {"coinciding point once", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}, {3, 0}}}, 0.05, "(0,0)(1,0)(2,0)(3,0)"},
        {"two points keep the joint twice", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, 0.05, "(0,0)(1,0)(1,0)(2,0)"},
        {"three in a row",
         {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}, {{1, 0}, {1.5f, 1}, {2, 0}}},
         0.05,
         "(0,0)(1,0)(1.5,1)(2,0)(2,0)(3,0)"},
        {"a negative gap joins nothing", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}}, -1, ""},
    };
    for (const Case& c : cases) {
        const std::vector<autoconn::Joined> r = autoconn::AutoConnect(c.paths, c.gap);
        if (c.want.empty()) {
            EXPECT_TRUE(r.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(r.size(), 1u) << c.name;
        EXPECT_EQ(kvttest::PointsText(r[0].points), c.want) << c.name;
        EXPECT_EQ(r[0].sources.front(), 0u) << c.name;
        EXPECT_FALSE(r[0].bClosed) << c.name;
    }
}

// A path of more than two points whose ends are within the gap closes;
// two points do not; an outline already closed has no free ends.
TEST(AutoConnectPaths, ClosingRules)
{
    const Points open3{{0, 0}, {10, 0}, {10, 10}, {0.03f, 0.02f}};
    std::vector<autoconn::Joined> r = autoconn::AutoConnect({open3}, 0.05);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].bClosed);
    EXPECT_EQ(kvttest::PointsText(r[0].points), kvttest::PointsText(open3) + "(0,0)");

    EXPECT_TRUE(autoconn::AutoConnect({{{0, 0}, {0.03f, 0}}}, 0.05).empty());

    const Points closed{{0, 0}, {10, 0}, {10, 10}, {0, 0}};
    const Points line{{0.02f, 0}, {-5, 0}};
    r = autoconn::AutoConnect({closed, line}, 0.05);
    EXPECT_TRUE(r.empty());

    // Two halves of an outline make a closed one, which takes no more.
    r = autoconn::AutoConnect({{{0, 0}, {5, 5}, {10, 0}}, {{10, 0}, {5, -5}, {0, 0}}, {{0, 0}, {-5, 0}}}, 0.05);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_TRUE(r[0].bClosed);
    EXPECT_EQ(r[0].sources, (std::vector<size_t>{0, 1}));
}
