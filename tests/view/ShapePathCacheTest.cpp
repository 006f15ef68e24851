#include <gtest/gtest.h>

#include <QPainter>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "BezierCurve.h"
#include "Circle.h"
#include "EllipseArc.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "Picture.h"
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

namespace {

using Clock = CShapePathCache::Clock;

// The frame of Paint, for a picture made in steps.
struct tagStepFrame {
    QImage img{300, 300, QImage::Format_RGB32};
    QTransform xf;
    explicit tagStepFrame(double scale) : xf(QTransform::fromTranslate(150, 150).scale(scale, -scale))
    {
        img.fill(Qt::white);
    }
    QRectF Visible() const { return xf.inverted().mapRect(QRectF(img.rect())); }
};

unsigned PenColor(int pen)
{
    return 0x3F1F07u * unsigned(pen);
}

// Syncs in steps of no time at all (each gets on by the least it may); the
// steps taken.
int SyncInSteps(CShapePathCache& cache, const std::vector<CBaseShape*>& shapes, uint64_t revision = 1)
{
    int steps = 1;
    while (!cache.Sync(shapes, revision, Clock::now()))
        ++steps;
    return steps;
}

// What cache paints of shapes at scale made in steps: on the caller's
// thread, or (bAside) its outlines aside on threads of their own up to each
// picture shape, which is painted on the caller's thread, as the view does;
// runs: how many times outlines were painted aside.
QImage PaintInSteps(CShapePathCache& cache, const std::vector<CBaseShape*>& shapes, double scale, bool bDirections,
                    bool bAside, int& runs)
{
    kvt::EnsureApplication();
    tagStepFrame f(scale);
    cache.SetPixelSize(1 / scale);
    EXPECT_GT(SyncInSteps(cache, shapes), 1);
    cache.BeginDraw(f.Visible(), PenColor, bDirections);
    runs = 0;
    int steps = 0, drawn = 0;
    while (drawn == 0 && steps < 100000) {
        ++steps;
        std::atomic<int> told{0};
        if (bAside && cache.DrawAside(f.img, f.xf, [&told] { ++told; })) {
            ++runs;
            int taken = 0;
            while ((taken = cache.TakeDrawnAside(f.img)) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_EQ(taken, 1);
            EXPECT_EQ(told.load(), 1);
            continue;
        }
        QPainter p(&f.img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setTransform(f.xf);
        drawn = cache.DrawSome(p, Clock::now());
    }
    EXPECT_EQ(drawn, 1);
    EXPECT_GT(steps, 1);
    return f.img;
}

}  // namespace

// A picture made in steps, flattened a little at a time and painted in
// pieces on the caller's thread or aside on threads of their own, is the
// one a single paint makes, pixel for pixel. A picture shape among them is
// painted on the caller's thread, the outlines before and after it aside.
TEST(ShapePathCacheTest, APictureMadeInStepsIsTheOneOfOnePaint)
{
    const tagMixed mixed;
    auto* picture = new CPicture;
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    picture->SetImage(img, Gdiplus::RectF(-10, 12, 20, 20));
    std::vector<CBaseShape*> withPicture = mixed.shapes;
    withPicture.insert(withPicture.begin() + 3, picture);
    std::unique_ptr<CBaseShape> owned(picture);
    // More shapes than a step looks at before it asks the clock.
    std::vector<std::unique_ptr<CBaseShape>> rings;
    std::vector<CBaseShape*> many;
    for (int i = 0; i < 300; ++i) {
        rings.push_back(std::make_unique<CCircle>(float(i % 20) * 5 - 48, float(i / 20) * 6 - 45, 2));
        many.push_back(rings.back().get());
    }
    const struct {
        const char* name;
        const std::vector<CBaseShape*>& shapes;
        bool bDirections, bAside;
        int runs;
    } cases[] = {
        {"outlines aside", mixed.shapes, false, true, 1}, {"directions aside", mixed.shapes, true, true, 1},
        {"outlines here", mixed.shapes, false, false, 0}, {"with a picture", withPicture, false, true, 2},
        {"many shapes", many, false, false, 0},
    };
    for (const auto& c : cases)
        for (double scale : {0.7, 6.0}) {
            CShapePathCache alone;
            alone.SetSplit(1, 0);
            const QImage want = Paint(alone, c.shapes, scale, 1, c.bDirections);
            CShapePathCache stepped;
            stepped.SetSplit(3, 0);
            int runs = 0;
            EXPECT_TRUE(PaintInSteps(stepped, c.shapes, scale, c.bDirections, c.bAside, runs) == want)
                << c.name << " at " << scale;
            EXPECT_EQ(runs, c.runs) << c.name;
            EXPECT_EQ(stepped.GetShapesMade(), alone.GetShapesMade()) << c.name << ": each shape made once";
        }
}

// What changes the entries while a picture is made in steps ends the steps:
// a Sync of another list (a shape deleted meanwhile), an invalidated shape,
// a cleared cache. The entries made so far are not kept half made, a draw
// under way says it was dropped, a picture painted aside is stopped; the
// picture made anew is the one of the list as it is now.
TEST(ShapePathCacheTest, AChangeOfTheEntriesEndsAPictureMadeInSteps)
{
    kvt::EnsureApplication();
    const tagMixed mixed;
    std::vector<CBaseShape*> shapes = mixed.shapes;
    const auto fresh = [](const std::vector<CBaseShape*>& list) {
        CShapePathCache cache;
        return Paint(cache, list, 2.5, 7);
    };
    enum { kOtherList, kInvalidate, kClear };
    for (int change : {kOtherList, kInvalidate, kClear})
        for (int stage = 0; stage < 3; ++stage) {  // while syncing, drawing here, drawing aside
            CShapePathCache cache;
            cache.SetSplit(3, 0);
            tagStepFrame f(2.5);
            cache.SetPixelSize(1 / 2.5);
            std::vector<CBaseShape*> list = shapes;
            std::unique_ptr<CBaseShape> extra(new CCircle(0, 0, 40));
            list.push_back(extra.get());
            QPainter p(&f.img);
            p.setTransform(f.xf);
            if (stage == 0) {
                ASSERT_FALSE(cache.Sync(list, 1, Clock::now()));
            } else {
                SyncInSteps(cache, list);
                cache.BeginDraw(f.Visible(), PenColor);
                if (stage == 1)
                    ASSERT_EQ(cache.DrawSome(p, Clock::now()), 0);
                else
                    ASSERT_TRUE(cache.DrawAside(f.img, f.xf, {}));
            }
            const uint64_t drops = cache.GetDrops();
            uint64_t revision = 1;
            if (change == kOtherList) {
                list.pop_back();
                extra.reset();  // deleted: the cache must not touch it again
                revision = 2;
            } else if (change == kInvalidate) {
                cache.Invalidate(list.back());
            } else {
                cache.Clear();
            }
            cache.Sync(list, revision, Clock::now());
            EXPECT_NE(cache.GetDrops(), drops) << change << "/" << stage;
            if (stage == 1) {
                EXPECT_EQ(cache.DrawSome(p, Clock::now()), -1) << change;
            } else if (stage == 2) {
                EXPECT_EQ(cache.TakeDrawnAside(f.img), -1) << change;
            }
            p.end();
            // Made anew, whole: the picture of the list as it stands.
            tagStepFrame g(2.5);
            SyncInSteps(cache, list, revision);
            QPainter q(&g.img);
            q.setRenderHint(QPainter::Antialiasing, false);
            q.setTransform(g.xf);
            cache.Draw(q, g.Visible(), PenColor);
            q.end();
            EXPECT_TRUE(g.img == fresh(list)) << change << "/" << stage;
        }
}

// Shapes and batches of many segments are flattened a piece at a time, a
// long line held in pieces joined together: the picture is the one of the
// drawing flattened whole, pixel for pixel, painted at once or in steps,
// with the directions of each line (which a line broken where pieces meet
// would show), zoomed in from afar (flattened again). A sync in steps gets
// on by a piece at least, so a big shape takes many.
TEST(ShapePathCacheTest, ADrawingFlattenedAPieceAtATimeIsTheOneFlattenedWhole)
{
    const tagMixed mixed;
    std::vector<CBaseShape*> shapes = mixed.shapes;
    // A long closed curve and a line of points too far apart for a grid.
    auto curve = std::make_unique<CBezierCurve>();
    for (int i = 0; i < 300; ++i) {
        const double a = i * 0.021, b = a + 0.021;
        const auto at = [](double t, double r) { return tagPOINTF{float(r * std::cos(t)), float(r * std::sin(t))}; };
        BEZIER_4POINTF seg;
        seg.p1 = at(a, 30 + a);
        seg.p2 = at(a + 0.007, 34 + a);
        seg.p3 = at(b - 0.007, 26 + a);
        seg.p4 = i == 299 ? at(0, 30) : at(b, 30 + b);
        curve->AddSegment(seg);
    }
    curve->m_bClosed = 1;
    std::vector<tagPOINTF> far;
    for (int i = 0; i < 200; ++i)
        far.push_back({float(i % 2 ? 250.3 - i * 0.01 : -0.0713 + i * 0.0011), float(i % 3) * 0.0517f - 40});
    CPolyLine farLine(far, false);
    shapes.push_back(curve.get());
    shapes.push_back(&farLine);
    for (double scale : {0.7, 6.0, 40.0})
        for (bool directions : {false, true}) {
            CShapePathCache whole, pieces;
            whole.SetSplit(1, 0);
            pieces.SetSplit(1, 0);
            pieces.SetPieces(2);
            EXPECT_TRUE(Paint(pieces, shapes, scale, 1, directions) == Paint(whole, shapes, scale, 1, directions))
                << "scale " << scale << (directions ? ", directions" : "");
        }
    CShapePathCache zoomed, fresh;
    zoomed.SetPieces(3);
    Paint(zoomed, shapes, 0.5);
    EXPECT_TRUE(Paint(zoomed, shapes, 40) == Paint(fresh, shapes, 40));
    for (bool directions : {false, true}) {
        CShapePathCache whole, stepped;
        whole.SetSplit(1, 0);
        stepped.SetSplit(3, 0);
        stepped.SetPieces(2);
        int runs = 0;
        EXPECT_TRUE(PaintInSteps(stepped, shapes, 6.0, directions, true, runs) ==
                    Paint(whole, shapes, 6.0, 1, directions));
        EXPECT_EQ(stepped.GetShapesMade(), whole.GetShapesMade());
    }
    CShapePathCache stepped;
    stepped.SetPieces(2);
    EXPECT_GT(SyncInSteps(stepped, {curve.get()}), 100);
}
