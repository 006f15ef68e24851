/*
 * Runs CCutTool::TrimAt over a table of open and closed paths, comparing its return value and the
 * text of the pieces left. An empty want stands for both a false return and no pieces.
 */
#include <gtest/gtest.h>

#include "CutTool.h"
#include "PointsText.h"

// The part of the path around the click between its nearest crossings goes.
TEST(CutTool, TrimBetweenNearestCrossings)
{
    const CCutTool::Points line{{0, 0}, {30, 0}};
    const std::vector<CCutTool::Points> walls{{{10, -5}, {10, 5}}, {{20, -5}, {20, 5}}};
    struct Case {
        const char* name;
        CCutTool::Points path;
        bool closed;
        std::vector<CCutTool::Points> others;
        tagPOINTF click;
        std::string want;  // "" when nothing is trimmed
    };
    const CCutTool::Points box{{0, 0}, {30, 0}, {30, 10}, {0, 10}};
    // In the closed case the wall at x=15 crosses the box at (15,0) and (15,10). The click at
    // (30,5) removes the right half, so one open piece remains, running from (15,10) round the
    // left side to (15,0).
    const std::vector<Case> cases = {
        {"middle part", line, false, walls, {15, 0}, "[(0,0)(10,0)][(20,0)(30,0)]"},
        {"up to the end", line, false, walls, {25, 0}, "[(0,0)(20,0)]"},
        {"from the start", line, false, walls, {5, 0}, "[(10,0)(30,0)]"},
        {"no crossing", line, false, {{{0, 5}, {30, 5}}}, {15, 0}, ""},
        {"closed, the side clicked goes", box, true, {{{15, -5}, {15, 15}}}, {30, 5}, "[(15,10)(0,10)(0,0)(15,0)]"},
        {"closed, crossed once only", box, true, {{{15, -5}, {15, 5}}}, {30, 5}, ""},
    };
    for (const Case& c : cases) {
        std::vector<CCutTool::Points> pieces;
        EXPECT_EQ(CCutTool::TrimAt(c.path, c.closed, c.others, c.click, pieces), !c.want.empty()) << c.name;
        EXPECT_EQ(kvttest::PiecesText(pieces), c.want) << c.name;
    }
}
