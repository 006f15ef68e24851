/*
 * Checks that a COrvCADView keeps scale, centre and scroll offset in step while it is zoomed and
 * scrolled. The window tests build a fresh 400 x 300 client area, set fields of the view directly,
 * run its handlers and read the fields back. The expected numbers rest on the scale being pixels
 * per drawing unit, and on drawing y growing upwards while device y grows downwards. Steps within
 * a test build on each other, so removing one changes what the later ones must give.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CommandIds.h"
#include "Rectangle.h"
#include "ViewTestWindow.h"

TEST(ZoomViewTest, ZoomStepsFollowTheRatioTableWithItsTolerance)
{
    struct Case {
        float r;
        double in, out;
    };
    // Between two entries each direction takes its neighbour: 0.0015 goes to 0.002 or 0.001. Past
    // an end both directions give that end, as 2500 gives 2000. 1.00005 counts as 1, so zooming
    // out gives 0.7, not 1.
    const Case cases[] = {
        {0.0015f, 0.002, 0.001}, {2.0f, 3, 1.7},         {2000.0f, 2000, 1500}, {1.0f, 1.2, 0.7},
        {2500.0f, 2000, 2000},   {0.001f, 0.002, 0.001}, {1.00005f, 1.2, 0.7},  {0.0005f, 0.001, 0.001},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.in, CZoomView::NextZoomRatio(c.r)) << c.r;
        EXPECT_DOUBLE_EQ(c.out, CZoomView::PrevZoomRatio(c.r)) << c.r;
    }
}

TEST(ZoomViewTest, ScaleStaysWithinTheLimitsAndTheCentreLandsMidWindow)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(1e6f);
    EXPECT_EQ(v.GetMaxZoom(), v.m_fZoomScale);
    v.SetZoomScale(1e-9f);
    EXPECT_EQ(v.GetMinZoom(), v.m_fZoomScale);

    // Device and drawing points map back and forth at any zoom and pan.
    for (float s : {0.37f, 1.0f, 4.0f, 55.5f, 900.0f}) {
        v.m_ptfCenter = tagPOINTF{12.5f, -7.25f};
        v.m_ptScrollOffset = CPoint(13, -21);
        v.SetZoomScale(s);
        const CPoint mid = v.LP2DP(v.m_ptfCenter);
        EXPECT_NEAR(200, mid.x, 1) << s;
        EXPECT_NEAR(150, mid.y, 1) << s;
        // Device points are whole pixels, so a drawing point may come back half a pixel off, 0.5 /
        // s units; 0.51 leaves room for float rounding.
        for (const tagPOINTF d : {tagPOINTF{0, 0}, tagPOINTF{-33.3f, 71.1f}, tagPOINTF{12.5f, -7.25f}}) {
            const tagPOINTF back = v.DP2LP(v.LP2DP(d));
            EXPECT_NEAR(d.x, back.x, 0.51 / s) << s;
            EXPECT_NEAR(d.y, back.y, 0.51 / s) << s;
        }
        for (const POINT p : {POINT{0, 0}, POINT{399, 299}, POINT{17, 250}})
            EXPECT_EQ(CPoint(p), v.LP2DP(v.DP2LP(p))) << s;
    }
}

TEST(ZoomViewTest, ZoomBoxAtTheMaximumOnlyRecentresAndAFlatBoxDoesNotZoom)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(1000);
    // The pixel corners decide the scale, the drawing corners the centre: (1 + 3) / 2 = 2 and (1 +
    // 5) / 2 = 3.
    v.m_ptDragStart = CPoint(100, 100);
    v.m_ptDragCurrent = CPoint(102, 102);
    v.m_ptfDragStart = tagPOINTF{1, 1};
    v.m_ptfDragCurrent = tagPOINTF{3, 5};
    EXPECT_EQ(1, v.ZoomToBox());
    EXPECT_EQ(1000.0f, v.m_fZoomScale);
    EXPECT_FLOAT_EQ(2, v.m_ptfCenter.x);
    EXPECT_FLOAT_EQ(3, v.m_ptfCenter.y);

    v.SetZoomScale(4);
    v.m_ptDragCurrent = CPoint(180, 100);  // no height
    v.m_ptfDragCurrent = tagPOINTF{21, 1};
    EXPECT_EQ(0, v.ZoomToBox());
    EXPECT_EQ(4.0f, v.m_fZoomScale);
    EXPECT_FLOAT_EQ(11, v.m_ptfCenter.x);

    // 350 / 100 = 3.5 is less than 250 / 50 = 5, so the scale grows 3.5 times. The drawing corner
    // matches the drag at scale 4: 1 + 100 / 4 = 26 and 1 - 50 / 4 = -11.5.
    v.m_ptDragCurrent = CPoint(200, 150);  // 100 x 50 pixels into 350 x 250
    v.m_ptfDragCurrent = tagPOINTF{26, -11.5f};
    EXPECT_EQ(1, v.ZoomToBox());
    EXPECT_FLOAT_EQ(4 * 3.5f, v.m_fZoomScale);
}

TEST(ZoomViewTest, FitAllOnAnEmptyDocumentKeepsTheMinimumAndFitsShapesOtherwise)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.m_ptScrollOffset = CPoint(5, 5);
    v.ZoomAll();
    EXPECT_EQ(v.GetMinZoom(), v.m_fZoomScale);
    EXPECT_EQ(CPoint(), v.m_ptScrollOffset);
    EXPECT_EQ(CPoint(), v.m_ptOrigin);

    w.Doc().AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(10, 40, 35, 20)));
    v.ZoomAll();
    // 35 x 20 mm into 350 x 250 pixels: the width decides.
    EXPECT_FLOAT_EQ(10, v.m_fZoomScale);
    // The rectangle reaches down from its Y, so its middle is at 40 - 20 / 2 = 30.
    EXPECT_EQ(CPoint(200, 150), v.LP2DP(tagPOINTF{27.5f, 30}));
}

TEST(ZoomViewTest, ScrollRequestsMoveOffsetAndCentreTogether)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(5);
    const tagPOINTF c0 = v.m_ptfCenter;
    // One step is 10 pixels, which at scale 5 moves the centre by 2 units.
    v.OnHScroll(SB_LEFT, 0, 0);
    EXPECT_EQ(10, v.m_ptScrollOffset.x);
    EXPECT_FLOAT_EQ(c0.x - 2, v.m_ptfCenter.x);
    v.OnVScroll(SB_BOTTOM, 0, 0);
    EXPECT_EQ(-10, v.m_ptScrollOffset.y);
    EXPECT_FLOAT_EQ(c0.y - 2, v.m_ptfCenter.y);
    // The horizontal thumb moves the view only when let go; the vertical one follows.
    v.OnHScroll(SB_THUMBTRACK, 500, 2000);
    EXPECT_EQ(10, v.m_ptScrollOffset.x);
    v.OnHScroll(SB_THUMBPOSITION, 500, 2000);
    EXPECT_EQ(500, v.m_ptScrollOffset.x);
    EXPECT_EQ(SB_THUMBPOSITION, v.m_nLastHScrollCode);
    v.OnVScroll(SB_THUMBTRACK, 900, 2000);
    EXPECT_EQ(100, v.m_ptScrollOffset.y);
    EXPECT_FLOAT_EQ(20, v.m_ptfCenter.y);
}

TEST(ZoomViewTest, ZoomCommandsStepTheScaleAndTheWheelKeepsThePointUnderTheCursor)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(2);
    w.Command(ID_ZOOM_IN);
    EXPECT_FLOAT_EQ(3, v.m_fZoomScale);
    w.Command(ID_ZOOM_OUT);
    EXPECT_FLOAT_EQ(2, v.m_fZoomScale);
    w.Command(ID_ZOOM_FACTOR_5);  // four times
    EXPECT_FLOAT_EQ(4, v.m_fZoomScale);

    // The wheel handler takes screen coordinates, unlike DP2LP, which takes client ones.
    const QPoint global = v.GetClientWidget()->mapToGlobal(QPoint(300, 80));
    const tagPOINTF before = v.DP2LP(POINT{300, 80});
    EXPECT_TRUE(v.OnMouseWheel(0, 120, CPoint(global.x(), global.y())));
    EXPECT_FLOAT_EQ(5, v.m_fZoomScale);
    const tagPOINTF after = v.DP2LP(POINT{300, 80});
    EXPECT_NEAR(before.x, after.x, 0.3);
    EXPECT_NEAR(before.y, after.y, 0.3);
    // Moves right after a wheel step are dropped; a wheel with a key held does nothing.
    EXPECT_EQ(1, v.m_bWheelZooming);
    EXPECT_FALSE(v.OnMouseWheel(MK_CONTROL, 120, CPoint(global.x(), global.y())));
    EXPECT_FLOAT_EQ(5, v.m_fZoomScale);
}
