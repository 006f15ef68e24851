// The view's right-button menu: its items, what is greyed, and that a drawing
// ended with the right button shows no menu that once.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "CommandIds.h"
#include "Menu.h"
#include "Rectangle.h"
#include "UiThread.h"
#include "ViewFrameCalls.h"
#include "ViewTestWindow.h"

namespace {

class RightMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prev = kvt::SetPopupMenuHandler([this](const kvt::PopupMenuRequest& r) {
            ++m_nShown;
            m_vecEnabled.clear();
            for (const auto& item : r.items)
                m_vecEnabled.push_back(item.first);
            return std::exchange(m_nAnswer, 0u);
        });
    }
    void TearDown() override { kvt::SetPopupMenuHandler(m_prev); }
    bool Enabled(UINT id) const { return std::count(m_vecEnabled.begin(), m_vecEnabled.end(), id) > 0; }

    int m_nShown = 0;
    UINT m_nAnswer = 0;  // the item the next menu chooses
    std::vector<UINT> m_vecEnabled;
    kvt::PopupMenuHandler m_prev;
};

}  // namespace

TEST_F(RightMenuTest, ItemsFollowTheSelectionAndTheLastCopy)
{
    CViewTestWindow w;
    w.Send(WM_RBUTTONUP, 100, 100);
    ASSERT_EQ(m_nShown, 1);
    for (UINT id : {40016u, 46066u, 32869u, 32916u, 32868u, 40046u})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(ID_EDIT_CUT)) << "nothing selected to cut";
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
    EXPECT_FALSE(Enabled(ID_EDIT_PASTE)) << "nothing copied yet";

    w.Doc().AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 20, 10)));
    w.Doc().SetSelection({w.Doc().GetShapeVector().front()});
    w.View().m_bTrackerShown = 1;
    w.Send(WM_RBUTTONUP, 100, 100);
    EXPECT_TRUE(Enabled(ID_EDIT_CUT));
    EXPECT_TRUE(Enabled(ID_EDIT_COPY));
    w.View().m_bEditLocked = 1;
    w.Send(WM_RBUTTONUP, 100, 100);
    EXPECT_FALSE(Enabled(ID_EDIT_CUT)) << "editing locked";
    EXPECT_FALSE(Enabled(ID_EDIT_COPY));
}

TEST_F(RightMenuTest, ARectangleEndedWithTheRightButtonShowsNoMenuOnce)
{
    CViewTestWindow w;
    w.Command(ID_DRAW_RECT);  // rectangle tool
    const CPoint a = w.At(0, 0), b = w.At(20, -10);
    w.Send(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
    w.Send(WM_MOUSEMOVE, b.x, b.y, MK_LBUTTON);
    w.Send(WM_LBUTTONUP, b.x, b.y);
    w.Send(WM_RBUTTONDOWN, b.x, b.y, MK_RBUTTON);
    w.Send(WM_RBUTTONUP, b.x, b.y);
    EXPECT_EQ(m_nShown, 0) << "the right click ended the drawing";
    w.Send(WM_RBUTTONUP, b.x, b.y);
    EXPECT_EQ(m_nShown, 1);
}

// A right click on a line or curve in progress opens its tool's menu, not
// the view's, and the drawing goes on; its "Finish" ends the shape with the
// tool kept, and the next right click opens the view's menu.
TEST_F(RightMenuTest, ALineOrCurveInProgressShowsItsToolsMenu)
{
    const std::pair<UINT, UINT> tools[] = {{ID_DRAW_LINE, ID_DRAW_FINISH_POLYLINE},
                                           {ID_DRAW_CURVE, ID_DRAW_FINISH_CURVE}};
    for (const auto& [tool, finish] : tools) {
        m_nShown = 0;
        CViewTestWindow w;
        w.Command(tool);
        const CPoint a = w.At(0, 0), b = w.At(20, -10);
        w.Send(WM_LBUTTONDOWN, a.x, a.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, a.x, a.y);
        w.Send(WM_MOUSEMOVE, b.x, b.y);
        w.Send(WM_LBUTTONDOWN, b.x, b.y, MK_LBUTTON);
        w.Send(WM_LBUTTONUP, b.x, b.y);
        w.Send(WM_RBUTTONDOWN, b.x, b.y, MK_RBUTTON);
        w.Send(WM_RBUTTONUP, b.x, b.y);
        EXPECT_EQ(m_nShown, 1) << tool;
        EXPECT_TRUE(Enabled(finish)) << tool;
        EXPECT_FALSE(Enabled(ID_EDIT_REPEAT)) << tool << ": not the view's menu";
        EXPECT_TRUE(w.Doc().GetShapeVector().empty()) << tool << ": still drawing";
        m_nAnswer = finish;
        w.Send(WM_RBUTTONDOWN, b.x, b.y, MK_RBUTTON);
        w.Send(WM_RBUTTONUP, b.x, b.y);
        kvt::PumpMessages();
        EXPECT_EQ(1u, w.Doc().GetShapeVector().size()) << tool;
        w.Send(WM_RBUTTONDOWN, b.x, b.y, MK_RBUTTON);
        w.Send(WM_RBUTTONUP, b.x, b.y);
        EXPECT_EQ(m_nShown, 3) << tool;
        EXPECT_TRUE(Enabled(ID_EDIT_REPEAT)) << tool;
    }
}

// The item "Transform" switches to the pick tool and asks the frame for the
// transform pane on its Rotate page.
TEST_F(RightMenuTest, TransformShowsThePaneOnRotateWithThePickTool)
{
    struct CCalls : CViewFrameCalls {
        void ShowTransformPane(CView* pView, int nTab) override
        {
            view = pView;
            tab = nTab;
        }
        CView* view = nullptr;
        int tab = 0;
    } calls;
    CViewFrameCalls::Install(&calls);
    CViewTestWindow w;
    w.Command(ID_DRAW_RECT);  // rectangle tool
    w.Command(ID_VIEW_TRANSFORM);
    CViewFrameCalls::Install(nullptr);
    EXPECT_EQ(calls.view, &w.View());
    EXPECT_EQ(calls.tab, 2);
    ASSERT_TRUE(w.View().m_pCurTool);
    EXPECT_EQ(w.View().m_pCurTool->GetCadToolKind(), CAD_TOOL_PICK);
}
