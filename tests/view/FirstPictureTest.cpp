// The first picture of a drawing a view shows: its outlines are flattened in
// slices of the UI thread's time and painted aside (a picture shape's
// drawing in slices too), with the event loop served between, and the
// picture it ends with is the one a single paint makes. What changes the
// drawing meanwhile is in it; a view closed meanwhile ends cleanly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <thread>

#include "GroupShape.h"
#include "Picture.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ViewTestWindow.h"

namespace {

// The slice the tests give the first picture, and back.
class CSliceScope {
public:
    explicit CSliceScope(int nMs) : m_nWas(COrvCADView::GetFirstPictureSlice())
    {
        COrvCADView::SetFirstPictureSlice(nMs);
    }
    ~CSliceScope() { COrvCADView::SetFirstPictureSlice(m_nWas); }
    CSliceScope(const CSliceScope&) = delete;
    CSliceScope& operator=(const CSliceScope&) = delete;

private:
    int m_nWas;
};

// A drawing as an import makes it: one group of n short lines over the
// window, a rectangle and, when asked, a picture among them.
CBaseDoc* NewDrawing(int n, bool bPicture)
{
    auto* doc = new CBaseDoc;
    auto group = std::make_unique<CGroupShape>();
    for (int i = 0; i < n; ++i) {
        const float x = float(i % 300) * 0.3f - 45, y = float(i / 300 % 200) * 0.3f - 30;
        group->AddChild(new CPolyLine({{x, y}, {x + 0.5f + float(i % 7) * 0.1f, y + 0.4f}, {x, y + 0.2f}}, false));
    }
    doc->AddShape(std::move(group));
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(-20, 20, 40, 30)));
    if (bPicture) {
        auto picture = std::make_unique<CPicture>();
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        picture->SetImage(img, Gdiplus::RectF(-5, 5, 10, 10));
        doc->AddShape(std::move(picture));
    }
    return doc;
}

// Runs the event loop until the view's picture is whole (bounded); the
// turns it took.
int RunUntilWhole(COrvCADView& view)
{
    QElapsedTimer t;
    t.start();
    int turns = 0;
    while (view.IsPicturePartial() && t.elapsed() < 60000) {
        QApplication::processEvents();
        ++turns;
        if (view.IsPicturePartial())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return turns;
}

// The picture a single paint makes of the drawing, at zoom when given.
QImage OnePaint(CBaseDoc* doc, float zoom = 0)
{
    CSliceScope whole(0);
    CViewTestWindow w(400, 300, doc);
    if (zoom > 0)
        w.View().SetZoomScale(zoom);
    w.View().GetClientWidget()->repaint();
    EXPECT_FALSE(w.View().IsPicturePartial());
    return w.View().GetBackBuffer().copy();
}

}  // namespace

// The first paint of a big drawing shows what lies under its shapes and
// leaves them to later slices; the event loop has its turns meanwhile (a
// timer set before the paint fires while the picture is still partial).
// Whole, the picture is the one a single paint makes, painted aside or,
// with a picture shape among the shapes, on the UI thread. A second paint
// of the drawing is whole at once.
TEST(FirstPictureTest, ABigDrawingsFirstPictureComesInSlicesAndEndsAsOnePaintMakesIt)
{
    for (bool picture : {false, true}) {
        const QImage want = OnePaint(NewDrawing(40000, picture));
        CSliceScope slice(1);
        CViewTestWindow w(400, 300, NewDrawing(40000, picture));
        bool servedWhilePartial = false;
        QTimer::singleShot(0, [&] { servedWhilePartial = w.View().IsPicturePartial(); });
        w.View().GetClientWidget()->repaint();
        EXPECT_TRUE(w.View().IsPicturePartial()) << picture;
        EXPECT_GT(RunUntilWhole(w.View()), 1) << picture;
        EXPECT_TRUE(servedWhilePartial) << picture;
        ASSERT_FALSE(w.View().IsPicturePartial()) << picture;
        EXPECT_TRUE(w.View().GetBackBuffer() == want) << picture;
        // The group's lines and the rectangle, each flattened once.
        EXPECT_EQ(w.View().GetPathCache().GetShapesMade(), 40001u) << picture;
        // Shown once whole, the drawing is painted whole at every paint.
        w.View().SetZoomScale(2);
        w.View().GetClientWidget()->repaint();
        EXPECT_FALSE(w.View().IsPicturePartial()) << picture;
    }
}

// Shapes deleted, added or changed, and a zoom, while the first picture is
// made are in the picture it ends with, whether they changed while the
// outlines were flattened or while they were painted aside; the shapes gone
// are not touched again.
TEST(FirstPictureTest, WhatChangesWhileTheFirstPictureIsMadeIsInIt)
{
    enum { kDelete, kAdd, kMove, kZoom };
    for (int change : {kDelete, kAdd, kMove, kZoom})
        for (bool aside : {false, true}) {
            CSliceScope slice(1);
            CBaseDoc* doc = NewDrawing(60000, false);
            CViewTestWindow w(400, 300, doc);
            w.View().GetClientWidget()->repaint();
            ASSERT_TRUE(w.View().IsPicturePartial());
            // Painting aside once the outlines are all flattened.
            if (aside)
                while (w.View().IsPicturePartial() && w.View().GetPathCache().GetShapesMade() < 60001)
                    QApplication::processEvents();
            CBaseShape* rect = doc->GetShapeList().back();
            if (change == kDelete) {
                ASSERT_TRUE(doc->DeleteSelShape(rect));
                delete rect;
            } else if (change == kAdd) {
                doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(10, -5, 25, 15)));
            } else if (change == kMove) {
                // Edited in place, as the view's own edits tell it.
                rect->Move(-12, -9);
                w.View().InvalidateShapeCache();
            } else {
                w.View().SetZoomScale(3);
            }
            w.View().Invalidate();
            RunUntilWhole(w.View());
            ASSERT_FALSE(w.View().IsPicturePartial());
            // The drawing as it is now, copied into a fresh view.
            auto* now = new CBaseDoc;
            for (const CBaseShape* s : doc->GetShapeList())
                now->AddShape(std::unique_ptr<CBaseShape>(s->Clone()));
            EXPECT_TRUE(w.View().GetBackBuffer() == OnePaint(now, change == kZoom ? 3 : 0))
                << change << (aside ? " aside" : " flattening");
        }
}

// A view closed while its first picture is flattened or painted aside goes
// at once and cleanly; what it had asked for afterwards finds nothing.
TEST(FirstPictureTest, AViewClosedWhileItsFirstPictureIsMadeEndsCleanly)
{
    for (bool aside : {false, true}) {
        CSliceScope slice(1);
        auto w = std::make_unique<CViewTestWindow>(400, 300, NewDrawing(80000, false));
        COrvCADView& view = w->View();
        view.GetClientWidget()->repaint();
        ASSERT_TRUE(view.IsPicturePartial());
        if (aside)
            while (view.IsPicturePartial() && view.GetPathCache().GetShapesMade() < 80001)
                QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w.reset();
        EXPECT_LT(t.elapsed(), 5000);
        for (int i = 0; i < 20; ++i) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}
