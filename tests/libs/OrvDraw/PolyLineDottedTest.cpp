#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "PolyLine.h"

namespace {

double Length(const CPolyLine& p)
{
    double len = 0;
    const auto& pts = p.GetPoints();
    for (size_t i = 1; i < pts.size(); ++i)
        len += std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
    return len;
}

}  // namespace

// Dashes from the first point on, gaps between, a dash crossing a corner
// keeps the corner, a closed line dashes its closing side too, and the last
// dash is cut where the line ends.
TEST(PolyLineDottedTest, DashesFollowThePathInOrder)
{
    struct Case {
        const char* what;
        std::vector<tagPOINTF> pts;
        bool closed;
        std::vector<double> lengths;  // of the pieces in order
        std::vector<size_t> points;   // point counts of the pieces
    } cases[] = {
        {"straight", {{0, 0}, {10, 0}}, false, {2, 2, 2}, {2, 2, 2}},
        {"ends inside a dash", {{0, 0}, {8, 0}}, false, {2, 2, 1}, {2, 2, 2}},
        {"corner in a dash", {{0, 0}, {4, 0}, {4, 4}}, false, {2, 2, 1}, {2, 3, 2}},
        {"closed square", {{0, 0}, {3.5f, 0}, {3.5f, 3.5f}, {0, 3.5f}}, true, {2, 2, 2, 2}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPolyLine line(c.pts, c.closed);
        line.SetPen(7);
        std::vector<CPolyLine*> raw;
        ASSERT_TRUE(line.ToDotted(2, 1.5, raw));
        std::vector<std::unique_ptr<CPolyLine>> pieces(raw.begin(), raw.end());
        ASSERT_EQ(c.lengths.size(), pieces.size());
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_NEAR(c.lengths[i], Length(*pieces[i]), 1e-4) << i;
            EXPECT_EQ(c.points[i], pieces[i]->GetPoints().size()) << i;
            EXPECT_FALSE(pieces[i]->IsClosed());
            EXPECT_EQ(7, pieces[i]->GetPenIndex());
        }
        EXPECT_NEAR(0, pieces.front()->GetPoints().front().x, 1e-6);
    }
    std::vector<CPolyLine*> none;
    EXPECT_FALSE(CPolyLine({{0, 0}, {1, 0}}, false).ToDotted(0, 1, none));
    EXPECT_TRUE(none.empty());
}
