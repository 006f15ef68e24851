// The sort tool driven by the mouse on a drawing document.
#include <gtest/gtest.h>

#include "Core.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "SketchTool.h"
#include "ViewTestWindow.h"

namespace {

struct SortWindow {
    SortWindow() : doc(new COrvCADDoc), w(400, 300, doc)
    {
        for (float x : {-30.0f, 0.0f, 30.0f, 0.0f}) {
            shapes.push_back(new CRectangle(Gdiplus::RectF(x, shapes.size() == 3 ? 40.0f : 10.0f, 10, 10)));
            doc->AddShape(std::unique_ptr<CBaseShape>(shapes.back()));
        }
        // a, b, c selected; the fourth (above b) is not.
        doc->SetShapeVector({shapes[0], shapes[3], shapes[1], shapes[2]});
        for (int i : {0, 1, 2})
            doc->SelectShape(shapes[size_t(i)], false);
    }
    // A click on the left edge of shape i.
    void Click(int i)
    {
        const Gdiplus::RectF r = shapes[size_t(i)]->GetRectangle();
        const CPoint p = w.At(r.X, r.Y - r.Height / 2);
        w.Send(WM_MOUSEMOVE, p.x, p.y);
        w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, p.x, p.y);
    }
    std::vector<CBaseShape*> Order(std::initializer_list<int> idx) const
    {
        std::vector<CBaseShape*> v;
        for (int i : idx)
            v.push_back(shapes[size_t(i)]);
        return v;
    }
    COrvCADDoc* doc;
    CViewTestWindow w;
    std::vector<CBaseShape*> shapes;
};

}  // namespace

// Clicking c, a, b gives that marking order (the unselected shape keeps its
// place), one undo step for the session; undo gives the old order back, redo
// the clicked one; the right button ends the tool.
TEST(SortToolTest, ClicksGiveTheOrderInOneUndoStep)
{
    SortWindow t;
    t.w.View().StartSortTool();
    ASSERT_EQ(CAD_TOOL_SORT, t.w.View().GetToolKind());
    const std::vector<CBaseShape*> old = t.doc->GetShapeVector();
    for (int i : {2, 0, 1})
        t.Click(i);
    EXPECT_EQ(t.Order({2, 3, 0, 1}), t.doc->GetShapeVector());
    EXPECT_EQ(1u, t.doc->GetCore()->GetUndoCount());
    // A click beside every shape changes nothing.
    const CPoint empty = t.w.At(20, -30);
    t.w.Send(WM_LBUTTONDOWN, empty.x, empty.y, MK_LBUTTON);
    t.w.Send(WM_LBUTTONUP, empty.x, empty.y);
    EXPECT_EQ(1u, t.doc->GetCore()->GetUndoCount());

    const CPoint p = t.w.At(20, -30);
    t.w.Send(WM_RBUTTONDOWN, p.x, p.y, MK_RBUTTON);
    EXPECT_EQ(CAD_TOOL_PICK, t.w.View().GetToolKind());
    ASSERT_TRUE(t.doc->OnEditUndo());
    EXPECT_EQ(old, t.doc->GetShapeVector());
    ASSERT_TRUE(t.doc->OnEditRedo());
    EXPECT_EQ(t.Order({2, 3, 0, 1}), t.doc->GetShapeVector());
    // Geometry is untouched: the first shape still stands where it was made.
    EXPECT_NEAR(-30, t.shapes[0]->GetRectangle().X, 1e-3);
}

// Escape ends the tool; a new session after it is a step of its own, and
// once every shape was clicked the next click starts the order again.
TEST(SortToolTest, EscapeEndsAndSessionsAreSeparateSteps)
{
    SortWindow t;
    t.w.View().StartSortTool();
    t.Click(1);
    t.w.View().OnKeyDown(VK_ESCAPE, 1, 0);
    EXPECT_EQ(CAD_TOOL_PICK, t.w.View().GetToolKind());
    EXPECT_EQ(t.Order({1, 3, 0, 2}), t.doc->GetShapeVector());

    t.w.View().StartSortTool();
    for (int i : {2, 1, 0, 0})
        t.Click(i);
    // 2, 1, 0 placed; the fourth click (0 again) begins anew with 0 first.
    EXPECT_EQ(t.Order({0, 3, 2, 1}), t.doc->GetShapeVector());
    EXPECT_EQ(2u, t.doc->GetCore()->GetUndoCount());
    ASSERT_TRUE(t.doc->OnEditUndo());
    EXPECT_EQ(t.Order({1, 3, 0, 2}), t.doc->GetShapeVector());
}
