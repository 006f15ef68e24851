// The first picture of a drawing a view shows: its outlines are flattened in
// slices of the UI thread's time (a big shape's a piece at a time) and
// painted aside (a picture shape's drawing in slices too), with the event
// loop served between, and the
// picture it ends with is the one a single paint makes. What changes the
// drawing meanwhile is in it; a view closed meanwhile ends cleanly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "BezierCurve.h"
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

// Adds a rectangle and, when asked, a picture after the drawing's shapes.
CBaseDoc* AddRectangleAndPicture(CBaseDoc* doc, bool bPicture)
{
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
    return AddRectangleAndPicture(doc, bPicture);
}

// A drawing of one shape of n segments, as a DXF's polyline or an
// Illustrator path comes in (a group holding a polyline, or a curve of small
// cubics), spiralling over the window; then a rectangle and, when asked, a
// picture.
CBaseDoc* OneShapeDrawing(int n, bool bCurve, bool bPicture)
{
    auto* doc = new CBaseDoc;
    const auto at = [n](int i) {
        const double r = 0.5 + 29.0 * i / n, a = i * 0.05;
        return tagPOINTF{float(r * std::cos(a)), float(r * std::sin(a))};
    };
    if (bCurve) {
        auto curve = std::make_unique<CBezierCurve>();
        for (int i = 0; i < n; ++i) {
            BEZIER_4POINTF seg;
            seg.p1 = at(i);
            seg.p4 = at(i + 1);
            seg.p2 = {seg.p1.x + 0.05f, seg.p1.y};
            seg.p3 = {seg.p4.x, seg.p4.y - 0.05f};
            curve->AddSegment(seg);
        }
        doc->AddShape(std::move(curve));
    } else {
        std::vector<tagPOINTF> pts;
        for (int i = 0; i < n; ++i)
            pts.push_back(at(i));
        auto group = std::make_unique<CGroupShape>();
        group->AddChild(new CPolyLine(std::move(pts), false));
        doc->AddShape(std::move(group));
    }
    return AddRectangleAndPicture(doc, bPicture);
}

// The drawings the tests change and close while their first picture is
// made: many shapes, or one of many segments; with the shapes each makes
// (its outlines flattened).
struct tagDrawing {
    const char* name;
    std::function<CBaseDoc*()> make;
    size_t shapes;
};
const tagDrawing kDrawings[] = {
    {"many shapes", [] { return NewDrawing(60000, false); }, 60001},
    {"one shape of many segments", [] { return OneShapeDrawing(400000, false, false); }, 2},
};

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

// A drawing of one shape of a million segments (a DXF's polyline, an
// Illustrator path) is flattened in slices too: the first paint leaves the
// shape unmade, the event loop turns while it is flattened (a timer set
// before the paint fires while it is still unmade), the shape is painted
// aside even with a picture shape after it, and the picture it ends with is
// the one a single paint makes.
TEST(FirstPictureTest, AShapeOfAMillionSegmentsIsFlattenedInSlices)
{
    for (bool curve : {false, true})
        for (bool picture : {false, true}) {
            SCOPED_TRACE(testing::Message() << (curve ? "curve" : "polyline") << (picture ? ", picture" : ""));
            const int n = curve ? 250000 : 1000000;
            const QImage want = OnePaint(OneShapeDrawing(n, curve, picture));
            CSliceScope slice(1);
            CViewTestWindow w(400, 300, OneShapeDrawing(n, curve, picture));
            const CShapePathCache& cache = w.View().GetPathCache();
            bool servedWhileFlattening = false, paintedAside = false;
            QTimer::singleShot(0, [&] { servedWhileFlattening = cache.GetShapesMade() < 2; });
            QTimer turns;
            QObject::connect(&turns, &QTimer::timeout, [&] { paintedAside = paintedAside || cache.IsDrawingAside(); });
            turns.start(0);
            w.View().GetClientWidget()->repaint();
            EXPECT_TRUE(w.View().IsPicturePartial());
            EXPECT_LT(cache.GetShapesMade(), 2u) << "the big shape made in the first paint";
            EXPECT_GT(RunUntilWhole(w.View()), 1);
            EXPECT_TRUE(servedWhileFlattening);
            EXPECT_TRUE(paintedAside);
            ASSERT_FALSE(w.View().IsPicturePartial());
            EXPECT_TRUE(w.View().GetBackBuffer() == want);
            EXPECT_EQ(cache.GetShapesMade(), 2u) << "each made once";
        }
}

// Shapes deleted, added or changed, and a zoom, while the first picture is
// made are in the picture it ends with, whether they changed while the
// outlines were flattened (a big shape's half made) or while they were
// painted aside; the shapes gone are not touched again.
TEST(FirstPictureTest, WhatChangesWhileTheFirstPictureIsMadeIsInIt)
{
    enum { kDelete, kAdd, kMove, kZoom };
    for (const tagDrawing& drawing : kDrawings)
        for (int change : {kDelete, kAdd, kMove, kZoom})
            for (bool aside : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << drawing.name << ", change " << change << (aside ? " aside" : " flattening"));
                CSliceScope slice(1);
                CBaseDoc* doc = drawing.make();
                CViewTestWindow w(400, 300, doc);
                w.View().GetClientWidget()->repaint();
                ASSERT_TRUE(w.View().IsPicturePartial());
                ASSERT_LT(w.View().GetPathCache().GetShapesMade(), drawing.shapes);
                // Painting aside once the outlines are all flattened.
                if (aside)
                    while (w.View().IsPicturePartial() && w.View().GetPathCache().GetShapesMade() < drawing.shapes)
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
                    const double coarse = w.View().GetPathCache().GetTolerance();
                    w.View().SetZoomScale(12);
                    w.View().GetClientWidget()->repaint();
                    ASSERT_LT(w.View().GetPathCache().GetTolerance(), coarse) << "flattened finer";
                }
                w.View().Invalidate();
                RunUntilWhole(w.View());
                ASSERT_FALSE(w.View().IsPicturePartial());
                // The drawing as it is now, copied into a fresh view.
                auto* now = new CBaseDoc;
                for (const CBaseShape* s : doc->GetShapeList())
                    now->AddShape(std::unique_ptr<CBaseShape>(s->Clone()));
                EXPECT_TRUE(w.View().GetBackBuffer() == OnePaint(now, change == kZoom ? 12 : 0));
                // Made whole before a zoom in, a big shape is made again for
                // it, a piece at a time, not flattened again at once.
                if (change == kZoom) {
                    const bool remade = aside && drawing.shapes == 2;
                    EXPECT_EQ(w.View().GetPathCache().GetShapesMade(), drawing.shapes + (remade ? 1 : 0));
                }
            }
}

// A view closed while its first picture is flattened (a big shape half
// made) or painted aside goes at once and cleanly; what it had asked for
// afterwards finds nothing.
TEST(FirstPictureTest, AViewClosedWhileItsFirstPictureIsMadeEndsCleanly)
{
    for (const tagDrawing& drawing : kDrawings)
        for (bool aside : {false, true}) {
            SCOPED_TRACE(testing::Message() << drawing.name << (aside ? ", aside" : ", flattening"));
            CSliceScope slice(1);
            auto w = std::make_unique<CViewTestWindow>(400, 300, drawing.make());
            COrvCADView& view = w->View();
            view.GetClientWidget()->repaint();
            ASSERT_TRUE(view.IsPicturePartial());
            if (aside)
                while (view.IsPicturePartial() && view.GetPathCache().GetShapesMade() < drawing.shapes)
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
