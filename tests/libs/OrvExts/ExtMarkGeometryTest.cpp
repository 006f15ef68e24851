// The geometry of the special marks: parts, their paths and the axis moves
// between them.
#include <gtest/gtest.h>

#include <cmath>

#include "BlockParts.h"
#include "CylinderProjection.h"
#include "MarkPart.h"
#include "RotaryParts.h"
#include "RulerParts.h"

namespace {

tagMarkPolyline Poly(std::vector<tagMarkPoint> pts, bool closed = false)
{
    tagMarkPolyline p;
    p.vecPoints = std::move(pts);
    p.bClosed = closed;
    return p;
}

tagMarkPolyline Rect(double x0, double y0, double x1, double y1)
{
    return Poly({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true);
}

// A diameter whose circumference is 100 mm.
const double kD100 = 100.0 / M_PI;

double Extent(const std::vector<tagMarkPolyline>& paths, bool maxX)
{
    tagPathBox b;
    EXPECT_TRUE(PathsBox(paths, b));
    return maxX ? b.x1 : b.x0;
}

TEST(MarkPartTest, ClipKeepsInnerClosedShapesAndCutsCrossingOnes)
{
    struct Case {
        tagMarkPolyline path;
        size_t pieces;
        bool closed;
    } cases[] = {
        {Rect(1, 1, 2, 2), 1, true},       // wholly inside
        {Rect(-1, 1, 2, 2), 1, false},     // cut at x = 0: one open piece
        {Rect(-1, -1, 11, 11), 0, false},  // round the window
        {Poly({{-5, 5}, {15, 5}}), 1, false},
    };
    for (const Case& c : cases) {
        const auto out = ClipPaths({c.path}, 0, 0, 10, 10);
        ASSERT_EQ(out.size(), c.pieces);
        if (!out.empty()) {
            EXPECT_EQ(out[0].bClosed, c.closed);
            EXPECT_GE(Extent(out, false), 0.0);
            EXPECT_LE(Extent(out, true), 10.0);
        }
    }
}

TEST(MarkPartTest, JobPathsCarryAxisStepsAndPassEmptyPartsOn)
{
    std::vector<tagMarkPart> parts(4);
    parts[0].vecPaths = {Poly({{0, 0}, {1, 0}})};
    parts[1].dAxisMove[0] = 30;
    parts[1].vecPaths = {Poly({{0, 0}, {1, 0}})};
    parts[2].dAxisMove[0] = 30;  // nothing here: the move goes on with the next
    parts[3].dAxisMove[0] = 30;
    parts[3].dAxisMove[1] = -5;
    parts[3].vecPaths = {Poly({{0, 0}, {1, 0}})};
    const auto job = PartsToJobPaths(parts);
    ASSERT_EQ(job.size(), 6u);
    EXPECT_EQ(job[1].control.nKind, MARK_CTL_EXTAXIS);
    EXPECT_DOUBLE_EQ(job[1].control.dValue, 30);
    EXPECT_DOUBLE_EQ(job[3].control.dValue, 60);
    EXPECT_EQ(job[4].control.nPort, 1);
    EXPECT_DOUBLE_EQ(job[4].control.dValue, -5);
}

TEST(RotaryPartsTest, SplitByAngleCutsStripsOfTheArcPerStep)
{
    struct Case {
        double step;
        int direction;
        double length;
        size_t parts;
        double move;
        double lastWidth;
    } cases[] = {
        {36, 1, 25, 3, 36, 5},    // 10 mm strips
        {36, -1, 25, 3, -36, 5},  // turning the other way
        {90, 1, 100, 4, 90, 25},  // a whole turn in four
        {360, 1, 60, 1, 0, 60},   // fits in one strip
    };
    for (const Case& c : cases) {
        tagRotaryPar par;
        par.dDiameter = kD100;
        par.nDirection = c.direction;
        const auto parts = SplitByAngle({Poly({{0, 3}, {c.length, 3}})}, par, c.step);
        ASSERT_EQ(parts.size(), c.parts) << c.step;
        const double width = 100.0 * c.step / 360.0;
        for (size_t k = 0; k < parts.size(); ++k) {
            EXPECT_DOUBLE_EQ(parts[k].dAxisMove[0], k ? c.move : 0.0);
            // Each strip is centred on the field's centre line.
            EXPECT_NEAR(Extent(parts[k].vecPaths, false), -width / 2, 1e-9);
        }
        EXPECT_NEAR(Extent(parts.back().vecPaths, true) - Extent(parts.back().vecPaths, false), c.lastWidth, 1e-9);
    }
    tagRotaryPar bad;
    bad.dDiameter = 0;
    EXPECT_TRUE(SplitByAngle({Poly({{0, 0}, {1, 0}})}, bad, 10).empty());
}

TEST(RotaryPartsTest, CharactersAndShapesTurnByTheArcBetweenTheirCentres)
{
    // "o" (two contours, one inside the other) and "l" 25 mm further on.
    const std::vector<tagMarkPolyline> text = {Rect(0, 0, 4, 4), Rect(1, 1, 3, 3), Rect(27, 0, 27.5, 6)};
    const auto chars = GroupByCharacter(text);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[0].size(), 2u);
    tagRotaryPar par;
    par.dDiameter = kD100;
    par.nAxis = 1;
    const auto parts = SplitByGroups(chars, par);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_DOUBLE_EQ(parts[0].dAxisMove[1], 0.0);
    EXPECT_NEAR(parts[1].dAxisMove[1], (27.25 - 2.0) * 3.6, 1e-9);
    EXPECT_NEAR(Extent(parts[1].vecPaths, false), -0.25, 1e-9);

    const auto ring = RingParts(text, par, 4, 90);
    ASSERT_EQ(ring.size(), 4u);
    EXPECT_DOUBLE_EQ(ring[3].dAxisMove[1], 90);
    EXPECT_EQ(ring[3].vecPaths.size(), 3u);
    EXPECT_TRUE(RingParts(text, par, 0, 90).empty());
}

TEST(BlockPartsTest, BlocksRunBackAndForthWithTableMovesBetweenCentres)
{
    // 250 x 120 mm: three columns, two rows of 100 mm blocks.
    const std::vector<tagMarkPolyline> drawing = {Rect(0, 0, 250, 120)};
    tagBlockPar par;
    const auto parts = SplitIntoBlocks(drawing, par);
    ASSERT_EQ(parts.size(), 6u);
    const double moves[6][2] = {{0, 0}, {100, 0}, {100, 0}, {0, -100}, {-100, 0}, {-100, 0}};
    for (size_t k = 0; k < parts.size(); ++k) {
        EXPECT_DOUBLE_EQ(parts[k].dAxisMove[0], moves[k][0]) << k;
        EXPECT_DOUBLE_EQ(parts[k].dAxisMove[1], moves[k][1]) << k;
        for (const auto& p : parts[k].vecPaths)
            for (const auto& pt : p.vecPoints)
                EXPECT_TRUE(std::fabs(pt.x) <= 50 + 1e-9 && std::fabs(pt.y) <= 50 + 1e-9);
    }
    // With an overlap a line cut at a block edge reaches into the next block.
    par.dOverlap = 2;
    const auto over = SplitIntoBlocks({Poly({{0, 120}, {250, 120}})}, par);
    EXPECT_NEAR(Extent(over[0].vecPaths, true), 51, 1e-9);
    EXPECT_NEAR(Extent(over[1].vecPaths, false), -51, 1e-9);
    // Two rows without a Y axis cannot be marked.
    par.nAxisY = -1;
    EXPECT_TRUE(SplitIntoBlocks(drawing, par).empty());
    EXPECT_EQ(SplitIntoBlocks({Rect(0, 0, 250, 50)}, par).size(), 3u);
}

TEST(CylinderProjectionTest, ArcLengthMapsToTheSineOfTheAngle)
{
    struct Case {
        double s;
        bool alongX;
        bool ok;
        double mapped;
    } cases[] = {
        {0, false, true, 0},
        {10 * M_PI / 6, false, true, 5},     // 30 degrees round a 10 mm radius
        {-10 * M_PI / 2, false, true, -10},  // the edge the lens still sees
        {10 * M_PI / 6, true, true, 5},      // cylinder along X: y is bent
        {17, false, false, 0},               // beyond a quarter turn
    };
    for (const Case& c : cases) {
        tagProjectPar par;
        par.dDiameter = 20;
        par.bAxisAlongX = c.alongX;
        const tagMarkPoint pt = c.alongX ? tagMarkPoint{3, c.s} : tagMarkPoint{c.s, 3};
        std::vector<tagMarkPolyline> out;
        ASSERT_EQ(ProjectOntoCylinder({Poly({pt, pt})}, par, out), c.ok) << c.s;
        if (!c.ok) {
            EXPECT_TRUE(out.empty());
            continue;
        }
        const tagMarkPoint got = out[0].vecPoints.back();
        EXPECT_NEAR(c.alongX ? got.y : got.x, c.mapped, 1e-9);
        EXPECT_DOUBLE_EQ(c.alongX ? got.x : got.y, 3);
    }
    // A long line is cut so that it bends with the surface.
    std::vector<tagMarkPolyline> out;
    ASSERT_TRUE(ProjectOntoCylinder({Poly({{-10, 0}, {10, 0}})}, tagProjectPar{}, out));
    EXPECT_GT(out[0].vecPoints.size(), 20u);
}

TEST(RulerPartsTest, TicksGoToTheirStretchAndTheAxisStepsBetween)
{
    tagRulerPar par;
    par.dLength = 120;
    par.dStep = 50;
    par.dTextHeight = 0;
    const auto parts = RulerParts(par);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].vecPaths.size(), 50u);
    EXPECT_EQ(parts[2].vecPaths.size(), 21u);  // 100 to 120 mm, the end tick included
    EXPECT_DOUBLE_EQ(parts[2].dAxisMove[0], 50);
    // Ticks centred on the field: the first stretch from -25 to 24 mm.
    EXPECT_NEAR(Extent(parts[0].vecPaths, false), -25, 1e-9);
    EXPECT_NEAR(parts[0].vecPaths[10].vecPoints[1].y, par.dLong, 1e-9);
    EXPECT_NEAR(parts[0].vecPaths[5].vecPoints[1].y, par.dMiddle, 1e-9);

    par.dTextHeight = 2;
    // Numbers 0, 10, 20, 30 and 40 in seven-segment strokes.
    EXPECT_EQ(RulerParts(par)[0].vecPaths.size(), 50u + 6 + 8 + 11 + 11 + 10);
    EXPECT_EQ(NumberStrokes(8, 0, 0, 2, 0).size(), 7u);

    tagRulerPar bad = par;
    bad.dStep = 0.5;  // shorter than a tick spacing
    EXPECT_TRUE(RulerParts(bad).empty());
    bad = par;
    bad.dLength = -1;
    EXPECT_TRUE(RulerParts(bad).empty());
}

}  // namespace
