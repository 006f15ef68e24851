// The view's scroll bars: their requests move the picture, painting moves them.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <QPainter>

#include "Circle.h"
#include "Rectangle.h"
#include "ViewTestWindow.h"
#include "WholePicture.h"

namespace {

QScrollBar* Bar(COrvCADView& v, bool horizontal)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(v.GetWidget());
    return horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
}

// The drawing point shown at the client centre.
tagPOINTF Middle(COrvCADView& v)
{
    return v.DP2LP(POINT{200, 150});
}

void Paint(COrvCADView& v)
{
    v.GetClientWidget()->repaint();
}

}  // namespace

TEST(ScrollBarTest, BarsSpanTheExtentAndFollowTheViewAfterPainting)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    EXPECT_EQ(400, v.GetClientSize().cx);
    EXPECT_EQ(300, v.GetClientSize().cy);
    EXPECT_EQ(40000 - 400, Bar(v, true)->maximum());
    EXPECT_EQ(400, Bar(v, true)->pageStep());
    // Centred on drawing point (30, -12) at 5 pixels a millimetre.
    v.m_ptfCenter = tagPOINTF{30, -12};
    v.SetZoomScale(5);
    v.OnUpdate(nullptr, 0, nullptr);
    Paint(v);
    EXPECT_NEAR(20000 + 150, Bar(v, true)->value(), 1);
    EXPECT_NEAR(20000 + 60, Bar(v, false)->value(), 1);
}

TEST(ScrollBarTest, ArrowsAndPagesMoveThePictureByTheirSteps)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    v.SetZoomScale(5);
    struct Case {
        bool horizontal;
        QAbstractSlider::SliderAction action;
        float dx, dy;  // drawing units the middle moves
    };
    const Case cases[] = {
        {true, QAbstractSlider::SliderSingleStepAdd, 5, 0}, {true, QAbstractSlider::SliderSingleStepSub, -5, 0},
        {true, QAbstractSlider::SliderPageStepAdd, 10, 0},  {false, QAbstractSlider::SliderSingleStepAdd, 0, -5},
        {false, QAbstractSlider::SliderPageStepSub, 0, 10}, {false, QAbstractSlider::SliderToMaximum, 0, -2},
    };
    for (const Case& c : cases) {
        Paint(v);
        const tagPOINTF before = Middle(v);
        Bar(v, c.horizontal)->triggerAction(c.action);
        const tagPOINTF after = Middle(v);
        EXPECT_NEAR(c.dx, after.x - before.x, 0.21) << c.action;
        EXPECT_NEAR(c.dy, after.y - before.y, 0.21) << c.action;
    }
}

TEST(ScrollBarTest, TheHorizontalThumbMovesThePictureWhenLetGoTheVerticalWhileHeld)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    // Away from drawing point 0, where a thumb that ignored the old centre would jump.
    v.m_ptfCenter = tagPOINTF{40, 25};
    v.SetZoomScale(4);
    v.OnUpdate(nullptr, 0, nullptr);
    Paint(v);
    QScrollBar* h = Bar(v, true);
    const int h0 = h->value();
    const tagPOINTF m0 = Middle(v);
    h->setSliderDown(true);
    h->setSliderPosition(h0 + 200);
    EXPECT_NEAR(m0.x, Middle(v).x, 0.01);  // held: nothing yet
    Paint(v);
    EXPECT_EQ(h0 + 200, h->sliderPosition());  // painting leaves a held thumb alone
    h->setSliderDown(false);
    EXPECT_NEAR(m0.x + 50, Middle(v).x, 0.3);
    EXPECT_NEAR(m0.y, Middle(v).y, 0.3);
    Paint(v);
    EXPECT_NEAR(h0 + 200, h->value(), 1);

    QScrollBar* vb = Bar(v, false);
    const int v0 = vb->value();
    vb->setSliderDown(true);
    vb->setSliderPosition(v0 + 100);
    EXPECT_NEAR(m0.y - 25, Middle(v).y, 0.3);  // down the bar is down the drawing
    vb->setSliderDown(false);
    EXPECT_NEAR(m0.y - 25, Middle(v).y, 0.3);
    EXPECT_NEAR(m0.x + 50, Middle(v).x, 0.3);
}

// A pan moves the picture inside the view's buffer and draws only the strips
// that came in: every direction, a step past the window's edge included, must
// give the picture a paint from scratch gives.
TEST(ScrollBarTest, APannedPictureIsTheOneDrawnAfresh)
{
    CViewTestWindow w;
    COrvCADView& v = w.View();
    *v.m_pbShowGrid = 1;
    for (int i = 0; i < 40; ++i) {
        const float x = float(i % 8) * 9 - 36, y = float(i / 8) * 9 - 20;
        w.Doc().AddShape(std::make_unique<CCircle>(x, y, 2.5f + float(i % 3)));
        w.Doc().AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x - 3, y + 1, 5, 4)));
    }
    v.SetZoomScale(4);
    QImage shown(400, 300, QImage::Format_RGB32);
    const auto paint = [&] {
        QPainter p(&shown);
        v.PaintBuffered(p);
    };
    // The first picture whole: the pans below are of a picture shown.
    ASSERT_TRUE(kvt::test::PaintWhole(v, shown));
    const struct {
        int dx, dy;
    } pans[] = {{0, 3}, {0, -3}, {5, 0}, {-7, 0}, {11, -13}, {-6, 9}, {0, 299}, {399, 0}, {-600, 0}, {0, 450}};
    for (const auto& pan : pans) {
        v.m_ptfDragStart = v.DP2LP(POINT{200, 150});
        v.m_ptfDragCurrent = v.DP2LP(POINT{200 + pan.dx, 150 + pan.dy});
        v.PanByDrag();
        paint();
        const QImage panned = shown.copy();
        v.InvalidateShapeCache();
        paint();
        EXPECT_TRUE(panned == shown) << "pan by " << pan.dx << ", " << pan.dy;
    }
}
