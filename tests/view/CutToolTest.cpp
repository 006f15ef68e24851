// The trim command's tool in the view, and the view's offset and shaping
// clicks through the frame's calls.
#include <gtest/gtest.h>

#include "Core.h"
#include "CutTool.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ViewFrameCalls.h"
#include "ViewTestWindow.h"

namespace {

void Click(CViewTestWindow& w, float x, float y)
{
    const CPoint p = w.At(x, y);
    w.Send(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, p.x, p.y);
}

// The offset pane shown with 1 mm, and the clicks the shaping dialog got.
class FrameCalls : public CViewFrameCalls {
public:
    bool OverlayClick(CView*, const tagPOINTF&) override
    {
        ++m_nOverlayClicks;
        return false;
    }
    bool GetOffsetValues(float& fLength, bool& bDeleteOld, bool& bArcTransition) override
    {
        fLength = 1;
        bDeleteOld = false;
        bArcTransition = false;
        return m_bPaneShown;
    }
    bool m_bPaneShown = true;
    int m_nOverlayClicks = 0;
};

}  // namespace

// The trim tool stays current when chosen again (repeat code 36 then), and
// a click takes away the part of a line between its crossings, one undo step.
TEST(CutToolTest, TrimBetweenCrossingsAsOneStep)
{
    CViewTestWindow w(400, 300, new COrvCADDoc);
    w.Doc().AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{-30, 0}, {30, 0}}, false));
    w.Doc().AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{-10, -10}, {-10, 10}}, false));
    w.Doc().AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{10, -10}, {10, 10}}, false));
    w.View().StartCutTool();
    EXPECT_EQ(w.View().GetToolKind(), CAD_TOOL_CUT);
    EXPECT_EQ(w.View().m_nLastCmdKind, CAD_TOOL_CUT);
    w.View().StartCutTool();
    EXPECT_EQ(w.View().m_nLastCmdKind, 36);
    Click(w, 0, 0);
    const std::vector<CBaseShape*> list = w.Doc().GetShapeVector();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_NEAR(list[0]->GetRectangle().Width, 20, 1e-3);
    EXPECT_NEAR(list[1]->GetRectangle().X, 10, 1e-3);
    EXPECT_EQ(w.Doc().GetCore()->GetUndoCount(), 1u);
    EXPECT_TRUE(w.Doc().GetCore()->OnEditUndo());
    EXPECT_EQ(w.Doc().GetShapeVector().size(), 3u);
    // The right button ends the tool.
    const CPoint p = w.At(0, 20);
    w.Send(WM_RBUTTONDOWN, p.x, p.y);
    EXPECT_EQ(w.View().GetToolKind(), CAD_TOOL_PICK);
}

// With the offset pane shown, a click with the pick tool offsets the
// selection; hidden, it selects as ever. Every release tells the shaping dialog.
TEST(CutToolTest, OffsetClickAndShapingRelease)
{
    FrameCalls calls;
    CViewTestWindow w(400, 300, new COrvCADDoc);
    CViewFrameCalls::Install(&calls);
    auto* r = new CRectangle(Gdiplus::RectF(-10, 10, 20, 20));
    w.Doc().AddShape(std::unique_ptr<CBaseShape>(r));
    w.Doc().SetSelection({r});
    w.View().m_bTrackerShown = 1;  // shown as a pick shows it
    w.View().StartOffset();
    Click(w, 0, 0);
    EXPECT_EQ(w.Doc().GetShapeVector().size(), 2u);
    EXPECT_EQ(w.Doc().GetCore()->GetUndoCount(), 1u);
    calls.m_bPaneShown = false;
    Click(w, 50, 50);
    EXPECT_EQ(w.Doc().GetShapeVector().size(), 2u);
    EXPECT_GE(calls.m_nOverlayClicks, 1);
    CViewFrameCalls::Install(nullptr);
}
