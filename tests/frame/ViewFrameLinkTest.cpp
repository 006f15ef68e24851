// What the frame does when a drawing view switches tools or is right-clicked
// with the offset pane shown, driven through the frame's command routing.
#include <gtest/gtest.h>

#include "CommandIds.h"
#include "DrawingFrameTest.h"
#include "Menu.h"

namespace {

using ToolCommandsInFrame = DrawingFrameTest;

// Node editing brings the node-edit toolbar; every tool command hides the
// offset pane and puts a drawing toolbar back on screen; the text tool
// starts with nothing selected.
TEST_F(ToolCommandsInFrame, ToolCommandsShowTheirBarsAndHideTheOffsetPane)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    m_frame->ShowPane(&m_frame->m_wndNodeEditBar, FALSE, FALSE, FALSE);
    m_frame->ShowPane(&m_frame->m_wndDrawBar, FALSE, FALSE, FALSE);
    m_frame->ShowPane(&m_frame->m_paneObjToolBar, FALSE, FALSE, FALSE);

    Run(ID_MODI_OFFSET);
    ASSERT_TRUE(m_frame->m_paneOffset.IsVisible());
    Run(ID_TOOL_EDITNODE);
    EXPECT_EQ(CAD_TOOL_EDITNODE, view->GetToolKind());
    EXPECT_TRUE(m_frame->m_wndNodeEditBar.IsVisible());
    EXPECT_FALSE(m_frame->m_paneOffset.IsVisible());
    EXPECT_TRUE(m_frame->m_paneObjToolBar.IsVisible()) << "a drawing toolbar is back";

    doc->SetSelection({a});
    view->m_bTrackerShown = 1;
    Run(ID_DRAW_TEXT);
    EXPECT_EQ(CAD_TOOL_TEXT, view->GetToolKind());
    EXPECT_TRUE(doc->GetSelShapeArray().empty());
}

// Tools that place, pick nodes or order leave the transform pages nothing
// to act on: their switch disables the pages' inputs.
TEST_F(ToolCommandsInFrame, PlacingAndNodeToolsDisableTheTransformPages)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    InstallDocFrameLink();
    doc->SetSelection({AddRect(doc, 0, 0)});
    view->m_bTrackerShown = 1;
    Run(ID_MODI_TRANSFORM);
    const std::pair<UINT, bool> cases[] = {{ID_TOOL_PICK, true},     {ID_TOOL_EDITNODE, false}, {ID_DRAW_TEXT, false},
                                           {ID_DRAW_BARCODE, false}, {ID_DRAW_TIMER, false},    {ID_DRAW_OUTPUT, false},
                                           {ID_DRAW_EXTAXIS, false}};
    for (const auto& [id, enabled] : cases) {
        doc->EnableTransformPages(1);
        Run(id);
        kvt::PumpMessages();
        CWnd* apply = m_frame->m_dlgTransform.m_pageMove.GetDlgItem(IDC_BTN_APPLY);
        ASSERT_NE(nullptr, apply);
        EXPECT_EQ(enabled, apply->IsWindowEnabled() != FALSE) << "command " << id;
    }
    COrvCADDoc::SetFrameLink(nullptr);
}

// With the offset pane shown the first right click drops the selection, the
// second closes the pane; neither opens the view's menu.
TEST_F(ToolCommandsInFrame, RightClicksWithTheOffsetPaneClearThenClose)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    int menus = 0;
    auto prev = kvt::SetPopupMenuHandler([&](const kvt::PopupMenuRequest&) {
        ++menus;
        return UINT(0);
    });
    doc->SetSelection({a});
    view->m_bTrackerShown = 1;
    Run(ID_MODI_OFFSET);
    ASSERT_TRUE(m_frame->m_paneOffset.IsVisible());
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_TRUE(doc->GetSelShapeArray().empty());
    EXPECT_TRUE(m_frame->m_paneOffset.IsVisible());
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_FALSE(m_frame->m_paneOffset.IsVisible());
    EXPECT_EQ(0, menus);
    view->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    view->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    EXPECT_EQ(1, menus);
    kvt::SetPopupMenuHandler(prev);
}

}  // namespace
