// Weld, trim and intersect of two overlapping squares through Clipper.
#include <gtest/gtest.h>

#include <memory>

#include "FilledShape.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapeOverlay.h"

namespace {
double Area(const CGroupShape& g)
{
    double a = 0;
    for (size_t i = 0; i < g.GetChildCount(); ++i) {
        std::vector<std::vector<tagPOINTF>> polys;
        g.GetChild(i)->GetFlattenPathPoints(polys, 0.01);
        for (const auto& p : polys)
            for (size_t k = 0; k + 1 < p.size(); ++k)
                a += double(p[k].x) * p[k + 1].y - double(p[k + 1].x) * p[k].y;
    }
    return std::fabs(a / 2);
}
}  // namespace

TEST(ShapeOverlayTest, WeldTrimIntersectOfTwoSquares)
{
    CRectangle a(Gdiplus::RectF(0, 10, 10, 10));  // 0..10
    CRectangle b(Gdiplus::RectF(5, 15, 10, 10));  // 5..15 x 5..15
    const Gdiplus::RectF ra = a.GetRectangle();
    struct Case {
        int mode;
        double area;
    };
    for (const Case& c : {Case{OVERLAY_WELD, 175}, Case{OVERLAY_TRIM, 75}, Case{OVERLAY_INTERSECT, 25}}) {
        std::unique_ptr<CGroupShape> g(DoExecuteShapeOverlay({&b}, &a, c.mode));
        ASSERT_TRUE(g) << c.mode;
        EXPECT_NEAR(Area(*g), c.area, 0.01) << c.mode;
    }
    // Inputs untouched.
    EXPECT_EQ(a.GetRectangle().X, ra.X);
    EXPECT_EQ(a.GetRectangle().Width, ra.Width);
    // Nothing in common, unknown mode: no result.
    CRectangle far(Gdiplus::RectF(50, 60, 1, 1));
    EXPECT_EQ(DoExecuteShapeOverlay({&far}, &a, OVERLAY_INTERSECT), nullptr);
    EXPECT_EQ(DoExecuteShapeOverlay({&b}, &a, 7), nullptr);
    EXPECT_EQ(DoExecuteShapeOverlay({&b}, nullptr, OVERLAY_WELD), nullptr);
}

TEST(ShapeOverlayTest, OffsetGrowsAndShrinks)
{
    CRectangle a(Gdiplus::RectF(0, 10, 10, 10));
    std::unique_ptr<CGroupShape> out(OffsetShapePath(&a, 1, true));
    ASSERT_TRUE(out);
    EXPECT_NEAR(out->GetRectangle().Width, 12, 1e-3);
    std::unique_ptr<CGroupShape> in(OffsetShapePath(&a, -1, true));
    ASSERT_TRUE(in);
    EXPECT_NEAR(in->GetRectangle().Width, 8, 1e-3);
    EXPECT_EQ(OffsetShapePath(&a, -6, true), nullptr);
}

// An open path has no inside: a line and an L-shaped polyline are outlined
// around their strokes, never along the closing edge they do not have.
// Corners and ends are round with the arc transition, sharp and cut square
// without it.
TEST(ShapeOverlayTest, OpenPathsAreOutlinedAroundTheirStrokes)
{
    CPolyLine line(std::vector<tagPOINTF>{{0, 0}, {10, 0}}, false);
    CPolyLine ell(std::vector<tagPOINTF>{{0, 10}, {0, 0}, {10, 0}}, false);
    const struct {
        CPolyLine* path;
        double delta;
        bool arc;
        float x, top, width, height;
    } cases[] = {
        {&line, 1, false, 0, 1, 10, 2},   {&line, 1, true, -1, 1, 12, 2},
        {&line, -1, false, 0, 1, 10, 2},  // the side of the click is no matter
        {&ell, 1, false, -1, 10, 11, 11}, {&ell, 1, true, -1, 11, 12, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path->GetPoints().size() << " points, arc " << c.arc);
        std::unique_ptr<CGroupShape> g(OffsetShapePath(c.path, c.delta, c.arc));
        ASSERT_TRUE(g);
        const Gdiplus::RectF r = g->GetRectangle();
        EXPECT_NEAR(r.X, c.x, 0.02);
        EXPECT_NEAR(r.Y, c.top, 0.02);
        EXPECT_NEAR(r.Width, c.width, 0.02);
        EXPECT_NEAR(r.Height, c.height, 0.02);
        // Nothing inside the corner of the L, where a closed outline would be.
        EXPECT_FALSE(g->GetPath().contains(QPointF(3, 3)));
    }
}

// Without the arc transition a square's offset keeps its four sharp corners.
TEST(ShapeOverlayTest, CornersAreRoundOnlyWithTheArcTransition)
{
    CRectangle a(Gdiplus::RectF(0, 10, 10, 10));
    std::unique_ptr<CGroupShape> sharp(OffsetShapePath(&a, 1, false));
    std::unique_ptr<CGroupShape> round(OffsetShapePath(&a, 1, true));
    ASSERT_TRUE(sharp && round);
    ASSERT_EQ(sharp->GetChildCount(), 1u);
    EXPECT_EQ(static_cast<CPolyLine*>(sharp->GetChild(0))->GetPoints().size(), 4u);
    EXPECT_GT(static_cast<CPolyLine*>(round->GetChild(0))->GetPoints().size(), 8u);
    EXPECT_NEAR(sharp->GetRectangle().Width, 12, 1e-3);
}

TEST(ShapeOverlayTest, FarCoordinatesGiveNoResultInsteadOfAThrow)
{
    CRectangle a(Gdiplus::RectF(0, 10, 10, 10));
    CRectangle far(Gdiplus::RectF(1e30f, 1e30f, 1e29f, 1e29f));
    EXPECT_EQ(DoExecuteShapeOverlay({&far}, &far, OVERLAY_WELD), nullptr);
    std::unique_ptr<CGroupShape> kept(DoExecuteShapeOverlay({&far}, &a, OVERLAY_WELD));
    ASSERT_TRUE(kept);  // the far square is left out
    EXPECT_NEAR(kept->GetRectangle().Width, 10, 1e-3);
    EXPECT_EQ(OffsetShapePath(&far, 1, true), nullptr);
    FILLED_PARS par;
    EXPECT_TRUE(ComputeHatchLines(far.GetPath(), par).empty());
}
