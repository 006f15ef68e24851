// A shape's outline flattened a piece at a time gives the lines of its
// flattening made at once, point for point, however small the pieces:
// figures that start inside a piece or at its start, a figure's move at a
// piece's end, a line that closes on a start made pieces before, repeated
// and degenerate segments, members of groups nested in groups; a batch of
// a group's members as their own paths flatten.
#include <gtest/gtest.h>

#include <QPainterPath>
#include <memory>
#include <vector>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "GroupShape.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapePieces.h"

namespace {

using Lines = std::vector<std::vector<QPointF>>;

// What the pieces give, a joined line's points added to the line before,
// and the steps it took (a piece each, as no time is given).
Lines Flatten(CShapePieces& pieces, int& steps)
{
    Lines lines;
    const CShapePieces::Out out = [&](const QPointF* pts, size_t n, bool joined) {
        EXPECT_GT(n, 0u);
        if (!joined || lines.empty())
            lines.emplace_back();
        lines.back().insert(lines.back().end(), pts, pts + n);
    };
    steps = 1;
    while (!pieces.Step(CShapePieces::Clock::now(), out))
        ++steps;
    return lines;
}

Lines Whole(const CBaseShape& s, double tol)
{
    std::vector<std::vector<tagPOINTF>> flat;
    s.GetFlattenPathPoints(flat, tol);
    Lines lines;
    for (const auto& line : flat) {
        lines.emplace_back();
        for (const tagPOINTF& p : line)
            lines.back().emplace_back(p.x, p.y);
    }
    return lines;
}

BEZIER_4POINTF Record(tagPOINTF a, tagPOINTF b, tagPOINTF c, tagPOINTF d, bool line = false)
{
    BEZIER_4POINTF r;
    r.p1 = a;
    r.p2 = b;
    r.p3 = c;
    r.p4 = d;
    r.LineType = line ? 1 : 0;
    return r;
}

// A curve of four figures: cubics and lines, records that add no point (a
// line to where it starts, one of them a figure's first, a cubic of four
// equal points); closed, the close joins the last figure's start.
std::unique_ptr<CBezierCurve> Curve(bool closed)
{
    auto c = std::make_unique<CBezierCurve>();
    c->AddSegment(Record({0, 0}, {2, 5}, {6, 5}, {8, 0}));
    c->AddSegment(Record({8, 0}, {8, 0}, {8, 0}, {8, 0}, true));
    c->AddSegment(Record({8, 0}, {10, -4}, {12, 3}, {15, 1}));
    c->AddSegment(Record({30, 0}, {30, 0}, {30, 0}, {30, 0}, true));
    c->AddSegment(Record({30, 0}, {31, 4}, {35, 3}, {33, 2}));
    c->AddSegment(Record({20, 20}, {21, 20}, {22, 20}, {23, 20}, true));
    c->AddSegment(Record({23, 20}, {23, 20}, {23, 20}, {23, 20}));
    c->AddSegment(Record({23, 20}, {30, 25}, {25, 30}, {20, 26}));
    c->AddSegment(Record({-5, -5}, {-4, -5}, {-3, -5}, {-2, -5}, true));
    c->AddSegment(Record({-2, -5}, {0, -9}, {-6, -9}, {-4, -2}));
    c->AddSegment(Record({-4, -2}, {-4, -2}, {-4, -2}, {-3, -1}, true));
    c->m_bClosed = closed ? 1 : 0;
    return c;
}

// A polyline of steps finer than the tolerance, with points repeated.
std::unique_ptr<CPolyLine> Zigzag(int n, bool closed)
{
    std::vector<tagPOINTF> pts;
    for (int i = 0; i < n; ++i) {
        pts.push_back({float(i) * 0.013f, float(i % 5) * 0.004f});
        if (i % 7 == 3)
            pts.push_back(pts.back());
    }
    return std::make_unique<CPolyLine>(pts, closed);
}

}  // namespace

TEST(ShapePiecesTest, AShapeFlattenedInPiecesGivesTheLinesOfItsWholeFlattening)
{
    auto group = std::make_unique<CGroupShape>();
    group->AddChild(Zigzag(30, false).release());
    group->AddChild(new CCircle(3, 4, 5));
    auto inner = std::make_unique<CGroupShape>();
    inner->AddChild(Curve(true).release());
    inner->AddChild(new CRectangle(Gdiplus::RectF(-1, 1, 2, 2)));
    inner->AddChild(new CPolyLine({{7, 7}}, false));
    group->AddChild(inner.release());
    auto combined = std::make_unique<CCombineShape>();
    combined->AddChild(Zigzag(9, true).release());
    combined->AddChild(Curve(false).release());
    group->AddChild(combined.release());
    group->AddChild(new CGroupShape);

    const auto open = Zigzag(40, false), closed = Zigzag(40, true);
    const auto curve = Curve(false), closedCurve = Curve(true);
    CPolyLine dot({{1, 2}}, false), same({{1, 2}, {1, 2}}, false), none({}, false);
    const struct {
        const char* name;
        const CBaseShape* shape;
    } cases[] = {
        {"open polyline", open.get()},    {"closed polyline", closed.get()},
        {"curve", curve.get()},           {"closed curve", closedCurve.get()},
        {"group of groups", group.get()}, {"one point", &dot},
        {"one point twice", &same},       {"no point", &none},
    };
    for (const auto& c : cases)
        for (double tol : {0.01, 0.25})
            for (size_t piece : {1, 2, 3, 5, 4096}) {
                SCOPED_TRACE(testing::Message() << c.name << ", tol " << tol << ", pieces of " << piece);
                ASSERT_TRUE(CShapePieces::Takes(c.shape));
                CShapePieces pieces(c.shape, tol, piece);
                int steps = 0;
                EXPECT_EQ(Flatten(pieces, steps), Whole(*c.shape, tol));
                EXPECT_EQ(pieces.GetDone(), pieces.GetTotal());
                if (piece == 1) {
                    EXPECT_GE(size_t(steps), pieces.GetTotal()) << "a step made a piece of one segment";
                }
            }
}

// A batch of a big group's members: their own paths flattened in doubles,
// as the view flattens a batch at once.
TEST(ShapePiecesTest, ABatchOfMembersInPiecesGivesTheirPathsFlattened)
{
    CGroupShape g;
    for (int i = 0; i < 12; ++i) {
        if (i % 3 == 0)
            g.AddChild(Zigzag(10 + i, i % 2 == 0).release());
        else if (i % 3 == 1)
            g.AddChild(Curve(i % 2 == 0).release());
        else
            g.AddChild(new CCircle(float(i), 1, 2.5f));
    }
    const double tol = 0.05, scale = 0.5 / tol;
    Lines want;
    for (size_t i = 3; i < 3 + 7; ++i)
        for (const QPolygonF& poly : g.GetChild(i)->GetPath().toSubpathPolygons(QTransform::fromScale(scale, scale))) {
            want.emplace_back();
            for (QPointF p : poly)
                want.back().push_back(p / scale);
        }
    for (size_t piece : {1, 4, 4096}) {
        CShapePieces pieces(&g, 3, 7, tol, piece);
        int steps = 0;
        EXPECT_EQ(Flatten(pieces, steps), want) << "pieces of " << piece;
    }
}
