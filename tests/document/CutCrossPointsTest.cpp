#include <gtest/gtest.h>

#include "CutCrossPoints.h"
#include "PointsText.h"

using crosscut::Path;
using crosscut::Points;

namespace {

Path Line(std::initializer_list<tagPOINTF> pts, bool cuttable = true)
{
    return Path{{Points(pts)}, cuttable};
}

}  // namespace

// The first path at a crossing is cut, with a gap whose ends lie half the
// cut length from the crossing or at a vertex near that distance; crossings
// at a vertex of the other path are none.
TEST(CutCrossPoints, GapAroundEachCrossing)
{
    const Path vertical = Line({{0, -5}, {0, 5}});
    struct Case {
        const char* name;
        std::vector<Path> paths;
        double length;
        std::string first;  // pieces of the first path; "" when it stays
        bool secondCut;
    };
    const std::vector<Case> cases = {
        {"X crossing", {Line({{-5, 0}, {5, 0}}), vertical}, 1, "[(-5,0)(-0.5,0)][(0.5,0)(5,0)]", false},
        {"at a vertex of the cut path",
         {Line({{-5, 0}, {0, 0}, {5, 0}}), vertical},
         1,
         "[(-5,0)(-0.5,0)][(0.5,0)(5,0)]",
         false},
        // The other path is cut there in its turn: the crossing is at its own vertex.
        {"at a vertex of the other path", {Line({{-5, 0}, {5, 0}}), Line({{0, -5}, {0, 0}, {0, 5}})}, 1, "", true},
        {"a vertex near the gap's end is kept",
         {Line({{-5, 0}, {-0.55f, 0}, {5, 0}}), vertical},
         1,
         "[(-5,0)(-0.55,0)][(0.5,0)(5,0)]",
         false},
        {"three crossings, four pieces",
         {Line({{-5, 0}, {25, 0}}), vertical, Line({{10, -5}, {10, 5}}), Line({{20, -5}, {20, 5}})},
         2,
         "[(-5,0)(-1,0)][(1,0)(9,0)][(11,0)(19,0)][(21,0)(25,0)]",
         false},
        {"a text is not cut but cuts", {Line({{0, -5}, {0, 5}}, false), Line({{-5, 0}, {5, 0}})}, 1, "", true},
        {"no length, no cut", {Line({{-5, 0}, {5, 0}}), vertical}, 0, "", false},
        {"apart", {Line({{-5, 0}, {5, 0}}), Line({{0, 1}, {0, 5}})}, 1, "", false},
    };
    for (const Case& c : cases) {
        const std::vector<crosscut::CutResult> r = crosscut::RemoveCrossPoints(c.paths, c.length);
        ASSERT_EQ(r.size(), c.paths.size()) << c.name;
        EXPECT_EQ(r[0].bCut, !c.first.empty()) << c.name;
        if (r[0].bCut) {
            EXPECT_EQ(kvttest::PiecesText(r[0].pieces), c.first) << c.name;
        }
        EXPECT_EQ(r[1].bCut, c.secondCut) << c.name;
    }
}

// A single step: the first crossing in the order of the cut path's segments.
TEST(CutCrossPoints, SingleStepCutsTheFirstCrossingOnly)
{
    const Points a{{-5, 0}, {5, 0}, {5, 10}, {-5, 10}};
    const Points b{{0, -5}, {0, 15}};
    std::vector<Points> pieces;
    ASSERT_TRUE(crosscut::CutAtFirstCrossing(a, {&b}, 1, pieces));
    EXPECT_EQ(kvttest::PiecesText(pieces), "[(-5,0)(-0.5,0)][(0.5,0)(5,0)(5,10)(-5,10)]");
    pieces.clear();
    EXPECT_FALSE(crosscut::CutAtFirstCrossing(a, {&b}, -1, pieces));
}
