#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ShapeOrder.h"

namespace {

using Ends = std::vector<std::pair<tagPOINTF, tagPOINTF>>;

std::pair<tagPOINTF, tagPOINTF> Seg(float x0, float y0, float x1, float y1)
{
    return {{x0, y0}, {x1, y1}};
}

std::vector<int> Order(const Ends& ends, std::vector<bool>* reversed = nullptr)
{
    std::map<int, MarkStep> steps;
    EXPECT_TRUE(ComputeMarkOrder(ends, steps));
    std::vector<int> order;
    for (const auto& [n, s] : steps) {
        order.push_back(s.nIndex);
        if (reversed)
            reversed->push_back(s.bReversed);
    }
    return order;
}

TEST(ShapeOrder, TheHeadGoesToTheNearestFreeEnd)
{
    // Shape 0 ends at x=10; shape 2 starts there, shape 1 lies far away.
    EXPECT_EQ(Order({Seg(0, 0, 10, 0), Seg(100, 0, 110, 0), Seg(10, 0, 20, 0)}), (std::vector<int>{0, 2, 1}));
    // A shape nearest by its last point is marked reversed.
    std::vector<bool> rev;
    EXPECT_EQ(Order({Seg(0, 0, 10, 0), Seg(30, 0, 11, 0)}, &rev), (std::vector<int>{0, 1}));
    EXPECT_EQ(rev, (std::vector<bool>{false, true}));
}

TEST(ShapeOrder, EqualDistancesGoToTheLowerIndex)
{
    EXPECT_EQ(Order({Seg(0, 0, 10, 0), Seg(10, 5, 20, 5), Seg(10, -5, 20, -5)}), (std::vector<int>{0, 1, 2}));
}

TEST(ShapeOrder, EveryShapeIsPlacedEvenFarOrWithoutADistance)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Distances beyond any fixed "large" start value, and NaN points: the
    // order still ends with every shape once.
    for (const Ends& ends : {Ends{Seg(0, 0, 1, 0), Seg(3e7f, 0, 3e7f, 1), Seg(-3e7f, 0, -3e7f, 1)},
                             Ends{Seg(0, 0, 1, 0), Seg(nan, nan, nan, nan), Seg(2, 0, 3, 0)}}) {
        std::vector<int> order = Order(ends);
        std::sort(order.begin(), order.end());
        EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    }
}

TEST(ShapeOrder, FewerThanTwoShapesAreNotOrdered)
{
    std::map<int, MarkStep> steps;
    EXPECT_FALSE(ComputeMarkOrder({}, steps));
    EXPECT_FALSE(ComputeMarkOrder({Seg(0, 0, 1, 1)}, steps));
    std::vector<CBaseShape*> out{nullptr};
    EXPECT_FALSE(SortShapesByMarkOrder({}, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
