// The Edit menu's and the align and mirror buttons' enable rules through the
// frame's command routing, as menus and toolbars ask them; the frame's steps
// of the tool commands (offset pane hidden, a drawing toolbar shown) for
// every way a tool is chosen, also without a drawing; the fill command's
// panes; the shaping dialog's cursor; undo, redo and the conversions back on
// the pick tool; the fill's enable rule; Tab in a pane's fields; a variable
// text's file path typed into the property pane; the toolbar buttons' tips
// and their hover while the layout is locked.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidget>
#include <QWindow>
#include <cmath>
#include <fstream>
#include <memory>

#include "ActionCmdUI.h"
#include "AppStartup.h"
#include "BaseShape.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "CoreTestFolder.h"
#include "DlgModifyChangeMove.h"
#include "DlgObjProp.h"
#include "DlgShapeOverlap.h"
#include "DlgToolBar.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"
#include "FileLineTextParts.h"
#include "FilledPars.h"
#include "Fonts.h"
#include "FrameMenus.h"
#include "FrameStartup.h"
#include "Lang.h"
#include "OrvCADApp.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "WidgetText.h"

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

// The frame under the program's own application object, whose key routing
// and workspace lock the frame answers to.
class ProgramFrame : public DrawingFrameTest {
protected:
    void CreateProgramFrame()
    {
        m_app = std::make_unique<COrvCADApp>();
        m_frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(m_frame->LoadFrame(IDR_MAINFRAME));
        m_app->m_pMainWnd = m_frame.get();
        m_drawings = new CMultiDocTemplate(115, RUNTIME_CLASS(COrvCADDoc), RUNTIME_CLASS(CMDIChildWndEx),
                                           RUNTIME_CLASS(COrvCADView));
        m_app->AddDocTemplate(m_drawings);
        m_frame->ShowWindow(SW_SHOW);
        kvt::PumpMessages();
    }
    COrvCADApp& Program() { return static_cast<COrvCADApp&>(*m_app); }
};

// The menu bar's item of command id, with its state as the menu shows it.
QAction* MenuItem(CMainFrame& frame, UINT id)
{
    std::vector<QMenu*> menus;
    for (QAction* top : frame.GetMainWindow()->menuBar()->actions())
        if (top->menu())
            menus.push_back(top->menu());
    while (!menus.empty()) {
        QMenu* menu = menus.back();
        menus.pop_back();
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->menu())
                menus.push_back(a->menu());
            else if (!a->isSeparator() && kvt::GetActionCommand(a) == id)
                return a;
        }
    }
    return nullptr;
}

// A toolbar's button of command id.
QToolButton* BarButton(CMFCToolBar& bar, UINT id)
{
    const int index = bar.CommandToIndex(id);
    QAction* a = index >= 0 ? bar.GetButtonAction(index) : nullptr;
    return a ? qobject_cast<QToolButton*>(bar.GetToolBar()->widgetForAction(a)) : nullptr;
}

// A drawing on show under the program's own menus, for tests that use them.
class MenuDrawing : public DrawingFrameTest {
protected:
    void OpenDrawing(COrvCADDoc*& doc, COrvCADView*& view)
    {
        kvt::frame::RegisterDocumentMenu(115);
        ASSERT_NO_FATAL_FAILURE(CreateFrame());
        doc = NewDrawing(view);
        ASSERT_TRUE(doc && view);
    }
};

// Undo and redo from the Edit menu and by their keys, and both conversions,
// end a drawing or node tool: the view picks again, the selection stays,
// and an undo greys the transform pages.
TEST_F(MenuDrawing, UndoRedoAndConversionsPutTheViewBackOnThePickTool)
{
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDrawing(doc, view));
    InstallDocFrameLink();
    CBaseShape* a = AddRect(doc, 0, 0);
    kvt::SetModalDialogHook([](CDialog* d) { d->EndDialog(IDCANCEL); });
    enum How { Menu, Key };
    struct Way {
        const char* what;
        How how;
        UINT id;  // command, or the key pressed with Ctrl
        UINT tool;
        bool redo;
    } const ways[] = {
        {"Edit > Undo, rectangle tool", Menu, ID_EDIT_UNDO, ID_DRAW_RECT, false},
        {"Edit > Undo, node tool", Menu, ID_EDIT_UNDO, ID_TOOL_EDITNODE, false},
        {"Ctrl+Z, rectangle tool", Key, 'Z', ID_DRAW_RECT, false},
        {"Ctrl+Z, node tool", Key, 'Z', ID_TOOL_EDITNODE, false},
        {"Edit > Redo, line tool", Menu, ID_EDIT_REDO, ID_DRAW_LINE, true},
        {"Ctrl+Y, node tool", Key, 'Y', ID_TOOL_EDITNODE, true},
        {"convert to curves, node tool", Menu, ID_EDIT_TOCURVE, ID_TOOL_EDITNODE, false},
        {"convert to dashed lines, node tool", Menu, ID_EDIT_TODASHED, ID_TOOL_EDITNODE, false},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        Command(ID_TOOL_PICK);
        doc->SetSelection({a});
        view->m_bTrackerShown = 1;
        doc->NudgeSelection(1);  // a step to undo
        if (way.redo) {
            ASSERT_TRUE(doc->OnEditUndo());
        }
        Command(ID_MODI_TRANSFORM);
        CWnd* apply = m_frame->m_dlgTransform.m_pageMove.GetDlgItem(IDC_BTN_APPLY);
        ASSERT_TRUE(apply && apply->IsWindowEnabled());
        doc->SetSelection({a});
        view->m_bTrackerShown = 1;
        Command(way.tool);
        ASSERT_NE(CAD_TOOL_PICK, view->GetToolKind());
        if (way.how == Menu) {
            QAction* item = MenuItem(*m_frame, way.id);
            ASSERT_NE(nullptr, item);
            ASSERT_TRUE(item->isEnabled());
            item->trigger();
        } else {
            ASSERT_TRUE(m_frame->GetShortCutMgr()->ProcessKey(WORD(way.id), true, false, false, false));
        }
        kvt::PumpMessages();
        EXPECT_EQ(CAD_TOOL_PICK, view->GetToolKind());
        EXPECT_EQ(CAD_TOOL_PICK, view->m_nViewMode);
        if (way.tool == ID_TOOL_EDITNODE && way.id != ID_EDIT_TOCURVE) {
            EXPECT_EQ(doc->GetSelShapeArray(), std::vector<CBaseShape*>{a}) << "the node-edited shape stays selected";
        }
        if (way.id == ID_EDIT_UNDO || way.id == 'Z') {
            EXPECT_FALSE(apply->IsWindowEnabled()) << "an undo greys the transform pages";
        }
        a = doc->GetShapeVector().back();  // converted to curves, it is another shape
    }
    kvt::SetModalDialogHook(nullptr);
}

// Fill is greyed for one filled shape alone (its hatch is changed or
// deleted in the properties pane) and offered for anything else that fills.
TEST_F(MenuDrawing, FillIsGreyedForOneFilledShapeWhoseHatchThePaneEdits)
{
    COrvCADDoc* doc = nullptr;
    COrvCADView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenDrawing(doc, view));
    CBaseShape* plain = AddRect(doc, 0, 0);
    doc->SetSelection({AddRect(doc, 20, 0)});
    FILLED_PARS par;
    par.sets[0].dSpacing = 1;
    doc->SetFillParam(par, 0);
    CBaseShape* filled = doc->GetShapeVector().back();
    ASSERT_EQ(CAD_SHAPE_FILLED, filled->GetShapeKind());
    const struct {
        const char* what;
        std::vector<CBaseShape*> selection;
        bool locked;
        bool on;
    } cases[] = {
        {"one plain shape", {plain}, false, true},
        {"one filled shape", {filled}, false, false},
        {"a filled and a plain shape", {filled, plain}, false, true},
        {"a locked filled shape and a plain one", {filled, plain}, true, true},
        {"nothing", {}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        filled->SetLock(c.locked);
        doc->SetSelection(c.selection);
        view->m_bTrackerShown = !c.selection.empty();
        EXPECT_EQ(c.on, Enabled(ID_MODI_HATCH));
        QAction* item = MenuItem(*m_frame, ID_MODI_HATCH);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(c.on, item->isEnabled());
    }
    // The pane changes and deletes the one hatch.
    filled->SetLock(false);
    doc->SetSelection({filled});
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    prop->UpdateData(doc, 1, nullptr);
    QWidget* page = prop->GetChildPage(1)->GetContent();
    auto* spacing = page->findChild<QDoubleSpinBox*>("fillSpacing");
    auto* remove = page->findChild<QPushButton*>("fillDelete");
    ASSERT_TRUE(spacing && remove);
    ASSERT_TRUE(spacing->isVisibleTo(prop->GetWidget()) && remove->isEnabled());
    spacing->setValue(0.5);
    prop->Apply();
    CBaseShape* hatched = doc->GetSelShapeArray().front();
    FILLED_PARS now;
    ASSERT_TRUE(hatched->GetFillParam(now));
    EXPECT_DOUBLE_EQ(0.5, now.sets[0].dSpacing);
    remove->click();
    for (CBaseShape* s : doc->GetShapeVector())
        EXPECT_NE(CAD_SHAPE_FILLED, s->GetShapeKind()) << "the hatch is deleted";
}

// Without a drawing, every command the drawing answers (the command table's
// document, view and child-frame rows) is greyed on each toolbar button and
// menu item the frame's update pass refreshes, also where the frame maps
// the command itself (fill); with a drawing, fill follows right 3 and the
// selection.
TEST_F(MenuDrawing, CommandsOfTheDrawingAreGreyedWithoutOne)
{
    kvt::frame::RegisterDocumentMenu(115);
    for (const bool right3 : {true, false}) {
        SCOPED_TRACE(right3 ? "with right 3" : "without right 3");
        ASSERT_NO_FATAL_FAILURE(CreateFrame(right3 ? nullptr : L"111011111"));
        ASSERT_EQ(nullptr, m_frame->GetActiveDoc());
        auto* tools = dynamic_cast<CDlgToolBar*>(m_frame->m_paneObjToolBar.GetDialog());
        ASSERT_NE(nullptr, tools);
        CMyMFCToolBar* const bars[] = {&m_frame->m_wndToolBar, &m_frame->m_wndAlignBar, &m_frame->m_wndAssistBar,
                                       &m_frame->m_wndZoomBar, &m_frame->m_wndDrawBar,  &m_frame->m_wndNodeEditBar,
                                       &m_frame->m_wndSortBar, &tools->m_wndToolBar};
        m_frame->OnIdleUpdateCmdUI();
        int buttons = 0;
        for (const CommandRow& row : CommandRows()) {
            if (!CommandOfDrawing(row))
                continue;
            for (CMyMFCToolBar* bar : bars)
                if (const int index = bar->CommandToIndex(row.nId); index >= 0) {
                    ++buttons;
                    EXPECT_FALSE(bar->GetButtonAction(index)->isEnabled()) << "button of command " << row.nId;
                }
            if (QAction* item = MenuItem(*m_frame, row.nId)) {
                EXPECT_FALSE(item->isEnabled()) << "menu item of command " << row.nId;
            }
        }
        EXPECT_GE(buttons, 40) << "the bars were not there to look at";
        const int fillButton = m_frame->m_wndAssistBar.CommandToIndex(ID_MODI_HATCH);
        ASSERT_GE(fillButton, 0);
        EXPECT_FALSE(m_frame->m_wndAssistBar.GetButtonAction(fillButton)->isEnabled()) << "fill without a drawing";

        COrvCADView* view = nullptr;
        COrvCADDoc* doc = NewDrawing(view);
        ASSERT_TRUE(doc && view);
        doc->SetSelection({AddRect(doc, 0, 0)});
        view->m_bTrackerShown = 1;
        m_frame->OnIdleUpdateCmdUI();
        EXPECT_EQ(right3, m_frame->m_wndAssistBar.GetButtonAction(fillButton)->isEnabled());
        QAction* item = MenuItem(*m_frame, ID_MODI_HATCH);
        ASSERT_NE(nullptr, item);
        EXPECT_EQ(right3, item->isEnabled());
        EndFrameTest(m_app, m_frame);
        m_docs.clear();
    }
}

// With two drawings open, Tab in a field of a pane moves to the pane's next
// field and keeps the drawing; in the drawing it moves to the next drawing.
TEST_F(ProgramFrame, TabInAPaneFieldStaysInThePane)
{
    ASSERT_NO_FATAL_FAILURE(CreateProgramFrame());
    COrvCADView* first = nullptr;
    COrvCADDoc* doc1 = NewDrawing(first);
    COrvCADView* second = nullptr;
    COrvCADDoc* doc2 = NewDrawing(second);
    ASSERT_TRUE(doc1 && doc2 && second);
    doc2->SetSelection({AddRect(doc2, 0, 0)});
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    prop->UpdateData(doc2, 1, nullptr);
    QWidget* name = prop->GetDlgItem(1361)->GetWidget();
    QWidget* radius = prop->GetChildPage(0)->GetContent()->findChild<QWidget*>("cornerBL");
    ASSERT_TRUE(name && radius);
    for (QWidget* field : {name, radius}) {
        SCOPED_TRACE(field->objectName().toStdString());
        field->setFocus();
        kvt::PumpMessages();
        ASSERT_TRUE(field->hasFocus() || field->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        kvt::PumpMessages();
        EXPECT_EQ(doc2, m_frame->GetActiveDoc()) << "the drawing stays";
        EXPECT_TRUE(m_frame->m_paneObjProp.GetDockWidget()->isAncestorOf(QApplication::focusWidget()))
            << "the focus moved on in the pane";
    }
    second->GetClientWidget()->setFocus();
    kvt::PumpMessages();
    QTest::keyClick(second->GetClientWidget(), Qt::Key_Tab);
    kvt::PumpMessages();
    EXPECT_EQ(doc1, m_frame->GetActiveDoc()) << "Tab in a drawing goes to the next one";
}

// A text file's path typed key by key into a variable text's field of the
// property pane is read once, when the field is left: no key reads a file
// named by the path typed so far (nor writes a run-log line for it), the
// preview shows the file's line after the field is left, and Apply puts it
// in the drawing.
TEST_F(ProgramFrame, ATextFilePathTypedInThePaneIsReadWhenTheFieldIsLeft)
{
    ASSERT_NO_FATAL_FAILURE(CreateProgramFrame());
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    const auto lots = m_folder->Dir() / "lots.txt";
    std::ofstream(lots) << "A1\n";
    auto owned = std::make_unique<CFonts>();
    owned->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::FileLineTextParts(L"LOT-", L"", L"1"));
    CFonts* text = owned.get();
    doc->AddShape(std::move(owned));
    doc->SetSelection({text});
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    prop->UpdateData(doc, 1, nullptr);
    QWidget* page = prop->GetChildPage(0)->GetContent();
    auto* parts = page->findChild<QListWidget*>("parts");
    auto* path = page->findChild<QLineEdit*>("filePath");
    auto* preview = page->findChild<QLabel*>("preview");
    ASSERT_TRUE(parts && path && preview);
    parts->setCurrentRow(1);
    ASSERT_TRUE(path->isVisibleTo(prop->GetWidget()));
    path->setFocus();
    kvt::PumpMessages();
    ASSERT_TRUE(path->hasFocus());
    const auto reads = [] {
        const std::string log = coretest::ReadWholeRunLog();
        size_t n = 0;
        for (size_t at = log.find("variable text: "); at != std::string::npos; at = log.find("variable text: ", at + 1))
            ++n;
        return n;
    };
    const size_t before = reads();
    const QString typed = QString::fromStdWString(lots.wstring());
    QTest::keyClicks(path, typed);
    EXPECT_EQ(typed, path->text());
    EXPECT_EQ(QStringLiteral("LOT-"), preview->text()) << "nothing read while typing";
    EXPECT_EQ(before, reads()) << "no run-log line per key";
    QTest::keyClick(path, Qt::Key_Tab);
    kvt::PumpMessages();
    EXPECT_FALSE(path->hasFocus());
    EXPECT_EQ(QStringLiteral("LOT-A1"), preview->text()) << "read once the field is left";
    EXPECT_EQ(before, reads());
    prop->Apply();
    EXPECT_EQ(CString(L"LOT-A1"), text->GetShownText());
}

// Keys queued while the program is busy are handled with the Ctrl they were
// typed with, whatever the keyboard holds when their turn comes: Delete
// then Ctrl+Z gives the shape back and two Ctrl+Right turn it twice after
// Ctrl was let go; with Ctrl held by then, a plain Delete deletes and a
// plain Right nudges.
TEST_F(ProgramFrame, QueuedKeysKeepTheModifiersTheyWereTypedWith)
{
    ASSERT_NO_FATAL_FAILURE(CreateProgramFrame());
    CFrameStartup startup;
    kvt::app::InstallAppStartup(&startup);
    CParaMgr::Instance()->m_DrawPar.fRotate = 30;
    const auto restore = qScopeGuard([] {
        kvt::app::InstallAppStartup(nullptr);
        CParaMgr::Instance()->m_DrawPar = tagDrawPar();
    });
    COrvCADView* view = nullptr;
    COrvCADDoc* doc = NewDrawing(view);
    ASSERT_TRUE(doc && view);
    QWidget* target = view->GetClientWidget();
    QWindow* window = m_frame->GetMainWindow()->windowHandle();
    ASSERT_TRUE(target && window);
    // A 20 x 8 mm rectangle centred on (10, 4); turned by 60 degrees its
    // box is 16.93 x 21.32 mm.
    const double c60 = 0.5, s60 = std::sqrt(3.0) / 2;
    const QSizeF turned(20 * c60 + 8 * s60, 20 * s60 + 8 * c60);
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const struct {
        const char* what;
        bool ctrlHeldNow;
        std::vector<Key> keys;
        bool kept;
        QSizeF size;
        QPointF centre;
    } cases[] = {
        {"Delete, Ctrl+Z", false, {{Qt::Key_Delete, {}}, {Qt::Key_Z, Qt::ControlModifier}}, true, {20, 8}, {10, 4}},
        {"Ctrl+Right twice",
         false,
         {{Qt::Key_Right, Qt::ControlModifier}, {Qt::Key_Right, Qt::ControlModifier}},
         true,
         turned,
         {10, 4}},
        {"Delete under a held Ctrl", true, {{Qt::Key_Delete, {}}}, false, {}, {}},
        {"Right under a held Ctrl", true, {{Qt::Key_Right, {}}}, true, {20, 8}, {11, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->DeleteAllShapes();
        auto* rect = new CRectangle(Gdiplus::RectF(0, 8, 20, 8));
        doc->AddShape(std::unique_ptr<CBaseShape>(rect));
        doc->SetSelection({rect});
        view->m_bTrackerShown = 1;
        doc->UpdateSelectionRect();
        // The keyboard as it is when the keys' turn comes.
        if (c.ctrlHeldNow)
            QTest::keyPress(window, Qt::Key_Control, Qt::ControlModifier);
        else
            QTest::keyRelease(window, Qt::Key_Control);
        ASSERT_EQ(c.ctrlHeldNow, QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier));
        for (const Key& k : c.keys)
            QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, k.key, k.modifiers));
        kvt::PumpMessages();
        ASSERT_EQ(c.kept ? 1u : 0u, doc->GetShapeVector().size());
        if (!c.kept)
            continue;
        const Gdiplus::RectF r = doc->GetShapeVector().front()->GetRectangle();
        EXPECT_NEAR(c.size.width(), r.Width, 0.01);
        EXPECT_NEAR(c.size.height(), r.Height, 0.01);
        EXPECT_NEAR(c.centre.x(), r.X + r.Width / 2, 0.01);
        EXPECT_NEAR(c.centre.y(), r.Y - r.Height / 2, 0.01);
    }
    QTest::keyRelease(window, Qt::Key_Control);
    for (COrvCADDoc* d : m_docs)
        d->SetModifiedFlag(FALSE);
}

// The buttons' tips name the keys of their commands, as the menu items
// do; while the layout is locked a button under the mouse draws no hover
// frame, and unlocked it does.
TEST_F(ProgramFrame, ToolbarButtonsShowTheirKeysAndIgnoreTheMouseWhileLocked)
{
    ASSERT_NO_FATAL_FAILURE(CreateProgramFrame());
    COrvCADView* view = nullptr;
    ASSERT_NE(nullptr, NewDrawing(view));
    auto* tools = dynamic_cast<CDlgToolBar*>(m_frame->m_paneObjToolBar.GetDialog());
    ASSERT_NE(nullptr, tools);
    const struct {
        CMyMFCToolBar* bar;
        UINT id;
        const wchar_t* keys;
    } buttons[] = {{&m_frame->m_wndToolBar, ID_FILE_NEW, L"Ctrl+N"},
                   {&m_frame->m_wndToolBar, ID_EDIT_UNDO, L"Ctrl+Z"},
                   {&tools->m_wndToolBar, ID_DRAW_VECTORFILE, L"Ctrl+B"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.id);
        QToolButton* button = BarButton(*b.bar, b.id);
        ASSERT_NE(nullptr, button);
        ASSERT_FALSE(button->text().isEmpty()) << "a button with a text of its own";
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &help);
        const QString tip = QToolTip::text();
        EXPECT_EQ(kvt::ToQString(b.bar->BuildToolTip(b.id)).toStdString(), tip.toStdString());
        EXPECT_TRUE(tip.contains(QString::fromWCharArray(b.keys))) << tip.toStdString();
        QToolTip::hideText();
    }

    QToolButton* button = BarButton(m_frame->m_wndToolBar, ID_FILE_NEW);
    ASSERT_NE(nullptr, button);
    QWidget* away = m_frame->m_wndStatusBar.GetWidget();
    for (const bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        Program().m_bLockWorkspace = locked;
        QTest::mouseMove(away, QPoint(5, 5));
        kvt::PumpMessages();
        const QImage before = button->grab().toImage();
        QTest::mouseMove(button, button->rect().center());
        kvt::PumpMessages();
        EXPECT_EQ(!locked, button->underMouse());
        EXPECT_EQ(locked, before == button->grab().toImage());
    }
    Program().m_bLockWorkspace = 1;
}
}  // namespace
