// The Edit menu's and the align and mirror buttons' enable rules through the
// frame's command routing, as menus and toolbars ask them; the frame's steps
// of the tool commands (offset pane hidden, a drawing toolbar shown) for
// every way a tool is chosen, also without a drawing; the fill command's
// panes; the shaping dialog's cursor; the toolbar tooltips' keys.
#include <gtest/gtest.h>

#include <QCursor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "CommandIds.h"
#include "DlgShapeOverlap.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"
#include "Lang.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"

namespace {

using EditRules = DrawingFrameTest;

bool PaneShown(CBasePane& pane)
{
    return pane.GetSafeHwnd() && pane.IsVisible();
}

// Cut, copy, paste, select all and invert in the states a drawing goes
// through (1: enabled; r: enabled only with right 3).
TEST_F(EditRules, EditMenuFollowsSelectionClipboardOffsetPaneAndRight3)
{
    enum State { Nothing, Selected, AfterCut, AfterCopy, OffsetShown };
    struct Row {
        UINT id;
        const char* states;  // Nothing, Selected, AfterCut, AfterCopy, OffsetShown
    } const rows[] = {
        {ID_EDIT_CUT, "0r0rr"},        {ID_EDIT_COPY, "0r0rr"},   {ID_EDIT_PASTE, "00rrr"},
        {ID_EDIT_SELECT_ALL, "rrrr0"}, {ID_EDIT_INVERT, "rrrr0"},
    };
    for (const bool right3 : {true, false}) {
        SCOPED_TRACE(right3 ? "with right 3" : "without right 3");
        ASSERT_NO_FATAL_FAILURE(CreateFrame(right3 ? nullptr : L"111011111"));
        COrvCADView* view = nullptr;
        COrvCADDoc* doc = NewDrawing(view);
        ASSERT_TRUE(doc && view);
        CBaseShape* a = AddRect(doc, 0, 0);
        CBaseShape* b = AddRect(doc, 20, 0);
        AddRect(doc, 40, 0);
        auto select = [&](CBaseShape* s) {
            doc->SetSelection({s});
            view->m_bTrackerShown = 1;
        };
        for (int state = Nothing; state <= OffsetShown; ++state) {
            switch (state) {
                case Selected:
                    select(a);
                    break;
                case AfterCut:
                    // A cut as the menu gives it: paste is there for it afterwards.
                    ASSERT_TRUE(right3 || !Enabled(ID_EDIT_CUT));
                    if (right3)
                        Command(ID_EDIT_CUT);
                    else
                        m_frame->OnEditCut();
                    doc->ClearSelection();
                    break;
                case AfterCopy:
                    select(b);
                    if (right3)
                        Command(ID_EDIT_COPY);
                    else
                        m_frame->OnEditCopy();
                    break;
                case OffsetShown:
                    ASSERT_TRUE(m_frame->EnsureOffsetPane());
                    m_frame->ShowPane(&m_frame->m_paneOffset, TRUE, FALSE, FALSE);
                    ASSERT_TRUE(PaneShown(m_frame->m_paneOffset));
                    break;
                default:
                    break;
            }
            for (const Row& row : rows) {
                const char want = row.states[state];
                const bool on = want == '1' || (want == 'r' && right3);
                EXPECT_EQ(on, Enabled(row.id)) << "command " << row.id << ", state " << state;
            }
        }
        m_frame->ShowPane(&m_frame->m_paneOffset, FALSE, FALSE, FALSE);
        // The edit lock of the view greys cut, copy, paste and select all.
        select(b);
        view->m_bEditLocked = 1;
        for (UINT id : {ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_SELECT_ALL})
            EXPECT_FALSE(Enabled(id)) << "edit lock, command " << id;
        view->m_bEditLocked = 0;
        EndFrameTest(m_app, m_frame);
        m_docs.clear();
    }
}

// Select all and invert leave locked shapes out, so that a group made next
// cannot swallow one; with the offset pane shown both do nothing.
TEST_F(EditRules, SelectAllAndInvertSkipLockedShapes)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    CBaseShape* locked = AddRect(doc, 20, 0);
    CBaseShape* c = AddRect(doc, 40, 0);
    locked->SetLock(true);
    Command(ID_EDIT_SELECT_ALL);
    EXPECT_EQ(doc->GetSelShapeArray(), (std::vector<CBaseShape*>{a, c}));
    EXPECT_FALSE(locked->IsSelected());
    Command(ID_EDIT_GROUP);
    ASSERT_EQ(doc->GetShapeVector().size(), 2u);
    EXPECT_EQ(doc->GetShapeVector().front(), locked) << "the locked shape stays out of the group";

    doc->SetSelection({});
    locked->SetLock(true);
    Command(ID_EDIT_INVERT);
    EXPECT_FALSE(locked->IsSelected());
    EXPECT_EQ(doc->GetSelShapeArray().size(), 1u);

    doc->SetSelection({});
    m_frame->ShowPane(&m_frame->m_paneOffset, TRUE, FALSE, FALSE);
    m_frame->OnEditSelectAll();
    m_frame->OnEditInvertSelection();
    EXPECT_TRUE(doc->GetSelShapeArray().empty());
}

// Align needs two shapes; mirror one, but not under node editing, whose
// tool works on points.
TEST_F(EditRules, AlignAndMirrorFollowTheSelectionAndNodeEditing)
{
    enum State { One, Two, NodeEdit };
    struct Row {
        UINT id;
        const char* states;  // One, Two, NodeEdit
    } const rows[] = {
        {ID_ALIGN_LEFT, "011"},   {ID_ALIGN_RIGHT, "011"},    {ID_ALIGN_TOP, "011"},
        {ID_ALIGN_BOTTOM, "011"}, {ID_ALIGN_CENTER_X, "011"}, {ID_ALIGN_CENTER_Y, "011"},
        {ID_ALIGN_CENTER, "011"}, {ID_MIRROR_X, "110"},       {ID_MIRROR_Y, "110"},
    };
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    CBaseShape* b = AddRect(doc, 20, 0);
    for (int state = One; state <= NodeEdit; ++state) {
        view->SetPickTool();
        doc->SetSelection(state == One ? std::vector<CBaseShape*>{a} : std::vector<CBaseShape*>{a, b});
        if (state == NodeEdit)
            view->SetEditTool();
        view->m_bTrackerShown = 1;
        for (const Row& row : rows)
            EXPECT_EQ(row.states[state] == '1', Enabled(row.id)) << "command " << row.id << ", state " << state;
    }
}

// An align that moves nothing leaves no undo step and no change behind:
// one shape selected (a shortcut may still send the command), or shapes
// already in line.
TEST_F(EditRules, AlignThatMovesNothingRecordsNothing)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    CBaseShape* b = AddRect(doc, 20, 0);
    doc->SetModifiedFlag(FALSE);
    view->SetPickTool();
    view->m_bTrackerShown = 1;
    doc->SetSelection({a});
    doc->OnCmdMsg(ID_ALIGN_LEFT, CN_COMMAND, nullptr, nullptr);
    EXPECT_FALSE(doc->IsAbleToUndo());
    EXPECT_FALSE(doc->IsModified());
    doc->SetSelection({a, b});
    Command(ID_ALIGN_TOP);  // both tops are at 10 already
    EXPECT_FALSE(doc->IsAbleToUndo());
    EXPECT_FALSE(doc->IsModified());
    Command(ID_ALIGN_LEFT);
    EXPECT_TRUE(doc->IsAbleToUndo());
    EXPECT_FLOAT_EQ(a->GetRectangle().X, b->GetRectangle().X);
}

// Every way a tool is chosen ends with the offset pane hidden and one of the
// drawing toolbars on screen: tool buttons, zoom window and pan, the spiral,
// picture and vector import, the shaping dialog's start, and the pick-tool
// command the rest of the program calls.
TEST_F(EditRules, EveryToolCommandHidesTheOffsetPaneAndShowsADrawingBar)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    CBaseShape* a = AddRect(doc, 0, 0);
    Command(ID_MODI_MODIFY);  // the shaping dialog, bound to the drawing
    kvt::SetFileDialogHandler([](const kvt::FileDialogRequest&) { return kvt::FileDialogAnswer{}; });
    struct Way {
        const char* what;
        std::function<void()> run;
    } const ways[] = {
        {"line tool", [&] { Command(ID_DRAW_LINE); }},
        {"zoom window", [&] { Command(ID_ZOOM_WINDOW); }},
        {"pan", [&] { Command(ID_ZOOM_PAN); }},
        {"spiral", [&] { Command(ID_DRAW_SPIRAL); }},
        {"picture", [&] { Command(ID_DRAW_PICTURE); }},
        {"vector file", [&] { Command(ID_DRAW_VECTORFILE); }},
        {"shaping start",
         [&] {
             doc->SetSelection({a});
             view->m_bTrackerShown = 1;
             m_frame->m_dlgShapeOverlap.ShowWindow(SW_SHOW);
             m_frame->m_dlgShapeOverlap.SendMessage(WM_COMMAND, IDOK, 0);
             m_frame->m_dlgShapeOverlap.SendMessage(WM_COMMAND, IDCANCEL, 0);
         }},
        {"pick tool", [&] { m_frame->OnToolPick(); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        m_frame->ShowPane(&m_frame->m_paneOffset, TRUE, FALSE, FALSE);
        m_frame->ShowPane(&m_frame->m_paneObjToolBar, FALSE, FALSE, FALSE);
        m_frame->ShowPane(&m_frame->m_wndDrawBar, FALSE, FALSE, FALSE);
        way.run();
        kvt::PumpMessages();
        EXPECT_FALSE(PaneShown(m_frame->m_paneOffset));
        EXPECT_TRUE(PaneShown(m_frame->m_paneObjToolBar));
    }
    kvt::SetFileDialogHandler(nullptr);
}

// Without a drawing the tool items are greyed; a tool command that comes
// anyway (a shortcut) still takes the frame's steps, and node editing shows
// its toolbar.
TEST_F(EditRules, ToolCommandsWithoutADrawing)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    ASSERT_EQ(m_frame->GetActiveView(), nullptr);
    for (UINT id : {ID_TOOL_PICK, ID_TOOL_EDITNODE, ID_DRAW_LINE, ID_DRAW_RECT, ID_DRAW_TEXT, ID_DRAW_SPIRAL})
        EXPECT_FALSE(Enabled(id)) << id;
    m_frame->ShowPane(&m_frame->m_wndNodeEditBar, FALSE, FALSE, FALSE);
    Command(ID_TOOL_EDITNODE);
    EXPECT_TRUE(PaneShown(m_frame->m_wndNodeEditBar));
    m_frame->ShowPane(&m_frame->m_paneOffset, TRUE, FALSE, FALSE);
    m_frame->ShowPane(&m_frame->m_paneObjToolBar, FALSE, FALSE, FALSE);
    m_frame->ShowPane(&m_frame->m_wndDrawBar, FALSE, FALSE, FALSE);
    Command(ID_DRAW_LINE);
    EXPECT_FALSE(PaneShown(m_frame->m_paneOffset));
    EXPECT_TRUE(PaneShown(m_frame->m_paneObjToolBar));
}

// Fill (menu and Ctrl+H) opens its dialog with the offset pane hidden and
// the system toolbar on screen.
TEST_F(EditRules, FillHidesTheOffsetPaneAndShowsTheSystemToolbar)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    doc->SetSelection({AddRect(doc, 0, 0)});
    view->m_bTrackerShown = 1;
    int dialogs = 0;
    kvt::SetModalDialogHook([&](CDialog* d) {
        ++dialogs;
        d->EndDialog(IDCANCEL);
    });
    m_frame->ShowPane(&m_frame->m_paneOffset, TRUE, FALSE, FALSE);
    m_frame->ShowPane(&m_frame->m_wndToolBar, FALSE, FALSE, FALSE);
    Command(ID_MODI_HATCH);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(PaneShown(m_frame->m_paneOffset));
    EXPECT_TRUE(PaneShown(m_frame->m_wndToolBar));
}

// While the shaping dialog waits for its target the view shows the mode's
// cursor; after Cancel the pick tool's own cursor is back.
TEST_F(EditRules, ShapingDialogShowsItsModeCursorWhileWaiting)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    doc->SetSelection({AddRect(doc, 0, 0)});
    view->m_bTrackerShown = 1;
    Command(ID_MODI_MODIFY);
    CDlgShapeOverlap& dlg = m_frame->m_dlgShapeOverlap;
    ASSERT_TRUE(dlg.IsWindowVisible());
    QWidget* w = view->GetClientWidget();
    ASSERT_NE(w, nullptr);
    for (const UINT mode : {IDC_BTN_WELD, IDC_BTN_TRIM, IDC_BTN_INTERSECT}) {
        SCOPED_TRACE(mode);
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(mode, BN_CLICKED), 0);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
        ASSERT_TRUE(dlg.m_bPickPending);
        view->OnSetCursor();
        ASSERT_EQ(w->cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(w->cursor().pixmap().toImage(),
                  CDlgShapeOverlap::ModeCursor(int(mode - IDC_BTN_WELD + 1)).pixmap().toImage());
    }
    dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
    view->OnSetCursor();
    EXPECT_NE(w->cursor().shape(), Qt::BitmapCursor);
}

// A toolbar button's tip carries the keys of its command, as the menu item
// shows them.
TEST_F(EditRules, ToolbarTipsCarryTheCommandsKeys)
{
    ASSERT_NO_FATAL_FAILURE(CreateFrame());
    const CString tip = m_frame->m_wndToolBar.BuildToolTip(ID_FILE_NEW);
    EXPECT_STREQ(tip, CLang::Instance()->GetString(L"IDS_MENU_FILE_NEW") + L"(Ctrl+N)");
}

}  // namespace
