#include <gtest/gtest.h>

#include <QPainter>

#include "Circle.h"
#include "GroupShape.h"
#include "Rectangle.h"
#include "ShapePathCache.h"
#include "WinApp.h"

namespace {

// The cache's picture of shapes at scale pixels per unit, the drawing's
// origin mid-image.
QImage Paint(CShapePathCache& cache, const std::vector<CBaseShape*>& shapes, double scale, uint64_t revision = 1)
{
    kvt::EnsureApplication();
    QImage img(300, 300, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QTransform xf = QTransform::fromTranslate(150, 150).scale(scale, -scale);
    cache.SetPixelSize(1 / scale);
    cache.Sync(shapes, revision);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setTransform(xf);
    cache.Draw(p, xf.inverted().mapRect(QRectF(img.rect())), [](int) { return 0u; });
    return img;
}

std::unique_ptr<CGroupShape> BigGroup()
{
    auto g = std::make_unique<CGroupShape>();
    for (size_t i = 0; i < CShapePathCache::kBatch * 2 + 17; ++i) {
        const float x = float(i % 23) * 4 - 44, y = float(i / 23) * 4 - 44;
        if (i % 2)
            g->AddChild(new CCircle(x, y, 1.5f));
        else
            g->AddChild(new CRectangle(Gdiplus::RectF(x - 1, y + 1, 2, 2)));
    }
    return g;
}

}  // namespace

// A big group is held in batches of members: its picture is still the one
// of its joined outline flattened as finely, at every zoom.
TEST(ShapePathCacheTest, ABigGroupDrawsAsItsJoinedOutline)
{
    auto g = BigGroup();
    for (double scale : {2.5, 6.0, 40.0}) {
        CShapePathCache cache;
        const QImage shown = Paint(cache, {g.get()}, scale);
        std::vector<std::vector<tagPOINTF>> lines;
        g->GetFlattenPathPoints(lines, cache.GetTolerance());
        QPainterPath joined;
        for (const auto& line : lines)
            for (size_t i = 0; i < line.size(); ++i)
                i ? joined.lineTo(line[i].x, line[i].y) : joined.moveTo(line[i].x, line[i].y);
        QImage want(shown.size(), QImage::Format_RGB32);
        want.fill(Qt::white);
        QPainter p(&want);
        p.setTransform(QTransform::fromTranslate(150, 150).scale(scale, -scale));
        QPen pen(Qt::black, 0);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPath(joined);
        p.end();
        EXPECT_TRUE(shown == want) << "scale " << scale;
    }
}

// Outlines are flattened for the pixels of the zoom drawn; zooming in
// flattens what is drawn again, as finely as a fresh cache would.
TEST(ShapePathCacheTest, ZoomingInFlattensWhatIsDrawnAgain)
{
    auto g = BigGroup();
    CCircle big(0, 0, 120);
    const std::vector<CBaseShape*> shapes = {g.get(), &big};
    CShapePathCache zoomed;
    Paint(zoomed, shapes, 0.5);
    const double coarse = zoomed.GetTolerance();
    const QImage near = Paint(zoomed, shapes, 40);
    EXPECT_LT(zoomed.GetTolerance(), coarse);
    CShapePathCache fresh;
    EXPECT_TRUE(near == Paint(fresh, shapes, 40));
    // Back out and in again: still the fresh picture.
    Paint(zoomed, shapes, 0.5);
    EXPECT_TRUE(near == Paint(zoomed, shapes, 40));
}

// The tolerance follows a quarter pixel by powers of two, within a
// hundredth and one millimetre.
TEST(ShapePathCacheTest, TheToleranceIsAQuarterPixelWithinItsLimits)
{
    const struct {
        double pixel, tol;
    } cases[] = {{0.25, 0.0625}, {0.3, 0.0625}, {0.001, 0.01}, {100, 1}, {0, 0.01}};
    for (const auto& c : cases) {
        CShapePathCache cache;
        cache.SetPixelSize(c.pixel);
        EXPECT_DOUBLE_EQ(c.tol, cache.GetTolerance()) << c.pixel;
    }
}
