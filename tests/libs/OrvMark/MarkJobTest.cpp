#include <gtest/gtest.h>

#include <limits>

#include "MarkJob.h"

namespace {

tagMarkPolyline Path(std::initializer_list<std::pair<double, double>> points, int pen = 0, int shape = -1)
{
    tagMarkPolyline path;
    path.nPen = pen;
    path.nShape = shape;
    for (const auto& p : points) {
        tagMarkPoint point;
        point.x = p.first;
        point.y = p.second;
        path.vecPoints.push_back(point);
    }
    return path;
}

}  // namespace

// A job leaves the 110 mm field (x and y from -55 to 55) only with a point of
// a path the laser marks; the edge itself is inside.
TEST(MarkJobTest, LeavesTheFieldOnlyWithAMarkedPointBeyondIt)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tagMarkPolyline control = Path({{80.0, 0.0}});
    control.control.nKind = MARK_CTL_DELAY;
    const struct {
        const char* name;
        std::vector<tagMarkPolyline> paths;
        bool leaves;
    } cases[] = {
        {"nothing", {}, false},
        {"on the edges", {Path({{-55.0, -55.0}, {55.0, 55.0}})}, false},
        {"just right of it", {Path({{0.0, 0.0}, {55.01, 0.0}})}, true},
        {"just below it", {Path({{0.0, -55.01}})}, true},
        {"x 10 to 90", {Path({{10.0, 0.0}, {90.0, 10.0}})}, true},
        {"a disabled pen's path", {Path({{0.0, 0.0}}), Path({{90.0, 0.0}}, 1)}, false},
        {"a control element's place", {Path({{0.0, 0.0}}), control}, false},
        {"a point that is no number", {Path({{0.0, 0.0}, {nan, 0.0}})}, true},
    };
    for (const auto& c : cases) {
        CMarkJob job;
        job.m_zdc.dFieldSize = 110.0;
        job.m_vecPenTables.resize(1);
        job.m_vecPenTables[0].resize(2);
        job.m_vecPenTables[0][1].nEnable = 0;
        job.m_vecPaths = c.paths;
        tagFieldRefusal r;
        EXPECT_EQ(job.LeavesField(r), c.leaves) << c.name;
        EXPECT_EQ(r.dFieldSize, 110.0) << c.name;
    }
    CMarkJob job;
    job.m_zdc.dFieldSize = 110.0;
    job.m_vecPaths = {Path({{10.0, -3.0}, {90.0, 7.0}}), Path({{20.0, 1.0}})};
    tagFieldRefusal r;
    ASSERT_TRUE(job.LeavesField(r));
    EXPECT_EQ(std::vector<double>({r.dMinX, r.dMaxX, r.dMinY, r.dMaxY}), std::vector<double>({10.0, 90.0, -3.0, 7.0}));
}

// A point with no finite position is told as such, never as an extent (its
// place is in none): the shape named is the first that holds one, even after
// a shape that lies beyond the field; a correction that gives no number for
// a point is the same. A drawing only beyond the field names its first
// shape outside and its extent.
TEST(MarkJobTest, APointWithNoPositionIsToldAsSuchNotAsAnExtent)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::vector<tagMarkPolyline> paths;
        double coefX1;  // x' = coefX1 * x with the correction on; 0: off
        int reason;
        const wchar_t* shape;
    } cases[] = {
        {"inside, and a point at infinity",
         {Path({{0, 0}, {10, 10}}, 0, 0), Path({{1, 1}, {inf, 1}}, 0, 1)},
         0,
         MARK_FIELD_NO_POSITION,
         L"B"},
        {"outside first, then a point at infinity",
         {Path({{0, 0}, {90, 0}}, 0, 0), Path({{-inf, 1}}, 0, 1)},
         0,
         MARK_FIELD_NO_POSITION,
         L"B"},
        {"corrected to no number", {Path({{1, 0}}, 0, 0), Path({{20, 20}}, 0, 1)}, inf, MARK_FIELD_NO_POSITION, L"A"},
        {"outside only",
         {Path({{0, 0}}, 0, 0), Path({{90, 0}}, 0, 1), Path({{95, 0}}, 0, 0)},
         0,
         MARK_FIELD_OUTSIDE,
         L"B"},
    };
    for (const auto& c : cases) {
        CMarkJob job;
        job.m_zdc.dFieldSize = 110.0;
        job.m_zdc.calib.nEnable = c.coefX1 != 0;
        job.m_zdc.calib.dCoefX[1] = c.coefX1;
        job.m_vecShapeNames = {L"A", L"B"};
        job.m_vecPaths = c.paths;
        tagFieldRefusal r;
        ASSERT_TRUE(job.LeavesField(r)) << c.name;
        EXPECT_EQ(c.reason, r.nReason) << c.name;
        EXPECT_EQ(CString(c.shape), r.strShape) << c.name;
    }
}

// With the field correction on, the head goes to the corrected points: those
// must lie in the field too, and a correction that gives no number refuses.
TEST(MarkJobTest, CorrectedPointsMustLieInTheFieldToo)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double coefX1;  // x' = coefX1 * x
        double coefY0;  // y' = coefY0 + y
        bool leaves;
    } cases[] = {
        {"the identity", 1.0, 0.0, false},
        {"a small stretch", 1.05, 0.0, false},
        {"a stretch beyond the edge", 3.0, 0.0, true},
        {"a coefficient of 1e30", 1e30, 0.0, true},
        {"a shift of 1e30", 1.0, 1e30, true},
        {"an infinite coefficient", inf, 0.0, true},
    };
    for (const auto& c : cases) {
        CMarkJob job;
        job.m_zdc.dFieldSize = 110.0;
        job.m_zdc.calib.nEnable = 1;
        job.m_zdc.calib.dCoefX[1] = c.coefX1;
        job.m_zdc.calib.dCoefY[0] = c.coefY0;
        job.m_vecPaths = {Path({{-20.0, -20.0}, {20.0, 20.0}})};
        tagFieldRefusal r;
        EXPECT_EQ(job.LeavesField(r), c.leaves) << c.name;
    }
}
