#include <gtest/gtest.h>

#include <QPainter>

#include "Circle.h"
#include "EllipseArc.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "Points.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapePathCache.h"
#include "WinApp.h"

namespace {

// The cache's picture of shapes at scale pixels per unit, the drawing's
// origin mid-image.
QImage Paint(CShapePathCache& cache, const std::vector<CBaseShape*>& shapes, double scale, uint64_t revision = 1,
             bool bDirections = false, QImage::Format format = QImage::Format_RGB32)
{
    kvt::EnsureApplication();
    QImage img(300, 300, format);
    img.fill(Qt::white);
    const QTransform xf = QTransform::fromTranslate(150, 150).scale(scale, -scale);
    cache.SetPixelSize(1 / scale);
    cache.Sync(shapes, revision);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setTransform(xf);
    // A colour of its own for each pen: a shape painted over another shows.
    cache.Draw(
        p, xf.inverted().mapRect(QRectF(img.rect())), [](int pen) { return 0x3F1F07u * unsigned(pen); }, bDirections);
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

// Shapes of every kind the cache flattens, in four pens, lying over each
// other and across the whole picture: big groups of outlines and texts
// (flattened in batches), lines of steps finer than a pixel, arcs, dots,
// texts alone.
struct tagMixed {
    std::vector<std::unique_ptr<CBaseShape>> owned;
    std::vector<CBaseShape*> shapes;

    tagMixed()
    {
        FONTS_PAR fp;
        fp.dHeight = 4;
        const auto text = [&](const wchar_t* s, float x, float y) {
            auto* t = new CFonts();
            t->SetFonts(s, 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
            t->Move(x, y);
            return t;
        };
        Add(BigGroup().release(), 0);
        auto texts = std::make_unique<CGroupShape>();
        for (int i = 0; i < int(CShapePathCache::kBatch) + 30; ++i)
            texts->AddChild(
                i % 3 ? static_cast<CBaseShape*>(text(L"Ag8", float(i % 19) * 5 - 48, float(i / 19) * 6 - 45))
                      : new CEllipseArc(Gdiplus::RectF(float(i % 19) * 5 - 48, float(i / 19) * 6 - 43, 5, 2.4f), 20,
                                        250));
        Add(texts.release(), 1);
        auto open = Zigzag(false), closed = Zigzag(true);
        closed->Rotate(0, 0, 60);
        Add(open.release(), 2);
        Add(closed.release(), 3);
        for (int i = 0; i < 40; ++i)
            Add(new CCircle(float(i % 8) * 12 - 45, float(i / 8) * 18 - 40, 3 + float(i % 5) * 4), i % 4);
        Add(text(L"SN 0123", -30, 10), 2);
        std::vector<tagPOINTF> dots;
        for (int i = 0; i < 300; ++i)
            dots.push_back({float(i % 30) * 3.3f - 49, float(i / 30) * 9.7f - 48});
        Add(new CPoints(dots), 1);
    }
    void Add(CBaseShape* s, int pen)
    {
        s->SetPen((unsigned char)pen);
        owned.emplace_back(s);
        shapes.push_back(s);
    }
};

}  // namespace

// Painted in pieces on several threads, a drawing is the picture one
// painter makes, pixel for pixel: lines crossing where the pieces meet, the
// order of pens where shapes overlap, dots, zooms that flatten again.
TEST(ShapePathCacheTest, APaintSplitAmongThreadsIsTheOneOfOneThread)
{
    const tagMixed mixed;
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (double scale : {0.7, 2.5, 6.0, 40.0}) {
            CShapePathCache alone;
            alone.SetSplit(1, 0);
            const QImage want = Paint(alone, mixed.shapes, scale, 1, false, format);
            for (unsigned threads : {2u, 3u, 7u}) {
                CShapePathCache split;
                split.SetSplit(threads, 0);
                EXPECT_TRUE(Paint(split, mixed.shapes, scale, 1, false, format) == want)
                    << "scale " << scale << ", " << threads << " threads, format " << format;
                EXPECT_EQ(split.GetLastPieces(), threads) << scale;
            }
        }
    // Zoomed in from afar: the batches flattened again on threads.
    CShapePathCache zoomed, fresh;
    zoomed.SetSplit(3, 0);
    fresh.SetSplit(1, 0);
    Paint(zoomed, mixed.shapes, 0.5);
    EXPECT_TRUE(Paint(zoomed, mixed.shapes, 40) == Paint(fresh, mixed.shapes, 40));
    // Directions blend their marks with what lies below: one painter draws them.
    CShapePathCache marked, single;
    marked.SetSplit(3, 0);
    single.SetSplit(1, 0);
    const QImage shown = Paint(marked, mixed.shapes, 2.5, 1, true);
    EXPECT_EQ(marked.GetLastPieces(), 1u);
    EXPECT_TRUE(shown == Paint(single, mixed.shapes, 2.5, 1, true));
}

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
// drawn on its own ends and joins otherwise). The cache keeps most lines'
// points as steps about their first one: a line whose points span more
// bits than a step holds, seen at the deepest zoom, is drawn as it was made.
TEST(ShapePathCacheTest, AShapeDrawsAsItsFlattenedOutline)
{
    CCircle circle(3, -2, 30), small(0.01f, -0.02f, 0.05f);
    auto open = Zigzag(false), closed = Zigzag(true);
    CPolyLine wide({{-0.0713f, -0.0517f}, {0.0731f, 0.0123f}, {-0.0111f, 0.0693f}, {250.3f, -0.0301f}}, false);
    const struct {
        const char* name;
        CBaseShape* shape;
    } cases[] = {{"circle", &circle},
                 {"open zigzag", open.get()},
                 {"closed zigzag", closed.get()},
                 {"small circle", &small},
                 {"line of far points", &wide}};
    for (const auto& c : cases)
        for (double scale : {2.5, 40.0, 2000.0}) {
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
