// The view's scroll bars: their requests move the picture, painting moves them.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QScrollBar>

#include "ViewTestWindow.h"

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
