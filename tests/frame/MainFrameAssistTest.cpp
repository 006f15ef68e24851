// The assist toolbar's commands driven through the frame's command routing,
// as its buttons are: their enable rules with and without right 3, select by
// pen with its dialog, lock and show/hide, the path-direction switch
// redrawing the views of every open drawing, and the Modify and Special
// buttons clicked on the bar itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QDockWidget>
#include <QImage>
#include <QMainWindow>
#include <QWidget>

#include "Button.h"
#include "CommandIds.h"
#include "Dialog.h"
#include "DialogAutoConn.h"
#include "DialogCutCross.h"
#include "DialogSelByPen.h"
#include "DlgChangeText.h"
#include "DlgModifyArray.h"
#include "DrawingFrameTest.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "WholePicture.h"

namespace {

using AssistCommands = DrawingFrameTest;

// What each button shows in five states of the drawing, for a user with and
// without right 3 (1: enabled; r: enabled only with right 3).
TEST_F(AssistCommands, EnableRulesFollowTheSelectionTheLocksAndRight3)
{
    enum State { Nothing, Shown, Locked, NodeEdit, Hidden };
    struct Row {
        UINT id;
        const char* states;  // Nothing, Shown, Locked, NodeEdit, Hidden
    } const rows[] = {
        {ID_LOCK_SHAPE, "01101"},       {ID_UNLOCK_SHAPE, "00r00"},   {ID_UNLOCK_ALLSHAPE, "00r00"},
        {ID_MOVESHAPE_CENTER, "0rr0r"}, {ID_SEL_BY_PEN, "rrrrr"},     {ID_VIEW_PATH, "11111"},
        {ID_VIEW_SHOWSHAPE, "00001"},   {ID_VIEW_HIDESHAPE, "01110"},
    };
    for (const bool right3 : {true, false}) {
        SCOPED_TRACE(right3 ? "with right 3" : "without right 3");
        ASSERT_NO_FATAL_FAILURE(CreateFrame(right3 ? nullptr : L"111011111"));
        ASSERT_EQ(right3, m_frame->IsHaveUserPower(3) != FALSE);
        COrvCADView* view = nullptr;
        COrvCADDoc* doc = NewDrawing(view);
        ASSERT_TRUE(doc && view);
        CBaseShape* a = AddRect(doc, 0, 0);
        CBaseShape* b = AddRect(doc, 20, 0);
        for (int state = Nothing; state <= Hidden; ++state) {
            doc->ClearSelection();
            view->SetPickTool();
            view->m_bTrackerShown = 0;
            b->SetLock(state == Locked);
            a->SetVisible(state != Hidden);
            if (state != Nothing) {
                doc->SetSelection({a});
                if (state == NodeEdit)
                    view->SetEditTool();
                view->m_bTrackerShown = 1;
            }
            for (const Row& row : rows) {
                const char want = row.states[state];
                const bool on = want == '1' || (want == 'r' && right3);
                EXPECT_EQ(on, Update(row.id).m_bEnabled != FALSE) << "command " << row.id << ", state " << state;
            }
        }
        b->SetLock(false);
        a->SetVisible(true);
        EndFrameTest(m_app, m_frame);
        m_docs.clear();
    }
}

TEST_F(AssistCommands, SelectByPenListsEachPenOnceAndSelectsItsUnlockedShapes)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* first = AddRect(doc, 0, 3);
    AddRect(doc, 20, 0);
    CBaseShape* third = AddRect(doc, 40, 3);
    CBaseShape* locked = AddRect(doc, 60, 3);
    locked->SetLock(true);
    AddRect(doc, 80, 12);
    view->m_nViewMode = VIEW_MODE_PAN;

    std::vector<CString> texts;
    std::vector<DWORD> colours;
    int steps = 0;
    kvt::SetModalDialogHook([&](CDialog* d) {
        auto* list = dynamic_cast<CListCtrl*>(d->GetDlgItem(IDC_LIST_SEL_PENS));
        ASSERT_NE(nullptr, list);
        if (steps++ == 0) {
            for (int i = 0; i < list->GetItemCount(); ++i) {
                texts.push_back(list->GetItemText(i, 0));
                colours.push_back(list->GetItemColor(i, 1));
            }
            // OK with no row chosen says so and keeps the dialog open.
            list->SetItemStates({});
            static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
        }
        list->SetItemStates({0, LVIS_SELECTED | LVIS_FOCUSED});
        static_cast<CButton*>(d->GetDlgItem(IDOK))->Click();
    });
    Run(ID_SEL_BY_PEN);

    const CString suffix = CLang::Instance()->GetString(L"IDS_DEFAULT_PEN_NAME");
    ASSERT_EQ(3u, texts.size()) << "pens 0, 3 and 12 once each, in numeric order";
    EXPECT_EQ(CString(L"0") + suffix, texts[0]);
    EXPECT_EQ(CString(L"3"), texts[1]);
    EXPECT_EQ(CString(L"12"), texts[2]);
    EXPECT_EQ(m_frame->GetPenColor(3), colours[1]);
    EXPECT_EQ(m_frame->GetPenColor(12), colours[2]);
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_CHOOSE_COLOR").GetString(), m_boxes[0]);

    EXPECT_EQ((std::vector<CBaseShape*>{first, third}), doc->GetSelShapeArray()) << "the locked shape stays out";
    EXPECT_EQ(third, doc->GetCurShape());
    EXPECT_EQ(CAD_TOOL_PICK, view->m_nViewMode) << "pan mode gives way to the pick tool";
    EXPECT_TRUE(view->HasSelectedTracker());
    Gdiplus::RectF box;
    ASSERT_TRUE(doc->GetSelectionRect(box));
    EXPECT_FLOAT_EQ(48.0f, box.Width);

    // A pen no unlocked shape uses leaves an empty selection and box.
    m_frame->SelectShapesOfPen(doc, view, 7);
    EXPECT_TRUE(doc->GetSelShapeArray().empty());
    doc->GetSelectionRect(box);
    EXPECT_FLOAT_EQ(0.0f, box.Width);
}

TEST_F(AssistCommands, LockShowAndHideActOnTheSelectionAndMarkTheDrawingChanged)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    CBaseShape* b = AddRect(doc, 20, 0);
    doc->SetSelection({a});
    view->m_bTrackerShown = 1;
    doc->SetModifiedFlag(FALSE);

    Run(ID_LOCK_SHAPE);
    EXPECT_TRUE(a->IsLocked());
    EXPECT_FALSE(b->IsLocked());
    EXPECT_TRUE(doc->IsModified());
    Run(ID_VIEW_HIDESHAPE);
    EXPECT_FALSE(a->IsVisible()) << "a locked selected shape hides too";
    EXPECT_TRUE(b->IsVisible());
    Run(ID_VIEW_SHOWSHAPE);
    EXPECT_TRUE(a->IsVisible());
    b->SetLock(true);
    Run(ID_UNLOCK_ALLSHAPE);
    EXPECT_FALSE(a->IsLocked());
    EXPECT_FALSE(b->IsLocked());
    EXPECT_FALSE(Update(ID_UNLOCK_ALLSHAPE).m_bEnabled);
}

// The switch is checked while on, and every view of every open drawing is
// painted anew with the directions (a line gains its start mark and arrows).
TEST_F(AssistCommands, PathDirectionSwitchRedrawsEveryDrawing)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* views[2] = {};
    for (COrvCADView*& v : views) {
        COrvCADDoc* doc = NewDrawing(v);
        ASSERT_TRUE(doc && v);
        doc->AddShape(std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{-20, 0}, {20, 0}}, false));
    }
    for (COrvCADView* v : views)
        v->InvalidateShapeCache();
    auto picture = [](COrvCADView* v) { return kvt::test::GrabWhole(*v); };
    QImage before[2] = {picture(views[0]), picture(views[1])};
    EXPECT_EQ(0, Update(ID_VIEW_PATH).m_nCheck);

    Run(ID_VIEW_PATH);
    EXPECT_EQ(1, Update(ID_VIEW_PATH).m_nCheck);
    for (int i = 0; i < 2; ++i) {
        const QImage after = picture(views[i]);
        // Above the line near its middle an arrow head now shows.
        const CPoint mid = views[i]->LP2DP(tagPOINTF{0, 0});
        int changed = 0;
        for (int dx = -8; dx <= 8; ++dx)
            for (int dy = -4; dy <= -1; ++dy)
                changed += before[i].pixel(mid.x + dx, mid.y + dy) != after.pixel(mid.x + dx, mid.y + dy);
        EXPECT_GT(changed, 0) << "drawing " << i;
    }
    Run(ID_VIEW_PATH);
    EXPECT_EQ(0, Update(ID_VIEW_PATH).m_nCheck);
    EXPECT_EQ(before[0], picture(views[0]));
}

// The Modify and Special buttons of the bar: each is enabled as its menu
// item is (with and without right 3, without a drawing, with nothing, a
// rectangle or only a locked one selected), and a click runs its command:
// its dialog, pane or tool, and its repeat code in the view.
TEST_F(AssistCommands, ModifyButtonsFollowTheirEnableRulesAndRunTheirCommands)
{
    enum State { NoDrawing, Nothing, Rect, Locked };
    struct Row {
        UINT id;
        const char* states;  // NoDrawing, Nothing, Rect, Locked (1: with right 3)
        int nRepeat;
    } const rows[] = {
        {ID_MODI_ARRAY, "0010", 33},          {ID_MODI_MODIFY, "0111", 35},     {ID_MODI_OFFSET, "0111", 0},
        {ID_MODI_TRIM, "0111", 36},           {ID_MODI_BREAKCROSS, "0010", 37}, {ID_MODI_AUTOCONNECT, "0010", 38},
        {ID_SPECIAL_CHANGE_TEXT, "0111", 32},
    };
    for (const bool right3 : {true, false}) {
        SCOPED_TRACE(right3 ? "with right 3" : "without right 3");
        ASSERT_NO_FATAL_FAILURE(CreateFrame(right3 ? nullptr : L"111011111"));
        CMyMFCToolBar& bar = m_frame->m_wndAssistBar;
        auto action = [&](UINT id) {
            const int at = bar.CommandToIndex(id);
            return at < 0 ? nullptr : bar.GetButtonAction(at);
        };
        for (const Row& row : rows) {
            QAction* a = action(row.id);
            ASSERT_NE(nullptr, a) << "no button for " << row.id;
            EXPECT_FALSE(a->icon().isNull()) << row.id;
        }
        COrvCADView* view = nullptr;
        COrvCADDoc* doc = nullptr;
        CBaseShape* r = nullptr;
        for (int state = NoDrawing; state <= Locked; ++state) {
            if (state == Nothing) {
                doc = NewDrawing(view);
                ASSERT_TRUE(doc && view);
                r = AddRect(doc, 0, 0);
            }
            if (doc) {
                doc->ClearSelection();
                view->m_bTrackerShown = 0;
                r->SetLock(state == Locked);
                if (state >= Rect) {
                    doc->SetSelection({r});
                    view->m_bTrackerShown = 1;
                }
            }
            bar.OnUpdateCmdUI(m_frame.get(), TRUE);
            for (const Row& row : rows)
                EXPECT_EQ(right3 && row.states[state] == '1', action(row.id)->isEnabled())
                    << "command " << row.id << ", state " << state;
        }
        EndFrameTest(m_app, m_frame);
        m_docs.clear();
    }

    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* r = AddRect(doc, 0, 0);
    // Which dialog came up (it is gone once the command returns).
    UINT opened = 0;
    kvt::SetModalDialogHook([&](CDialog* d) {
        if (dynamic_cast<CDlgModifyArray*>(d))
            opened = ID_MODI_ARRAY;
        else if (dynamic_cast<CDialogCutCross*>(d))
            opened = ID_MODI_BREAKCROSS;
        else if (dynamic_cast<CDialogAutoConn*>(d))
            opened = ID_MODI_AUTOCONNECT;
        else if (dynamic_cast<CDlgChangeText*>(d))
            opened = ID_SPECIAL_CHANGE_TEXT;
        static_cast<CButton*>(d->GetDlgItem(IDCANCEL))->Click();
    });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        view->SetPickTool();
        view->m_nLastCmdKind = 0;
        doc->SetSelection({r});
        view->m_bTrackerShown = 1;
        opened = 0;
        CMyMFCToolBar& bar = m_frame->m_wndAssistBar;
        bar.GetButtonAction(bar.CommandToIndex(row.id))->trigger();
        kvt::PumpMessages();
        switch (row.id) {
            case ID_MODI_ARRAY:
            case ID_MODI_BREAKCROSS:
            case ID_MODI_AUTOCONNECT:
            case ID_SPECIAL_CHANGE_TEXT:
                EXPECT_EQ(row.id, opened);
                break;
            case ID_MODI_MODIFY:
                EXPECT_TRUE(m_frame->m_dlgShapeOverlap.IsWindowVisible());
                m_frame->m_dlgShapeOverlap.ShowWindow(SW_HIDE);
                break;
            case ID_MODI_OFFSET:
                EXPECT_TRUE(m_frame->m_paneOffset.IsVisible());
                // Docked like the other panes, not a stray widget over the menu bar.
                EXPECT_NE(Qt::NoDockWidgetArea,
                          m_frame->GetMainWindow()->dockWidgetArea(m_frame->m_paneOffset.GetDockWidget()));
                // Tall enough for its fields, which no layout places: the
                // dock area squeezed it to its title bar.
                EXPECT_GE(m_frame->m_paneOffset.GetWidget()->minimumHeight(),
                          m_frame->m_paneOffset.GetDialog()->GetWidget()->childrenRect().bottom());
                EXPECT_EQ(0, view->m_nViewMode);
                m_frame->m_paneOffset.ShowPane(FALSE, FALSE, FALSE);
                break;
            case ID_MODI_TRIM:
                EXPECT_EQ(CAD_TOOL_CUT, view->GetToolKind());
                EXPECT_EQ(CLang::Instance()->GetString(L"IDS_CUT_DRAW"), Status());
                break;
        }
        if (row.id != ID_MODI_TRIM && row.id != ID_MODI_OFFSET) {
            EXPECT_EQ(row.nRepeat, view->m_nLastCmdKind);
        }
    }
    EXPECT_EQ(0u, doc->GetCore()->GetUndoCount()) << "every dialog was cancelled";
}

}  // namespace
