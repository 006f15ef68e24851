#include <gtest/gtest.h>

#include <QPainter>

#include "Circle.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapePathCache.h"
#include "WinApp.h"

namespace {

// The cache's picture of shapes at scale pixels per unit, the drawing's
// origin mid-image.
QImage Paint(CShapePathCache& cache, const std::vector<CBaseShape*>& shapes, double scale, uint64_t revision = 1,
             bool bDirections = false)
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
    cache.Draw(
        p, xf.inverted().mapRect(QRectF(img.rect())), [](int) { return 0u; }, bDirections);
    return img;
}

// The shape's own flattened outline drawn as one path, as the cache must.
QImage Outline(const CBaseShape& s, double scale, double tol)
{
    std::vector<std::vector<tagPOINTF>> lines;
    s.GetFlattenPathPoints(lines, tol);
    QPainterPath joined;
    for (const auto& line : lines)
        for (size_t i = 0; i < line.size(); ++i)
            i ? joined.lineTo(line[i].x, line[i].y) : joined.moveTo(line[i].x, line[i].y);
    QImage want(300, 300, QImage::Format_RGB32);
    want.fill(Qt::white);
    QPainter p(&want);
    p.setTransform(QTransform::fromTranslate(150, 150).scale(scale, -scale));
    QPen pen(Qt::black, 0);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.drawPath(joined);
    return want;
}

// A zigzag of steps finer than a pixel, open or closed on its start.
std::unique_ptr<CPolyLine> Zigzag(bool closed)
{
    std::vector<tagPOINTF> pts;
    for (int i = 0; i <= 400; ++i)
        pts.push_back({float(i) * 0.2f - 40, (i % 2 ? 0.15f : -0.15f) + float(i % 7) * 0.05f});
    if (closed)
        pts.push_back(pts.front());
    return std::make_unique<CPolyLine>(pts, false);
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
        EXPECT_TRUE(shown == Outline(*g, scale, cache.GetTolerance())) << "scale " << scale;
    }
}

// Shapes alone draw as their flattened outlines too: a closed line joins on
// its start and a line of steps finer than a pixel drops none (a polyline
// drawn on its own ends and joins otherwise).
TEST(ShapePathCacheTest, AShapeDrawsAsItsFlattenedOutline)
{
    CCircle circle(3, -2, 30);
    auto open = Zigzag(false), closed = Zigzag(true);
    const struct {
        const char* name;
        CBaseShape* shape;
    } cases[] = {{"circle", &circle}, {"open zigzag", open.get()}, {"closed zigzag", closed.get()}};
    for (const auto& c : cases)
        for (double scale : {2.5, 40.0}) {
            CShapePathCache cache;
            const QImage shown = Paint(cache, {c.shape}, scale);
            EXPECT_TRUE(shown == Outline(*c.shape, scale, cache.GetTolerance())) << c.name << " at " << scale;
        }
}

// The directions of a big group's members are those each shows alone: the
// lines of a batch are told apart where they lie together.
TEST(ShapePathCacheTest, ABigGroupShowsTheDirectionsOfEachMember)
{
    CGroupShape g;
    std::vector<CBaseShape*> alone;
    for (size_t i = 0; i < CShapePathCache::kBatch + 40; ++i) {
        const float x = float(i % 17) * 5 - 42, y = float(i / 17) * 5 - 42;
        CBaseShape* m =
            i % 3
                ? static_cast<CBaseShape*>(new CPolyLine({{x, y}, {x, y}, {x + 3, y + 1}, {x + 1, y + 3}}, i % 2 == 0))
                : new CRectangle(Gdiplus::RectF(x - 1, y + 1, 2, 2));
        g.AddChild(m);
        alone.push_back(m);
    }
    CShapePathCache grouped, single;
    EXPECT_TRUE(Paint(grouped, {&g}, 3, 1, true) == Paint(single, alone, 3, 1, true));
}

// An edit of one member of a big group, told to the cache, redraws it where
// it went, as a fresh cache draws it.
TEST(ShapePathCacheTest, AnEditedMemberIsDrawnWhereItWent)
{
    auto g = BigGroup();
    CShapePathCache cache;
    const QImage before = Paint(cache, {g.get()}, 2.5);
    g->GetChild(5)->Move(60, 70);  // out of the bounds the group had
    cache.Invalidate(g.get());
    const QImage after = Paint(cache, {g.get()}, 2.5);
    EXPECT_FALSE(after == before);
    CShapePathCache fresh;
    EXPECT_TRUE(after == Paint(fresh, {g.get()}, 2.5));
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
