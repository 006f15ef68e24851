// Geometry of every shape kind: transforms against bounds, hit tests,
// flattening, clones and conversions.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <sys/stat.h>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "GroupShape.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeArchive.h"

namespace {

// Each kind made to fill the box x 0..20, y 0..10 (top-based: X 0, Y 10, W 20, H 10).
struct Maker {
    const char* name;
    int kind;
    std::function<CBaseShape*()> make;
};

CBaseShape* MakeCurve()
{
    return new CBezierCurve(RectPath(20, 10));
}

CBaseShape* MakeGroup(CGroupShape* g)
{
    g->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    g->AddChild(new CCircle(15, 5, 5));
    return g;
}

const std::vector<Maker>& Makers()
{
    static const std::vector<Maker> m = {
        {"polyline", CAD_SHAPE_POLYLINE,
         [] {
             return new CPolyLine({{0, 0}, {20, 0}, {20, 10}, {0, 10}}, true);
         }},
        {"rectangle", CAD_SHAPE_RECTANGLE, [] { return new CRectangle(Gdiplus::RectF(0, 10, 20, 10)); }},
        {"ellipse", CAD_SHAPE_ELLIPSE, [] { return new CEllipseArc(Gdiplus::RectF(0, 10, 20, 10)); }},
        {"curve", CAD_SHAPE_CURVE, MakeCurve},
        {"polygon", CAD_SHAPE_POLYGON, [] { return new CPolygon(Gdiplus::RectF(0, 10, 20, 10), 4); }},
        {"points", CAD_SHAPE_POINTS,
         [] {
             return new CPoints({{0, 0}, {20, 10}});
         }},
        {"group", CAD_SHAPE_GROUP, [] { return MakeGroup(new CGroupShape()); }},
        {"combine", CAD_SHAPE_COMBINE, [] { return MakeGroup(new CCombineShape()); }},
        {"picture", CAD_SHAPE_PICTURE,
         [] {
             auto* p = new CPicture();
             QImage img(4, 2, QImage::Format_ARGB32);
             img.fill(Qt::black);
             p->SetImage(img, Gdiplus::RectF(0, 10, 20, 10));
             return p;
         }},
    };
    return m;
}

void ExpectRect(const Gdiplus::RectF& r, float x, float y, float w, float h, const char* what)
{
    const float tol = 0.02f;
    EXPECT_NEAR(r.X, x, tol) << what;
    EXPECT_NEAR(r.Y, y, tol) << what;
    EXPECT_NEAR(r.Width, w, tol) << what;
    EXPECT_NEAR(r.Height, h, tol) << what;
}

}  // namespace

TEST(ShapeTest, EveryKindAnswersItsBoxAndKind)
{
    for (const Maker& m : Makers()) {
        std::unique_ptr<CBaseShape> s(m.make());
        EXPECT_EQ(s->GetShapeKind(), m.kind) << m.name;
        // The polygon's diamond spans the box only at its tips.
        ExpectRect(s->GetRectangle(), 0, 10, 20, 10, m.name);
    }
}

TEST(ShapeTest, TransformsMoveTheBoundsAsExpected)
{
    struct Case {
        const char* what;
        std::function<void(CBaseShape&)> apply;
        float x, y, w, h;
    };
    const std::vector<Case> cases = {
        {"move", [](CBaseShape& s) { s.Move(5, -3); }, 5, 7, 20, 10},
        {"rotate 90 about origin", [](CBaseShape& s) { s.Rotate(0, 0, 90); }, -10, 20, 10, 20},
        {"rotate 180 about centre", [](CBaseShape& s) { s.Rotate(10, 5, 180); }, 0, 10, 20, 10},
        {"zoom 2x3 about origin", [](CBaseShape& s) { s.Zoom(0, 0, 2, 3); }, 0, 30, 40, 30},
        {"zoom 0.5 about centre", [](CBaseShape& s) { s.Zoom(10, 5, 0.5, 0.5); }, 5, 7.5f, 10, 5},
        {"mirror x about x=0", [](CBaseShape& s) { s.Mirror(0, 0, SHAPE_MIRROR_X); }, -20, 10, 20, 10},
        {"mirror y about y=0", [](CBaseShape& s) { s.Mirror(0, 0, SHAPE_MIRROR_Y); }, 0, 0, 20, 10},
        {"mirror none", [](CBaseShape& s) { s.Mirror(3, 3, 0); }, 0, 10, 20, 10},
        {"slope 45 in x about origin", [](CBaseShape& s) { s.Slope(0, 0, 45, 0); }, 0, 10, 30, 10},
    };
    for (const Maker& m : Makers()) {
        if (m.kind == CAD_SHAPE_ELLIPSE || m.kind == CAD_SHAPE_GROUP || m.kind == CAD_SHAPE_COMBINE)
            continue;  // curved outlines: covered below where the box is exact
        for (const Case& c : cases) {
            std::unique_ptr<CBaseShape> s(m.make());
            c.apply(*s);
            const std::string what = std::string(m.name) + ": " + c.what;
            if ((m.kind == CAD_SHAPE_POINTS || m.kind == CAD_SHAPE_POLYGON) &&
                std::string(c.what).rfind("slope", 0) == 0)
                continue;  // dots and a diamond shear to a different box
            ExpectRect(s->GetRectangle(), c.x, c.y, c.w, c.h, what.c_str());
        }
    }
}

TEST(ShapeTest, CurvedShapesKeepTheirExtentUnderTransforms)
{
    for (const Maker& m : Makers()) {
        std::unique_ptr<CBaseShape> s(m.make());
        s->Rotate(10, 5, 90);
        const Gdiplus::RectF r = s->GetRectangle();
        EXPECT_NEAR(r.Width, 10, 0.05) << m.name;
        EXPECT_NEAR(r.Height, 20, 0.05) << m.name;
        s->Move(-1, 1);
        s->Zoom(0, 0, -1, 1);  // a negative factor mirrors
        const Gdiplus::RectF r2 = s->GetRectangle();
        EXPECT_NEAR(r2.X, -(r.X - 1) - r.Width, 0.05) << m.name;
    }
}

// Curves and polylines map their points as QTransform::map does, to the
// last bit, whatever kind of transform (their moves take a quicker road).
TEST(ShapeTest, PointsMapExactlyAsTheTransformMapsThem)
{
    QTransform rotate, project;
    rotate.rotate(33.3);
    project.setMatrix(1, 0, 0.001, 0, 1, 0.002, 5, 7, 1);
    const QTransform transforms[] = {QTransform::fromTranslate(0.1f, -3.7f),
                                     QTransform::fromTranslate(0.1, 1e-9),
                                     QTransform::fromScale(1.5, -0.3),
                                     rotate,
                                     project,
                                     QTransform()};
    QPainterPath path(QPointF(1e-7, 123.456));
    path.cubicTo(QPointF(3.3, 7.1), QPointF(-8.25, 1e5), QPointF(0.3, -0.7));
    path.lineTo(QPointF(1e6 / 3, 2.0 / 3));
    for (const QTransform& t : transforms) {
        SCOPED_TRACE(int(t.type()));
        CBezierCurve curve(path);
        // Device and arc points of imported records carry values of their own.
        float v = 0.37f;
        for (BEZIER_4POINTF& s : curve.m_vecNodes)
            for (int i = 0; i < BEZIER_4POINTF::EXTRA_COUNT; ++i) {
                s.SetExtra(i, {v, -v * 3.1f});
                v = v * 7.3f + 1e-3f;
            }
        std::vector<BEZIER_4POINTF> before, after;
        curve.GetSegments(before);
        curve.TransformBy(t);
        curve.GetSegments(after);
        ASSERT_EQ(before.size(), after.size());
        const auto mapped = [&](const tagPOINTF& p) {
            const QPointF q = t.map(QPointF(p.x, p.y));
            return std::make_pair(float(q.x()), float(q.y()));
        };
        for (size_t i = 0; i < before.size(); ++i) {
            for (auto member : {&BEZIER_4POINTF::p1, &BEZIER_4POINTF::p2, &BEZIER_4POINTF::p3, &BEZIER_4POINTF::p4}) {
                const tagPOINTF& got = after[i].*member;
                EXPECT_EQ(std::make_pair(got.x, got.y), mapped(before[i].*member));
            }
            for (int k = 0; k < BEZIER_4POINTF::EXTRA_COUNT; ++k)
                EXPECT_EQ(std::make_pair(after[i].Extra(k).x, after[i].Extra(k).y), mapped(before[i].Extra(k)));
        }
        std::vector<tagPOINTF> pts{{1e-7f, 123.456f}, {-8.25f, 1e5f}, {333333.34f, 0.6666667f}};
        CPolyLine line(pts, false);
        line.TransformBy(t);
        for (size_t i = 0; i < pts.size(); ++i)
            EXPECT_EQ(std::make_pair(line.GetPoints()[i].x, line.GetPoints()[i].y), mapped(pts[i]));
    }
}

// A record keeps one further point while its seven are alike (as every
// record starts) and a block only when they differ; either way it maps,
// saves and reads the same seven values, to the bit.
TEST(ShapeTest, CurveFurtherPointsMapAndSaveAsSevenPoints)
{
    const float nz = -0.0f;
    const std::vector<std::vector<tagPOINTF>> cases = {
        std::vector<tagPOINTF>(7, tagPOINTF{0, 0}),                     // as made from a path
        std::vector<tagPOINTF>(7, tagPOINTF{1.5f, -2.25f}),             // alike, not zero
        {{0, 0}, {0, 0}, {nz, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}},      // 0 and -0 differ
        {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}, {13, 14}},  // all different
    };
    QTransform t;
    t.translate(3.7, -1.2);
    t.rotate(21);
    const auto bits = [](const tagPOINTF& p) {
        uint64_t v;
        std::memcpy(&v, &p, sizeof v);
        return v;
    };
    const auto mapped = [&](const tagPOINTF& p) {
        const QPointF q = t.map(QPointF(p.x, p.y));
        return tagPOINTF{float(q.x()), float(q.y())};
    };
    QPainterPath path(QPointF(0, 0));
    path.cubicTo(QPointF(1, 2), QPointF(3, 2), QPointF(4, 0));
    path.lineTo(QPointF(6, 1));
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        CBezierCurve curve(path);
        ASSERT_EQ(curve.NodeCount(), 2);
        curve.m_vecNodes[0].SetExtras(cases[c].data());
        // A copy is its own: changing it leaves the source as it was.
        BEZIER_4POINTF copy = curve.m_vecNodes[0];
        copy.SetExtra(3, {99, 99});
        for (int i = 0; i < BEZIER_4POINTF::EXTRA_COUNT; ++i)
            EXPECT_EQ(bits(curve.m_vecNodes[0].Extra(i)), bits(cases[c][size_t(i)]));
        curve.TransformBy(t);
        for (int i = 0; i < BEZIER_4POINTF::EXTRA_COUNT; ++i) {
            EXPECT_EQ(bits(curve.m_vecNodes[0].Extra(i)), bits(mapped(cases[c][size_t(i)]))) << i;
            EXPECT_EQ(bits(curve.m_vecNodes[1].Extra(i)), bits(mapped({0, 0}))) << i;
        }
        CShapeArchiveOut out;
        ASSERT_TRUE(curve.Save(out));
        CShapeArchiveIn in(out.Data(), out.Size());
        CBezierCurve read;
        ASSERT_TRUE(read.Read(in));
        CShapeArchiveOut again;
        ASSERT_TRUE(read.Save(again));
        EXPECT_EQ(again.Buffer(), out.Buffer());
        // Assigned over a record with a block, a record with one point gives seven alike.
        BEZIER_4POINTF target = copy;
        target = read.m_vecNodes[1];
        for (int i = 0; i < BEZIER_4POINTF::EXTRA_COUNT; ++i)
            EXPECT_EQ(bits(target.Extra(i)), bits(mapped({0, 0})));
    }
}

TEST(ShapeTest, HitTestsFollowTheOutline)
{
    CRectangle rect(Gdiplus::RectF(0, 10, 20, 10));
    EXPECT_TRUE(rect.IsMe({0.2f, 5}));         // on the edge
    EXPECT_TRUE(rect.IsMe({10, 5}));           // inside a closed outline
    EXPECT_FALSE(rect.IsMe({25, 5}));          // outside
    EXPECT_FALSE(rect.IsMe({20.6f, 5}, 0.5));  // just beyond the tolerance
    CPolyLine open({{0, 0}, {20, 0}, {20, 10}}, false);
    EXPECT_TRUE(open.IsMe({20, 5}));
    EXPECT_FALSE(open.IsMe({15, 2})) << "an open polyline has no inside";

    // A combined shape with a hole: the hole is not a hit.
    CCombineShape ring;
    ring.AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    ring.AddChild(new CRectangle(Gdiplus::RectF(3, 7, 4, 4)));
    EXPECT_TRUE(ring.IsMe({1.5f, 5}));
    EXPECT_FALSE(ring.IsMe({5, 5}));

    // Rectangles: inside, touching, apart.
    EXPECT_TRUE(rect.IsInRect(Gdiplus::RectF(-1, 11, 22, 12)));
    EXPECT_FALSE(rect.IsInRect(Gdiplus::RectF(1, 11, 22, 12)));
    EXPECT_TRUE(rect.IsSelectedForRect(Gdiplus::RectF(18, 6, 5, 2)));
    EXPECT_FALSE(rect.IsSelectedForRect(Gdiplus::RectF(5, 8, 2, 2))) << "inside the outline, not touching it";
    EXPECT_TRUE(rect.IsInClientRectF(Gdiplus::RectF(5, 8, 2, 2)));
    EXPECT_FALSE(rect.IsInClientRectF(Gdiplus::RectF(30, 8, 2, 2)));
}

TEST(ShapeTest, FlatteningStaysWithinTolerance)
{
    CCircle c(0, 0, 10);
    for (double tol : {0.1, 0.01, 0.001}) {
        std::vector<std::vector<tagPOINTF>> polys;
        c.GetFlattenPathPoints(polys, tol);
        ASSERT_EQ(polys.size(), 1u);
        const auto& pts = polys[0];
        for (size_t i = 1; i < pts.size(); ++i) {
            // The chord's middle must lie within tol of the circle.
            const double mx = (pts[i].x + pts[i - 1].x) / 2, my = (pts[i].y + pts[i - 1].y) / 2;
            // Cubic arcs stand in for the circle within 2.7e-4 of its radius.
            const double arc = 2.8e-4 * 10;
            EXPECT_NEAR(std::hypot(mx, my), 10, tol * 1.5 + arc) << "tol " << tol;
            EXPECT_NEAR(std::hypot(pts[i].x, pts[i].y), 10, arc);
        }
    }
    std::vector<std::vector<tagPOINTF>> coarse, fine;
    c.GetFlattenPathPoints(coarse, 0.1);
    c.GetFlattenPathPoints(fine, 0.001);
    EXPECT_GT(fine[0].size(), coarse[0].size() * 3);
}

TEST(ShapeTest, ClonesAreIndependentWithNewGUIDs)
{
    for (const Maker& m : Makers()) {
        std::unique_ptr<CBaseShape> s(m.make());
        s->SetCaption(L"orig");
        std::unique_ptr<CBaseShape> c(s->Clone());
        EXPECT_NE(c->GetBaseID(), s->GetBaseID()) << m.name;
        EXPECT_EQ(c->GetCaption(), CString(L"orig"));
        c->Move(100, 0);
        ExpectRect(s->GetRectangle(), 0, 10, 20, 10, m.name);
        if (auto* g = dynamic_cast<CGroupShape*>(s.get())) {
            auto* cg = dynamic_cast<CGroupShape*>(c.get());
            ASSERT_TRUE(cg);
            EXPECT_NE(cg->GetChild(0), g->GetChild(0));
            EXPECT_NE(cg->GetChild(0)->GetBaseID(), g->GetChild(0)->GetBaseID());
        }
    }
}

TEST(ShapeTest, ConversionsKeepTheOutline)
{
    for (const Maker& m : Makers()) {
        std::unique_ptr<CBaseShape> s(m.make());
        if (m.kind == CAD_SHAPE_POINTS) {
            EXPECT_EQ(s->ToBezier(), nullptr) << "dots have no curve form";
            continue;
        }
        std::unique_ptr<CBaseShape> b(s->ToBezier());
        ASSERT_TRUE(b) << m.name;
        ExpectRect(b->GetRectangle(), 0, 10, 20, 10, m.name);
        std::unique_ptr<CBaseShape> p(s->ToPolyLine(0.01));
        ASSERT_TRUE(p) << m.name;
        ExpectRect(p->GetRectangle(), 0, 10, 20, 10, m.name);
    }
    CPolyLine empty;
    EXPECT_EQ(empty.ToBezier(), nullptr);
    EXPECT_EQ(empty.ToPolyLine(0.01), nullptr);
}

TEST(ShapeTest, NodesEditInPlace)
{
    CPolyLine line({{0, 0}, {10, 0}}, false);
    EXPECT_TRUE(line.ModifyEditPoint(1, 0, 5));
    EXPECT_FALSE(line.ModifyEditPoint(2, 0, 5));
    EXPECT_FALSE(line.ModifyEditPoint(-1, 0, 5));
    ExpectRect(line.GetRectangle(), 0, 5, 10, 5, "node moved");
    std::vector<tagPOINTF> snaps;
    CCircle c(3, 4, 2);
    c.GetSnapPoint(snaps);
    ASSERT_FALSE(snaps.empty());
    EXPECT_FLOAT_EQ(snaps.back().x, 3);
    EXPECT_FLOAT_EQ(snaps.back().y, 4);
}

TEST(ShapeTest, GroupsReleaseAndDetachMembers)
{
    CGroupShape g;
    auto* a = new CCircle(0, 0, 1);
    auto* b = new CCircle(5, 0, 1);
    g.AddChild(a);
    g.AddChild(b);
    std::unique_ptr<CBaseShape> back(g.ReleaseChild(a));
    EXPECT_EQ(back.get(), a);
    EXPECT_EQ(g.GetChildCount(), 1u);
    EXPECT_EQ(g.ReleaseChild(a), nullptr);
    EXPECT_EQ(g.DetachMembers({b}), 1);
    EXPECT_EQ(g.GetChildCount(), 0u);
    delete b;  // given up by the group
}

// A group's bounds come from its members' bounds: the same as those of the
// joined path, for curves, single points, empty members and nested groups.
TEST(ShapeTest, GroupBoundsAreThoseOfTheJoinedPath)
{
    auto curve = [](float x) {
        QPainterPath p;
        p.moveTo(x, 0);
        p.cubicTo(x + 1, 5, x + 2, -5, x + 3, 0);
        return new CBezierCurve(p);
    };
    auto nested = [&] {
        auto* g = new CGroupShape;
        g->AddChild(curve(-20));
        g->AddChild(new CPolyLine({{-25, 7}, {-21, 9}}, false));
        return g;
    };
    const std::vector<std::vector<std::function<CBaseShape*()>>> cases = {
        {[&] { return curve(0); }, [&] { return new CCircle(10, 10, 2); }},
        {[] {
             return new CPoints({{50, 50}});
         },
         [&] { return curve(0); }},
        {[&] { return curve(3); }, [] { return new CPolyLine(); },
         [] {
             return new CPoints({{-9, -9}});
         }},
        {nested, [] { return new CRectangle(Gdiplus::RectF(0, 4, 4, 4)); }},
        {[] { return new CPolyLine(); }},
        // Lines and cubics bulging on both axes, two figures, one closed.
        {[] {
            QPainterPath p;
            p.moveTo(0, 0);
            p.lineTo(4, 1);
            p.cubicTo(8, -3, -4, 6, 1, 2);
            p.closeSubpath();
            p.moveTo(30, 30);
            p.cubicTo(35, 40, 25, 40, 30, 30);
            return new CBezierCurve(p);
        }},
        // Curves after a frame: wholly inside it, bulging out of it with both
        // ends inside, and its controls just beyond its edge (to x 100.2).
        {[] {
             return new CPolyLine({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
         },
         [] {
             QPainterPath p;
             p.moveTo(10, 10);
             p.cubicTo(20, 90, 80, 90, 90, 10);
             p.moveTo(10, 50);
             p.cubicTo(10, 150, 20, 150, 20, 50);
             p.moveTo(50, 5);
             p.cubicTo(60, -40, 70, 5, 90, 90);
             return new CBezierCurve(p);
         },
         [] {
             QPainterPath p;
             p.moveTo(99.9, 50);
             p.cubicTo(100.3, 60, 100.3, 70, 99.9, 80);
             return new CBezierCurve(p);
         }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        CGroupShape g;
        for (const auto& make : cases[i])
            g.AddChild(make());
        const QPainterPath joined = g.GetPath();
        const QRectF b = joined.boundingRect();
        const Gdiplus::RectF want = joined.elementCount() ? Gdiplus::RectF(float(b.left()), float(b.bottom()),
                                                                           float(b.width()), float(b.height()))
                                                          : Gdiplus::RectF();
        const Gdiplus::RectF got = g.GetRectangle();
        EXPECT_FLOAT_EQ(got.X, want.X) << i;
        EXPECT_FLOAT_EQ(got.Y, want.Y) << i;
        EXPECT_FLOAT_EQ(got.Width, want.Width) << i;
        EXPECT_FLOAT_EQ(got.Height, want.Height) << i;
        // Moved with its rectangle found on the way: the same members and,
        // bit for bit, the rectangle they give after the move.
        std::unique_ptr<CBaseShape> copy(g.Clone());
        const QTransform t = QTransform::fromTranslate(-13.3f, 7.9f);
        g.TransformBy(t);
        const Gdiplus::RectF after = g.GetRectangle();
        const Gdiplus::RectF found = static_cast<CGroupShape&>(*copy).TransformAndBound(t);
        EXPECT_TRUE(found.X == after.X && found.Y == after.Y && found.Width == after.Width &&
                    found.Height == after.Height)
            << i;
        EXPECT_EQ(copy->GetPath(), g.GetPath()) << i;
    }
}

TEST(ShapeTest, PreviewsLeaveTheShapeAndBoundsCoverAll)
{
    CRectangle r(Gdiplus::RectF(0, 10, 20, 10));
    QImage img(50, 50, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        Gdiplus::Graphics g(&img);
        r.DrawRotate(&g, 0, 0, 45);
        r.DrawReSize(&g, 0, 0, 2, 2);
        r.DrawSlope(&g, 0, 0, 10, 0);
    }
    ExpectRect(r.GetRectangle(), 0, 10, 20, 10, "previews do not edit");
    CCircle c(50, -5, 5);
    const Gdiplus::RectF all = CFileUtil::CalcShapesRectf({&r, nullptr, &c});
    ExpectRect(all, 0, 10, 55, 20, "union of both");
    const Gdiplus::RectF none = CFileUtil::CalcShapesRectf({});
    EXPECT_EQ(none.Width, 0);
    double s, e;
    EXPECT_FALSE(r.GetArcDegree(s, e));
    tagPOINTF centre;
    float radius;
    ASSERT_TRUE(c.GetCircleProperty(centre, radius));
    EXPECT_NEAR(radius, 5, 1e-4);
    EXPECT_FALSE(c.SetCircleProperty(centre, -1));
}

TEST(ShapeTest, ShapesDrawThroughTheGdiplusLayerWithYUp)
{
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        Gdiplus::Graphics g(&img);
        // 10 pixels per millimetre, y up, origin at the bottom-left.
        Gdiplus::Matrix view(10, 0, 0, -10, 0, 100);
        g.SetTransform(&view);
        CRectangle r(Gdiplus::RectF(1, 9, 8, 2));  // x 1..9, y 7..9
        r.DrawToGraphics(&g, Gdiplus::Color(255, 0, 0), 0);
        CPicture pic;
        QImage red(2, 2, QImage::Format_ARGB32);
        red.fill(Qt::blue);
        pic.SetImage(red, Gdiplus::RectF(1, 3, 2, 2));  // x 1..3, y 1..3
        pic.DrawToGraphics(&g, Gdiplus::Color(0, 0, 0), 0);
    }
    EXPECT_EQ(img.pixelColor(50, 10), QColor(255, 0, 0));  // top edge y = 9 -> row 10
    EXPECT_EQ(img.pixelColor(50, 20).red(), 255);          // inside stays white
    EXPECT_EQ(img.pixelColor(50, 20).green(), 255);
    EXPECT_EQ(img.pixelColor(20, 80), QColor(0, 0, 255));  // picture at y 2 -> row 80
}

TEST(ShapeTest, PicturesLoadWhatQtReadsAndRefuseTheRest)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage src(4, 3, QImage::Format_RGB32);
    src.fill(Qt::green);
    const Gdiplus::RectF place(1, 9, 8, 6);  // x 1..9, y 3..9
    for (const char* ext : {"png", "bmp"}) {
        const QString path = dir.filePath(QString("pic.") + ext);
        ASSERT_TRUE(src.save(path));
        CPicture pic;
        EXPECT_TRUE(pic.LoadImage(CString(path.toStdWString().c_str()), place)) << ext;
        EXPECT_EQ(pic.GetImage().size(), QSize(4, 3)) << ext;
        ExpectRect(pic.GetRectangle(), 1, 9, 8, 6, ext);
    }
    // Not an image, missing, a folder, a pipe nobody writes to: refused at
    // once, leaving an empty picture.
    const QString junk = dir.filePath("junk.png");
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image at all");
    }
    const QString fifo = dir.filePath("pipe.png");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& bad : {junk, dir.filePath("missing.png"), dir.path(), fifo}) {
        CPicture pic;
        pic.SetImage(src, place);
        EXPECT_FALSE(pic.LoadImage(CString(bad.toStdWString().c_str()), place)) << bad.toStdString();
        EXPECT_TRUE(pic.GetImage().isNull());
    }
}

TEST(ShapeBookkeeping, CaptionNumbersPerKind)
{
    const int kind = 1234;  // a kind of its own: other tests' numbering stays apart
    EXPECT_EQ(CBaseShape::NextCountNum(kind), 1);
    EXPECT_EQ(CBaseShape::NextCountNum(kind), 2);
    CBaseShape::MinusCountNum(kind);
    EXPECT_EQ(CBaseShape::NextCountNum(kind), 2);
    for (int i = 0; i < 3; ++i)
        CBaseShape::MinusCountNum(kind);  // never below zero
    EXPECT_EQ(CBaseShape::NextCountNum(kind), 1);
    CBaseShape::NextCountNum(CAD_SHAPE_RECTANGLE);
    CRectangle r(Gdiplus::RectF(0, 1, 1, 1));
    r.AllDelCountNum();  // the last of its kind went
    EXPECT_EQ(CBaseShape::NextCountNum(CAD_SHAPE_RECTANGLE), 1);
    // Nothing left counted: the numbers are the process's, and the test may run again.
    CBaseShape::MinusCountNum(kind);
    r.AllDelCountNum();
}

TEST(ShapeBookkeeping, ContainersHandOutAndFreeTheirMembers)
{
    CGroupShape outer;
    auto* inner = new CGroupShape();
    auto* a = new CRectangle(Gdiplus::RectF(0, 10, 5, 5));
    auto* b = new CRectangle(Gdiplus::RectF(10, 10, 5, 5));
    auto* c = new CRectangle(Gdiplus::RectF(20, 30, 10, 30));
    inner->AddChild(a);
    inner->AddChild(b);
    outer.AddChild(inner);
    outer.AddChild(c);
    std::vector<CBaseShape*> v;
    outer.SaveShapeChild(nullptr, v, false);
    EXPECT_EQ(v, (std::vector<CBaseShape*>{inner, static_cast<CBaseShape*>(c)}));
    v.clear();
    outer.SaveShapeChild(nullptr, v, true);
    EXPECT_EQ(v, (std::vector<CBaseShape*>{inner, a, b, c}));
    Gdiplus::GraphicsPath p;
    outer.GetOutRectPath(p);
    Gdiplus::RectF bounds;
    p.GetBounds(&bounds);
    EXPECT_FLOAT_EQ(bounds.X, 0);
    EXPECT_FLOAT_EQ(bounds.Width, 30);
    EXPECT_FLOAT_EQ(bounds.Height, 30);
    outer.FreeShapePtr();  // members freed before the container goes (ASan checks)
    EXPECT_EQ(outer.GetChildCount(), 0u);
}
