// Hatch fills: lines at angle and spacing, clipped to the outline, holes empty.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>

#include "CombineShape.h"
#include "FilledShape.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Rectangle.h"

namespace {
// Shared test area of 100 - 16 = 84 square units, used by the row count test and again by the scan
// order test.
QPainterPath SquareWithHole()
{
    QPainterPath p;
    p.addRect(QRectF(0, 0, 10, 10));
    p.addRect(QRectF(3, 3, 4, 4));
    // Both rectangles wind the same way, so a winding fill would treat the inner one as solid.
    // Odd-even counts two crossings inside it and leaves it empty.
    p.setFillRule(Qt::OddEvenFill);
    return p;
}
}  // namespace

TEST(FilledShapeTest, HatchOfASquareWithAHoleLeavesTheHoleEmpty)
{
    FILLED_PARS par;
    par.sets[0].dSpacing = 1.0;
    par.sets[0].dAngle = 0;
    const auto lines = ComputeHatchLines(SquareWithHole(), par);
    // Rows at y = 0.5 .. 9.5: 10 rows, the 4 through the hole split in two.
    EXPECT_EQ(lines.size(), 14u);
    double total = 0;
    for (const QPolygonF& l : lines) {
        // Must be an ASSERT, since the lines below index both ends.
        ASSERT_EQ(l.size(), 2);
        EXPECT_NEAR(l[0].y(), l[1].y(), 1e-6);
        // An unsplit row such as y = 3.5 from x = 0 to 10 has its midpoint at x = 5, inside the
        // hole, so the midpoint is enough to catch it.
        const QPointF mid = (l[0] + l[1]) / 2;
        EXPECT_FALSE(QRectF(3, 3, 4, 4).contains(mid)) << "a line crosses the hole";
        EXPECT_GE(std::min(l[0].x(), l[1].x()), -1e-6);
        EXPECT_LE(std::max(l[0].x(), l[1].x()), 10 + 1e-6);
        total += std::fabs(l[1].x() - l[0].x());
    }
    // Six full rows of 10 plus four split rows of 3 + 3 give 60 + 24 = 84.
    EXPECT_NEAR(total, 10 * 10 - 4 * 4, 1e-3);  // area / spacing
}

TEST(FilledShapeTest, AnglesSpacingsAndSetsCombine)
{
    struct Case {
        double angle, spacing;
        bool second;
        // Area divided by spacing, so 100 / 0.5 = 200, whatever the angle.
        double expectLength;  // total line length inside a 10 x 10 square
    };
    const std::vector<Case> cases = {
        {0, 0.5, false, 200},
        {90, 1, false, 100},
        {45, 1, false, 100},
        {0, 1, true, 200},  // a second set across doubles the length
    };
    QPainterPath square;
    square.addRect(QRectF(0, 0, 10, 10));
    for (const Case& c : cases) {
        FILLED_PARS par;
        par.sets[0].dAngle = c.angle;
        par.sets[0].dSpacing = c.spacing;
        // The other cases leave the second set alone and so also check that it is off by default;
        // otherwise their totals would come out too long.
        if (c.second) {
            par.sets[1].bEnable = 1;
            par.sets[1].dAngle = 90;
            par.sets[1].dSpacing = 1;
        }
        double total = 0;
        for (const QPolygonF& l : ComputeHatchLines(square, par))
            total += std::hypot(l[1].x() - l[0].x(), l[1].y() - l[0].y());
        // The tolerance is relative, 6 units on 200, because slanted rows only sample the area and
        // their sum need not equal it exactly.
        EXPECT_NEAR(total, c.expectLength, c.expectLength * 0.03) << c.angle << " " << c.spacing;
    }
    FILLED_PARS none;
    none.sets[0].dSpacing = 0;  // unusable spacing gives no lines, not a hang
    EXPECT_TRUE(ComputeHatchLines(square, none).empty());
}

TEST(FilledShapeTest, LinesComeInScanOrderAndAlternateWhenBidirectional)
{
    // Several pieces a line (the hole, the rings), lines at slants: the order
    // is line by line, each line's pieces left to right, the pieces of every
    // other line reversed when bidirectional.
    QPainterPath rings;
    // Neighbouring centres are about 7.6 apart, less than two radii of 4, so the outer circles
    // overlap. Odd-even empties the overlaps, which breaks rows into more pieces than the ring
    // holes alone would.
    for (int i = 0; i < 6; ++i) {
        rings.addEllipse(QPointF(i * 7.0, (i % 2) * 3.0), 4, 4);
        rings.addEllipse(QPointF(i * 7.0, (i % 2) * 3.0), 2, 2);
    }
    rings.setFillRule(Qt::OddEvenFill);
    struct Case {
        QPainterPath area;
        double angle;
        int bidirectional;
    };
    const std::vector<Case> cases = {
        {SquareWithHole(), 0, 0}, {SquareWithHole(), 0, 1}, {SquareWithHole(), 30, 1}, {rings, 0, 1},
        {rings, 135, 0},          {rings, 250, 1},
    };
    for (const Case& c : cases) {
        FILLED_PARS par;
        par.sets[0].dAngle = c.angle;
        par.sets[0].dSpacing = 0.3;
        par.sets[0].nBidirectional = c.bidirectional;
        const auto lines = ComputeHatchLines(c.area, par);
        // Keeps the checks in the loop below from passing on an empty or nearly empty result.
        ASSERT_GT(lines.size(), 20u) << c.angle;
        // Into the frame where the lines run along x.
        QTransform frame;
        // Turning back by the hatch angle makes each line horizontal: y then tells the scan line
        // and x the position along it.
        frame.rotate(-c.angle);
        // row counts only scan lines that produced a piece, starting at 0. rowsReversed counts
        // pieces, not rows; only whether it is zero matters.
        int row = 0, rowsReversed = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].size(), 2);
            const QPointF a = frame.map(lines[i][0]), b = frame.map(lines[i][1]);
            if (i > 0) {
                const QPointF prevA = frame.map(lines[i - 1][0]), prevB = frame.map(lines[i - 1][1]);
                ASSERT_GE(a.y(), prevA.y() - 1e-6) << "line " << i << " at " << c.angle;
                // The 1e-6 tolerance absorbs rounding from the rotation and is far below the 0.3
                // spacing, so two scan lines can't be taken for one. The min and max make the left
                // to right check independent of the direction each piece is drawn in.
                if (a.y() > prevA.y() + 1e-6)
                    ++row;
                else  // the same line, further right
                    ASSERT_GE(std::min(a.x(), b.x()), std::max(prevA.x(), prevB.x()) - 1e-6)
                        << "line " << i << " at " << c.angle;
            }
            const bool reversed = b.x() < a.x();
            // The first row runs forward, the next backward, and all pieces of a row share its
            // direction. With bidirectional off the right side is false for every row.
            ASSERT_EQ(reversed, c.bidirectional && row % 2 == 1) << "line " << i << " at " << c.angle;
            rowsReversed += reversed;
        }
        EXPECT_GT(row, 10) << c.angle;
        EXPECT_EQ(rowsReversed > 0, c.bidirectional != 0) << c.angle;
    }
}

TEST(FilledShapeTest, FilledShapeOrdersOutlineAndHatchAndConvertsToLines)
{
    CFilledShape f;
    f.AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    FILLED_PARS par;
    par.sets[0].dSpacing = 2;
    par.nOutline = 1;
    par.nOutlineFirst = 1;
    ASSERT_TRUE(f.FillShape(par));
    std::vector<std::vector<tagPOINTF>> polys;
    f.GetFlattenPathPoints(polys, 0.01);
    // One outline plus 10 / 2 = 5 hatch lines. A hatch line has two points, so a larger count
    // identifies the outline.
    ASSERT_EQ(polys.size(), 1u + 5u);
    EXPECT_GT(polys.front().size(), 2u);  // the outline first
    par.nOutlineFirst = 0;
    // par is a local copy, so each change needs another FillShape before the flattened points can
    // show it.
    f.FillShape(par);
    f.GetFlattenPathPoints(polys, 0.01);
    EXPECT_GT(polys.back().size(), 2u);  // the outline last
    par.nOutline = 0;
    f.FillShape(par);
    f.GetFlattenPathPoints(polys, 0.01);
    // polys still held six entries from the call before, so five also proves that the output is
    // replaced, not appended to.
    EXPECT_EQ(polys.size(), 5u);

    CGroupShape g;
    EXPECT_TRUE(f.PathToShape(&g));
    EXPECT_EQ(g.GetChildCount(), 5u);
    EXPECT_EQ(g.GetChild(0)->GetShapeKind(), CAD_SHAPE_POLYLINE);

    // The hatch follows the shape's transforms.
    f.Move(100, 0);
    // There is no refill after Move: the hatch already computed has to shift along with the shape,
    // whose left edge was at x = 0.
    for (const QPolygonF& l : f.GetHatchLines())
        EXPECT_GE(l[0].x(), 100 - 1e-4);
}

TEST(FilledShapeTest, AngleSteppingRespectsTheLock)
{
    CFilledShape f;
    f.AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    FILLED_PARS par;
    par.sets[0].nAngleStepOption = 1;
    par.sets[0].dAngleStep = 30;
    f.SetParam(par);
    // SetParam alone is followed by no check; the step shows after the fill, 0 + 30 = 30.
    f.DoFill(1);
    EXPECT_EQ(f.GetParam().sets[0].dAngle, 30);
    // Without the lock the second fill would step on to 60.
    f.m_nAngleLock = 1;
    f.DoFill(1);
    EXPECT_EQ(f.GetParam().sets[0].dAngle, 30);
}

TEST(FilledShapeTest, ParametersSurviveTheConfigurationFile)
{
    QTemporaryDir dir;
    CIniFile ini;
    ini.SetPath(CString(dir.filePath("FillPara.cfg").toStdWString().c_str()));
    FILLED_PARS a;
    a.nOutline = 0;
    a.nKeepSeparate = 1;
    // A set other than the first shows that the sets are stored under separate keys.
    a.sets[2].bEnable = 1;
    a.sets[2].dAngle = 45;
    a.sets[2].dSpacing = 0.25;
    ASSERT_TRUE(a.SaveToIni(&ini));
    FILLED_PARS b;
    ASSERT_TRUE(b.ReadFromIni(&ini));
    EXPECT_TRUE(a == b);
    // Changes the stored value behind the structure's back. The read still succeeds, and only the
    // spacing is replaced.
    ini.SetString(L"FILLPARA", L"SPACE0", L"0");  // unusable: back to the default
    ASSERT_TRUE(b.ReadFromIni(&ini));
    EXPECT_GT(b.sets[0].dSpacing, 0);
    EXPECT_FALSE(b.ReadFromIni(nullptr));
}

TEST(FilledShapeTest, MarkDataSplitsOutlineAndHatch)
{
    CFilledShape f;
    f.AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    f.SetPen(3);
    FILLED_PARS par;
    par.sets[0].dSpacing = 1;
    f.FillShape(par);
    tagMarkDataPar data;
    ASSERT_TRUE(f.GetMarkData(data, nullptr));
    // The outline goes to vecFirst and the hatch to vecSecond, all ten lines in a single entry
    // that carries the shape's pen.
    ASSERT_EQ(data.vecFirst.size(), 1u);
    ASSERT_EQ(data.vecSecond.size(), 1u);
    EXPECT_EQ(data.vecSecond[0].nPen, 3);
    EXPECT_EQ(data.vecSecond[0].vecPolys.size(), 10u);
    par.nOutline = 0;
    f.FillShape(par);
    // A fresh structure, so that an outline left from the first call can't be mistaken for new
    // output.
    tagMarkDataPar hatchOnly;
    f.GetMarkData(hatchOnly, nullptr);
    EXPECT_TRUE(hatchOnly.vecFirst.empty());
    // A shape without hatch fills vecFirst only.
    CRectangle r(Gdiplus::RectF(0, 1, 1, 1));
    tagMarkDataPar plain;
    ASSERT_TRUE(r.GetMarkData(plain, nullptr));
    EXPECT_EQ(plain.vecFirst.size(), 1u);
    EXPECT_TRUE(plain.vecSecond.empty());
}
