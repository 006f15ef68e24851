/*
 * Feeds input words to CIoInputWatch and checks what comes back: starts, red light, the level of a
 * follow output and a changed parameter set. The clock is a lambda handed to the watch, so filter
 * times are tested without waiting. An input's number is its bit in the word, so input 2 reads as
 * 4.
 */
#include <gtest/gtest.h>

#include "IoInputWatch.h"

namespace {

struct Poll {
    DWORD at;  // test clock, ms
    WORD inputs;
    bool start;
};

// Start input 2 at level 0 (active at 1), filter 100 ms.
void RunPolls(bool edgeOnly, const std::vector<Poll>& polls)
{
    // The watch reads this by reference, so it is set before each Poll. One watch serves the whole
    // list and carries its memory from entry to entry.
    DWORD now = 0;
    CIoInputWatch watch([&] { return now; });
    tagZdcPar par;
    par.nStartIn = 2;
    par.nStartLevel = 0;
    par.nEdgeOnly = edgeOnly ? 1 : 0;
    par.nInFilterMs = 100;
    for (const Poll& p : polls) {
        now = p.at;
        EXPECT_EQ(watch.Poll(0, L"C1", par, p.inputs, true).bStart, p.start)
            << (edgeOnly ? "edge" : "level") << " at " << p.at;
    }
}

TEST(IoInputWatch, EdgeModeStartsOncePerPressLevelModeEveryFilterTime)
{
    // The start at 10 passes although the clock is still below 100 ms; the press at 540 is dropped
    // because it comes 20 ms after the start at 520.
    RunPolls(true, {{0, 0, false},
                    {10, 4, true},
                    {20, 4, false},
                    {500, 4, false},
                    {510, 0, false},
                    {520, 4, true},
                    {530, 0, false},
                    {540, 4, false}});  // a press within the filter time is dropped
    // A held input starts again once 100 ms have passed since the last start, the limit included:
    // 100 does, 150 does not, 210 does.
    RunPolls(false, {{0, 4, true}, {50, 4, false}, {100, 4, true}, {150, 4, false}, {210, 4, true}, {220, 0, false}});
}

TEST(IoInputWatch, AStartIsOnlyTakenWhenIoStartsAreOnAndNotDisabled)
{
    CIoInputWatch watch([] { return DWORD(0); });
    tagZdcPar par;
    par.nStartIn = 0;
    // The input is active here, so the result tells a refused start from no start at all.
    const tagIoInputResult off = watch.Poll(0, L"C1", par, 1, false);
    EXPECT_FALSE(off.bStart);
    EXPECT_TRUE(off.bStartRefused);
    par.nStartDisabled = 1;
    EXPECT_FALSE(watch.Poll(1, L"C2", par, 1, true).bStart);
    par.nStartDisabled = 0;
    par.nStartLevel = 1;  // active at 0: an idle card's all-zero word starts it
    EXPECT_TRUE(watch.Poll(2, L"C3", par, 0, true).bStart);
}

TEST(IoInputWatch, TheRedLightIsNotHeldBackByTheStartOfTheSamePoll)
{
    DWORD now = 1000;
    CIoInputWatch watch([&] { return now; });
    tagZdcPar par;
    par.nStartIn = 0;
    par.nRedLightIn = 1;
    par.nInFilterMs = 100;
    const tagIoInputResult both = watch.Poll(0, L"C1", par, 3, true);
    EXPECT_TRUE(both.bStart);
    EXPECT_TRUE(both.bRedLight);
    now += 10;
    const tagIoInputResult red = watch.Poll(0, L"C1", par, 2, true);  // start released, red still held
    EXPECT_FALSE(red.bRedLight);
    EXPECT_TRUE(red.bRedLightFiltered);
}

TEST(IoInputWatch, TheFollowOutputMirrorsItsInput)
{
    CIoInputWatch watch;
    tagZdcPar par;
    par.nFollowIn = 1;
    par.nFollowOut = 3;
    struct Case {
        int inInv, outInv;
        WORD in;
        int level;
    } cases[] = {{0, 0, 2, 1}, {0, 0, 0, 0}, {1, 0, 2, 0}, {1, 0, 0, 1}, {0, 1, 2, 0}, {1, 1, 0, 0}};
    // Each row gets a new slot: row two expects 0 although the output is already low, not the -1
    // of slot 10 below.
    int slot = 0;
    for (const Case& c : cases) {
        par.nFollowInInvert = c.inInv;
        par.nFollowOutInvert = c.outInv;
        EXPECT_EQ(watch.FollowOutput(slot++, par, c.in, 0), c.level) << c.inInv << c.outInv << c.in;
    }
    // Unchanged input, output reset meanwhile: set again; already set: left.
    par.nFollowInInvert = par.nFollowOutInvert = 0;
    EXPECT_EQ(watch.FollowOutput(10, par, 2, 0), 1);
    EXPECT_EQ(watch.FollowOutput(10, par, 2, 0), 1);
    EXPECT_EQ(watch.FollowOutput(10, par, 2, 8), -1);
}

TEST(IoInputWatch, AParameterSetChangeIsReportedOnce)
{
    CIoInputWatch watch;
    // The first name a slot gets is only remembered.
    EXPECT_FALSE(watch.ParSetChanged(0, L"default"));
    EXPECT_TRUE(watch.ParSetChanged(0, L"Fiber"));
    EXPECT_FALSE(watch.ParSetChanged(0, L"Fiber"));
    EXPECT_FALSE(watch.ParSetChanged(99, L"Fiber"));
}

}  // namespace
