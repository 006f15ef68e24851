/*
 * Drives the pick tool with presses, moves and releases against a fake host that holds two real 10
 * by 10 rectangles and logs what it is asked. A press on the tracker around the selection starts a
 * move or a resize, and a press elsewhere starts a rubber band. Mouse moves reach the host as
 * previews, and the release leads to at most one select, move or resize call, which changes the
 * shapes. The tests therefore check both the log and the shapes' bounds. Y points up and a
 * rectangle's Y is its top edge, so RectF(0, 10, 10, 10) covers y 0 to 10.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "PickTool.h"
#include "Rectangle.h"

namespace {

tagPOINTF P(float x, float y)
{
    return tagPOINTF{x, y};
}
// Each mouse handler gets this same zero device point, so the results checked here come from the
// document coordinates.
const POINT kDev{};

// A small document and view: real shapes, the selection rules of the drawing
// document (click picks, rectangle left-to-right encloses, right-to-left
// touches, Ctrl adds, Shift+Ctrl does nothing), and a log of what the tool asked.
class FakeHost : public CPickToolHost {
public:
    FakeHost()
    {
        shapes.push_back(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 10, 10)));   // x 0..10, y 0..10
        shapes.push_back(std::make_unique<CRectangle>(Gdiplus::RectF(20, 10, 10, 10)));  // x 20..30
    }
    int SelectByTool(const tagPOINTF& a, const tagPOINTF& b, int keys) override
    {
        // Logged before the keys are looked at, so a call that selects nothing still counts in the
        // tests.
        calls.push_back({a, b, keys});
        // 12 is MK_SHIFT (4) plus MK_CONTROL (8). The early return leaves the present selection as
        // it is.
        if (keys == 12)
            return 0;
        // The corners are put in order whichever way the drag went, with the larger y as the top:
        // (32, 11) to (5, -1) gives X 5, Y 11, width 27 and height 12.
        const float l = std::min(a.x, b.x), t = std::max(a.y, b.y);
        const Gdiplus::RectF r(l, t, std::fabs(a.x - b.x), std::fabs(a.y - b.y));
        // Exact comparison is enough, because for a click the tool passes the press point as the
        // second point too, however the mouse jittered.
        const bool click = a.x == b.x && a.y == b.y;
        int n = 0;
        for (auto& s : shapes) {
            // A drag straight up or down has equal x and so falls under the touching rule, not the
            // enclosing one.
            const bool hit = click ? s->IsMe(b) : (a.x < b.x ? s->IsInRect(r) : s->IsSelectedForRect(r));
            if (hit) {
                s->SetSelectFlag(1, true);
                ++n;
            } else if (keys != 8) {
                // A shape that was not hit loses its selection unless Ctrl (8) is held alone. Ctrl
                // adds to the selection and does not toggle it, since a hit shape is set to
                // selected in either case.
                s->SetSelectFlag(0, true);
            }
        }
        return n;
    }
    bool HasSelectedTracker() const override
    {
        for (auto& s : shapes)
            if (s->IsSelected())
                return true;
        return false;
    }
    bool GetSelectionRect(Gdiplus::RectF& r) const override
    {
        bool any = false;
        for (auto& s : shapes) {
            if (!s->IsSelected())
                continue;
            const Gdiplus::RectF b = s->GetRectangle();
            // The first selected shape sets r outright, because the caller's value must not enter
            // the union. With nothing selected r is left untouched and the result is false.
            if (!any) {
                r = b;
            } else {
                // Right and bottom edges are worked out from the sizes, with the bottom at Y -
                // Height. For both shapes selected this gives left 0, right 30, top 10 and bottom
                // 0, so r is (0, 10, 30, 10).
                const float l = std::min(r.X, b.X), rt = std::max(r.X + r.Width, b.X + b.Width);
                const float t = std::max(r.Y, b.Y), bt = std::min(r.Y - r.Height, b.Y - b.Height);
                r = Gdiplus::RectF(l, t, rt - l, t - bt);
            }
            any = true;
        }
        return any;
    }
    // One unit of reach around the tracker; the hit cases below are chosen to lie just inside or
    // outside it.
    double GetHandleTolerance() const override { return 1.0; }
    int MoveSelection(float dx, float dy, bool record) override
    {
        ++edits;
        // The tool must ask for an undo record with each real edit.
        EXPECT_TRUE(record);
        for (auto& s : shapes)
            if (s->IsSelected())
                s->Move(dx, dy);
        return 1;
    }
    int ResizeSelection(const tagPOINTF& ref, double fx, double fy, bool record) override
    {
        ++edits;
        EXPECT_TRUE(record);
        for (auto& s : shapes)
            if (s->IsSelected())
                s->Zoom(ref.x, ref.y, fx, fy);
        return 0;
    }
    void ShowPickPreview(const tagPickDrag* drag) override
    {
        // A null drag means the preview is over. The last one shown is kept, so a test can still
        // look at it.
        previewOn = drag != nullptr;
        if (drag)
            lastPreview = *drag;
    }
    bool SetTrackerCursor(int hit) override
    {
        cursor = hit;
        return true;
    }
    bool GetCursorPoint(tagPOINTF& pt) const override
    {
        pt = mouse;
        return true;
    }

    struct Call {
        tagPOINTF a, b;
        int keys;
    };
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    std::vector<Call> calls;
    int edits = 0;
    bool previewOn = false;
    tagPickDrag lastPreview;
    int cursor = -2;
    tagPOINTF mouse;
};

void ExpectRect(const CBaseShape& s, float x, float y, float w, float h)
{
    const Gdiplus::RectF r = s.GetRectangle();
    EXPECT_NEAR(r.X, x, 1e-3);
    EXPECT_NEAR(r.Y, y, 1e-3);
    EXPECT_NEAR(r.Width, w, 1e-3);
    EXPECT_NEAR(r.Height, h, 1e-3);
}

TEST(PickTool, TrackerHitCodes)
{
    FakeHost host;
    CPickTool tool(nullptr, &host);
    EXPECT_EQ(tool.GetCadToolKind(), CAD_TOOL_PICK);
    EXPECT_EQ(tool.HitTest(P(5, 5)), PICK_HIT_NONE);  // no tracker without a selection
    host.shapes[0]->SetSelectFlag(1, true);           // tracker x 0..10, y 0..10
    // Corners go before edges: (0, 10) lies on the top and the left edge and still counts as the
    // corner. The reach holds for each axis on its own, since (10.9, 9.2) is about 1.2 from its
    // corner but under 1 in both x and y. A NaN coordinate must hit nothing.
    const struct {
        float x, y;
        int hit;
    } cases[] = {{0, 10, PICK_HIT_TOPLEFT},     {10.9f, 9.2f, PICK_HIT_TOPRIGHT},
                 {10, 0, PICK_HIT_BOTTOMRIGHT}, {-1, -1, PICK_HIT_BOTTOMLEFT},
                 {5, 10.5f, PICK_HIT_TOP},      {10, 5, PICK_HIT_RIGHT},
                 {5, 0, PICK_HIT_BOTTOM},       {0, 5, PICK_HIT_LEFT},
                 {3, 7, PICK_HIT_MIDDLE},       {12, 5, PICK_HIT_NONE},
                 {5, -1.5f, PICK_HIT_NONE},     {NAN, 5, PICK_HIT_NONE}};
    for (const auto& c : cases)
        EXPECT_EQ(tool.HitTest(P(c.x, c.y)), c.hit) << c.x << "," << c.y;
}

TEST(PickTool, ClickPicksAndJitterStaysAClick)
{
    FakeHost host;
    CPickTool tool(nullptr, &host);
    EXPECT_FALSE(tool.OnLButtonDown(0, P(10, 5), kDev));  // not a tracker press
    // The release is 0.4 and 0.3 away from the press, within the host's tolerance. Taken as a
    // rubber band, so small a rectangle would enclose no shape and the pick would be lost.
    tool.OnLButtonUp(0, P(10.4f, 5.3f), kDev);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].b.x, 10.0f);  // the press point, not a sliver rectangle
    EXPECT_EQ(host.calls[0].b.y, 5.0f);
    EXPECT_TRUE(host.shapes[0]->IsSelected());
    EXPECT_FALSE(host.shapes[1]->IsSelected());
    // A release without a press of this tool does nothing.
    tool.OnLButtonUp(0, P(25, 5), kDev);
    EXPECT_EQ(host.calls.size(), 1u);
}

TEST(PickTool, RubberBandDirectionsAndKeys)
{
    struct Case {
        const char* name;
        tagPOINTF a, b;
        UINT flags;
        bool first, second;  // selection afterwards; the second starts selected
    };
    // The first band covers x -1 to 15 and encloses the first shape, while the second, selected
    // before, is dropped. The band drawn from 32 back to 5 just cuts the first shape, which is
    // enough in that direction.
    const Case cases[] = {
        {"left to right encloses", P(-1, 11), P(15, -1), 0, true, false},
        {"right to left touches", P(32, 11), P(5, -1), 0, true, true},
        {"ctrl adds, keeps the rest", P(-1, 11), P(11, -1), MK_CONTROL | MK_LBUTTON, true, true},
        {"shift+ctrl selects nothing", P(-1, 11), P(11, -1), MK_SHIFT | MK_CONTROL, false, true},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.shapes[1]->SetSelectFlag(1, true);
        CPickTool tool(nullptr, &host);
        // A press within reach of that tracker would start a move or a resize. This is why the
        // second case starts at x 32, two units past the edge at 30.
        tool.OnLButtonDown(0, c.a, kDev);  // outside the tracker of the second shape
        tool.OnMouseMove(MK_LBUTTON, c.b, kDev);
        EXPECT_TRUE(host.previewOn) << c.name;
        EXPECT_EQ(host.lastPreview.nHit, PICK_HIT_NONE) << c.name;
        EXPECT_FLOAT_EQ(host.lastPreview.rcBand.X, std::min(c.a.x, c.b.x)) << c.name;
        EXPECT_FLOAT_EQ(host.lastPreview.rcBand.Y, std::max(c.a.y, c.b.y)) << c.name;
        // The keys are given at the release alone, the press and the move having had none, so the
        // tool has to read them here. MK_LBUTTON must not get through to the host: flags of 9
        // arrive as keys 8.
        tool.OnLButtonUp(c.flags, c.b, kDev);
        EXPECT_FALSE(host.previewOn) << c.name;
        ASSERT_EQ(host.calls.size(), 1u) << c.name;
        EXPECT_EQ(host.calls[0].keys, int(c.flags & (MK_SHIFT | MK_CONTROL))) << c.name;
        EXPECT_EQ(host.shapes[0]->IsSelected(), c.first) << c.name;
        EXPECT_EQ(host.shapes[1]->IsSelected(), c.second) << c.name;
    }
}

TEST(PickTool, MoveDragAppliesOnceWithRecord)
{
    FakeHost host;
    host.shapes[0]->SetSelectFlag(1, true);
    CPickTool tool(nullptr, &host);
    ASSERT_TRUE(tool.OnLButtonDown(0, P(5, 5), kDev));
    EXPECT_EQ(tool.GetHitTrackermsg(), PICK_HIT_MIDDLE);
    tool.OnMouseMove(MK_LBUTTON, P(8, 3), kDev);
    tool.OnMouseMove(MK_LBUTTON, P(12, 9), kDev);
    EXPECT_TRUE(host.previewOn);
    // The offset is counted from the press at (5, 5), giving (7, 4), and not from the previous
    // move, which would give (4, 6).
    EXPECT_FLOAT_EQ(host.lastPreview.dx, 7);
    EXPECT_FLOAT_EQ(host.lastPreview.dy, 4);
    ExpectRect(*host.shapes[0], 0, 10, 10, 10);  // only previewed so far
    tool.OnLButtonUp(0, P(12, 9), kDev);
    EXPECT_EQ(host.edits, 1);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_FALSE(host.previewOn);
    EXPECT_EQ(tool.GetHitTrackermsg(), PICK_HIT_NONE);
    ExpectRect(*host.shapes[0], 7, 14, 10, 10);
}

TEST(PickTool, HandleDragsResizeAboutTheOppositeSide)
{
    struct Case {
        const char* name;
        tagPOINTF down, up;
        float x, y, w, h;  // bounds afterwards
        int edits;
    };
    // The side or corner across from the handle stays fixed. Pulling the top-left corner to (5,
    // 15) keeps (10, 0), for factors 0.5 and 1.5. Pulling the bottom edge to 15 keeps the top at
    // 10, for a factor of (10 - 15) / 10 = -0.5, so the shape ends up between 10 and 15. An edge
    // put on the opposite one would mean factor 0 and a flat shape, so no resize is asked for.
    const Case cases[] = {
        {"right edge", P(10, 5), P(20, 5), 0, 10, 20, 10, 1},
        {"top-left corner", P(0, 10), P(5, 15), 5, 15, 5, 15, 1},
        {"bottom edge past the top mirrors", P(5, 0), P(5, 15), 0, 15, 10, 5, 1},
        {"edge onto the opposite edge is refused", P(10, 5), P(0, 5), 0, 10, 10, 10, 0},
    };
    for (const Case& c : cases) {
        FakeHost host;
        host.shapes[0]->SetSelectFlag(1, true);
        CPickTool tool(nullptr, &host);
        ASSERT_TRUE(tool.OnLButtonDown(0, c.down, kDev)) << c.name;
        tool.OnMouseMove(MK_LBUTTON, c.up, kDev);
        tool.OnLButtonUp(0, c.up, kDev);
        EXPECT_EQ(host.edits, c.edits) << c.name;
        ExpectRect(*host.shapes[0], c.x, c.y, c.w, c.h);
    }
}

TEST(PickTool, ClickOnTrackerPicksAndRightButtonCancels)
{
    FakeHost host;
    host.shapes[0]->SetSelectFlag(1, true);
    host.shapes[1]->SetSelectFlag(1, true);  // tracker x 0..30
    CPickTool tool(nullptr, &host);
    ASSERT_TRUE(tool.OnLButtonDown(0, P(25, 5), kDev));
    // Half a unit of travel is still a click, so the selection is made anew at the press point:
    // the second shape stays selected and the first is dropped.
    tool.OnLButtonUp(0, P(25.5f, 5), kDev);
    ASSERT_EQ(host.calls.size(), 1u);  // a click, not a move
    EXPECT_EQ(host.edits, 0);
    EXPECT_FALSE(host.shapes[0]->IsSelected());
    EXPECT_TRUE(host.shapes[1]->IsSelected());

    ASSERT_TRUE(tool.OnLButtonDown(0, P(25, 5), kDev));
    tool.OnMouseMove(MK_LBUTTON, P(40, 5), kDev);
    tool.OnRButtonDown(MK_LBUTTON, P(40, 5), kDev);
    EXPECT_FALSE(host.previewOn);
    // The cancelled drag leaves nothing for this release to finish: it neither moves the shape nor
    // picks, and the one logged call is still that of the click above.
    tool.OnLButtonUp(0, P(40, 5), kDev);
    EXPECT_EQ(host.edits, 0);
    EXPECT_EQ(host.calls.size(), 1u);
    ExpectRect(*host.shapes[1], 20, 10, 10, 10);
}

TEST(PickTool, CursorFollowsTheTrackerUnderTheMouse)
{
    FakeHost host;
    CPickTool tool(nullptr, &host);
    // The point lies on a corner of the first shape, but without a selection there is no tracker,
    // so the tool leaves the cursor alone.
    host.mouse = P(10, 10);
    EXPECT_FALSE(tool.OnSetCursor());
    host.shapes[0]->SetSelectFlag(1, true);
    EXPECT_TRUE(tool.OnSetCursor());
    EXPECT_EQ(host.cursor, PICK_HIT_TOPRIGHT);
    host.mouse = P(15, 5);
    EXPECT_FALSE(tool.OnSetCursor());
}

TEST(PickTool, PlainToolDeclinesEverything)
{
    // The base class needs no host. Its false answers tell the caller that the event was not
    // taken.
    CBaseTool plain;
    EXPECT_EQ(plain.GetCadToolKind(), 0);
    EXPECT_FALSE(plain.OnLButtonDown(0, P(0, 0), kDev));
    EXPECT_FALSE(plain.OnSetCursor());
}

}  // namespace
