// The preview's animation: the delay ladder, and the steps over a path of
// polylines (no segment and no delay across a change of polyline).
#include <gtest/gtest.h>

#include "PreviewPlayer.h"

using namespace kvt::preview;

TEST(PreviewPlayerTest, DelayLadder)
{
    std::vector<int> faster;
    for (int d = 50; faster.size() < 15; d = SpeedUp(d))
        faster.push_back(d);
    EXPECT_EQ((std::vector<int>{50, 40, 30, 20, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 1}), faster);
    const struct {
        int from, slower, quicker;
    } table[] = {{500, 500, 450}, {100, 150, 90},  {9, 10, 8},     {99, 109, 89},
                 {1, 2, 1},       {480, 500, 430}, {150, 200, 100}};
    for (const auto& c : table) {
        EXPECT_EQ(c.slower, SpeedDown(c.from)) << c.from;
        EXPECT_EQ(c.quicker, SpeedUp(c.from)) << c.from;
    }
}

TEST(PreviewPlayerTest, StepsDrawSegmentsOfOnePolylineAndFinish)
{
    // Two polylines of three and two points, then a lone point.
    const std::vector<tagPreviewPoint> pts = {{0, 0, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0},
                                              {1, 5, 5, 0}, {1, 6, 5, 0}, {2, 9, 9, 0}};
    tagPreviewState st;
    int next = st.nIndex;
    std::vector<int> drawn;
    for (int i; (i = Step(pts, st, next)) != 0;)
        drawn.push_back(i);
    EXPECT_EQ((std::vector<int>{1, 2, 4}), drawn);
    EXPECT_EQ(PREVIEW_FINISHED, st.nState);
    EXPECT_EQ(1, st.nIndex);

    // Paused: nothing is drawn, the index stays on the last segment drawn.
    st = tagPreviewState();
    next = 1;
    EXPECT_EQ(1, Step(pts, st, next));
    st.nState = PREVIEW_PAUSED;
    EXPECT_EQ(0, Step(pts, st, next));
    EXPECT_EQ(1, st.nIndex);

    // An empty path never finishes: it runs until stopped.
    st = tagPreviewState();
    next = 1;
    EXPECT_EQ(0, Step({}, st, next));
    EXPECT_EQ(PREVIEW_RUNNING, st.nState);
}
