// The main window on Qt's offscreen platform with a drawing: selecting with
// the mouse, the menus and the keys, repeat-last-command, and the File
// menu's rules, each driven through the frame's command routing.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QWidget>

#include "CadToolKinds.h"
#include "ChildFrame.h"
#include "CommandIds.h"
#include "Core.h"
#include "DlgObjList.h"
#include "DlgObjProp.h"
#include "DlgToolBar.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"
#include "KeyInputMark.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "MDIChildWndEx.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "MultiDocTemplate.h"
#include "OrvCADDoc.h"
#include "OrvCADView.h"
#include "ParaMgr.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "ShapeTypeText.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

// The frame fixture with one new drawing, bound as m_doc and m_view.
class MainFrameSelectionTest : public DrawingFrameTest {
protected:
    void TearDown() override
    {
        CParaMgr::Instance()->m_DrawPar = tagDrawPar();
        DrawingFrameTest::TearDown();
    }
    // The frame on show with rights as given (every right when null) and one new drawing.
    void ShowDrawing(const wchar_t* rights = nullptr)
    {
        ASSERT_NO_FATAL_FAILURE(CreateFrame(rights));
        kvt::PumpMessages();
        ASSERT_NE(nullptr, NewDrawing(m_view));
        Bind();
        InstallDocFrameLink();
    }
    void Bind()
    {
        m_doc = dynamic_cast<COrvCADDoc*>(m_frame->GetActiveDoc());
        m_view = dynamic_cast<COrvCADView*>(m_frame->GetActiveView());
        ASSERT_NE(nullptr, m_doc);
        ASSERT_NE(nullptr, m_view);
    }
    CBaseShape* AddRect(float x, float y)
    {
        auto r = std::make_unique<CRectangle>(Gdiplus::RectF(x, y, 10, 10));
        CBaseShape* p = r.get();
        m_doc->AddShape(std::move(r));
        return p;
    }
    void Click(float x, float y, UINT keys = 0) { DrawingFrameTest::Click(m_view, x, y, keys); }
    int SelectedRows()
    {
        CListCtrl* list = m_frame->m_paneObjList.GetObjList()->GetList();
        int n = 0;
        for (int i = 0; i < list->GetItemCount(); ++i)
            n += list->GetItemState(i, LVIS_SELECTED) ? 1 : 0;
        return n;
    }
    std::vector<bool> Flags() const
    {
        std::vector<bool> f;
        for (CBaseShape* s : m_doc->GetShapeVector())
            f.push_back(s->IsSelected());
        return f;
    }

    COrvCADDoc* m_doc = nullptr;
    COrvCADView* m_view = nullptr;
};

}  // namespace

// Every way of selecting and deselecting reaches the status bar, the object
// list, the property pane and the transform pages: a click, a Ctrl click,
// Cancel selection from the view's menu, a click on nothing.
TEST_F(MainFrameSelectionTest, PanesAndStatusBarFollowEveryWayOfSelecting)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CBaseShape* a = AddRect(0, 10);
    CBaseShape* b = AddRect(30, 10);
    m_doc->RefreshObjectList();
    Command(ID_MODI_TRANSFORM);  // the transform pane on show
    CDlgModifyChange& pane = m_frame->m_dlgTransform;
    ASSERT_TRUE(pane.m_hWnd);
    auto applyEnabled = [&] { return bool(pane.m_pageMove.GetDlgItem(IDC_BTN_APPLY)->IsWindowEnabled()); };
    CDialog* prop = m_frame->m_paneObjProp.GetDialog();
    ASSERT_NE(nullptr, prop);

    Click(35, 5);
    EXPECT_EQ((std::vector<bool>{false, true}), Flags());
    EXPECT_EQ(m_doc->SelectionStatusText(), Status());
    EXPECT_NE(-1, Status().Find(ShapeTypeText(b))) << "one shape: its kind";
    EXPECT_EQ(1, SelectedRows());
    EXPECT_TRUE(applyEnabled());
    CString left;
    prop->GetDlgItemText(1362, left);
    EXPECT_EQ(CString(L"30"), left) << "the property pane shows the shape clicked";

    Click(5, 5, MK_CONTROL);
    EXPECT_EQ((std::vector<bool>{true, true}), Flags());
    EXPECT_EQ(2, SelectedRows());
    EXPECT_EQ(m_doc->SelectionStatusText(), Status());

    Command(ID_EDIT_CANCEL_SELECT);
    EXPECT_EQ((std::vector<bool>{false, false}), Flags());
    EXPECT_EQ(0, SelectedRows());
    EXPECT_FALSE(m_view->m_bTrackerShown);
    EXPECT_FALSE(applyEnabled());
    EXPECT_EQ(CLang::Instance()->GetString(L"IDS_READY"), Status());

    Click(5, 5);
    EXPECT_EQ(a, m_doc->GetCurShape());
    Click(20, 5);  // nothing there
    EXPECT_EQ((std::vector<bool>{false, false}), Flags());
    EXPECT_EQ(0, SelectedRows());
    EXPECT_FALSE(applyEnabled());
    m_doc->SetModifiedFlag(FALSE);
}

namespace {
// What the view last painted: whether a selection (and its handles) was
// there to paint.
class CPaintWatch : public QObject {
public:
    CPaintWatch(QWidget* view, COrvCADDoc* doc) : m_pDoc(doc) { view->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            m_bPaintedSelection = !m_pDoc->GetSelShapeArray().empty();
        return false;
    }
    COrvCADDoc* m_pDoc;
    bool m_bPaintedSelection = false;
};
}  // namespace

// A drawing tool chosen on its toolbar clears the selection, and every
// window that showed it lets go: the object list's row, the properties
// pane (nothing left to type a value into and apply) and the view, painted
// again without the handles.
TEST_F(MainFrameSelectionTest, ADrawingToolFromTheToolbarLetsGoOfTheSelectionEverywhere)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    AddRect(0, 10);
    m_doc->RefreshObjectList();
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    constexpr int kLeft = 1362, kApply = 1366;
    CPaintWatch painted(m_view->GetClientWidget(), m_doc);
    auto* tools = dynamic_cast<CDlgToolBar*>(m_frame->m_paneObjToolBar.GetDialog());
    ASSERT_NE(nullptr, tools);
    for (CMyMFCToolBar* bar : {&m_frame->m_wndDrawBar, &tools->m_wndToolBar}) {
        SCOPED_TRACE(bar == &m_frame->m_wndDrawBar ? "drawing toolbar" : "the object toolbar pane");
        Command(ID_TOOL_PICK);
        Click(5, 5);
        ASSERT_EQ((std::vector<bool>{true}), Flags());
        ASSERT_EQ(1, SelectedRows());
        ASSERT_TRUE(prop->GetDlgItem(kLeft)->IsWindowEnabled());
        ASSERT_TRUE(painted.m_bPaintedSelection);

        const int index = bar->CommandToIndex(ID_DRAW_RECT);
        QAction* button = index >= 0 ? bar->GetButtonAction(index) : nullptr;
        ASSERT_NE(nullptr, button);
        button->trigger();
        kvt::PumpMessages();
        ASSERT_EQ(CAD_TOOL_RECTANGLE, m_view->GetToolKind());
        EXPECT_EQ((std::vector<bool>{false}), Flags());
        EXPECT_EQ(0, SelectedRows()) << "the object list still shows the row";
        EXPECT_EQ(0, prop->GetValues().nCount) << "the properties pane still shows the shape";
        EXPECT_FALSE(prop->GetDlgItem(kLeft)->IsWindowEnabled()) << "a value could be typed for nothing";
        EXPECT_FALSE(prop->GetDlgItem(kApply)->IsWindowEnabled());
        EXPECT_FALSE(painted.m_bPaintedSelection) << "the view still shows the handles";
    }
    m_doc->SetModifiedFlag(FALSE);
}

// Invert selection from the menu (through the frame's routing) and from its
// key do the same: every shape flips; both are greyed without right 3.
TEST_F(MainFrameSelectionTest, InvertFromMenuAndKeyAgree)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    EXPECT_FALSE(Enabled(ID_EDIT_INVERT)) << "no shapes";
    CBaseShape* a = AddRect(0, 10);
    AddRect(30, 10);
    AddRect(60, 10);
    EXPECT_TRUE(Enabled(ID_EDIT_INVERT));
    m_doc->SelectShape(a, false);
    Command(ID_EDIT_INVERT);
    const std::vector<bool> byMenu = Flags();
    EXPECT_EQ((std::vector<bool>{false, true, true}), byMenu);
    EXPECT_EQ(m_doc->SelectionStatusText(), Status());

    m_doc->ClearSelection();
    m_doc->SelectShape(a, false);
    ASSERT_NE(nullptr, m_frame->GetShortCutMgr());
    EXPECT_TRUE(m_frame->GetShortCutMgr()->ProcessKey('I', true, false, false, false));
    kvt::PumpMessages();
    EXPECT_EQ(byMenu, Flags());
    m_doc->SetModifiedFlag(FALSE);
}

TEST_F(MainFrameSelectionTest, InvertIsGreyedWithoutTheEditingRight)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(L"111011111"));
    AddRect(0, 10);
    EXPECT_FALSE(Enabled(ID_EDIT_INVERT));
    m_doc->SetModifiedFlag(FALSE);
}

// Each command with a repeat code records it when it runs; Space then
// switches to the pick tool and, pressed again, runs the command again.
TEST_F(MainFrameSelectionTest, CommandsRecordTheirRepeatCodeAndSpaceRepeats)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CBaseShape* a = AddRect(0, 10);
    CBaseShape* b = AddRect(30, 30);
    struct Case {
        UINT id;
        int code;
    };
    const std::vector<Case> cases = {
        {ID_ALIGN_LEFT, 40},      {ID_ALIGN_RIGHT, 41},  {ID_ALIGN_CENTER_Y, 42}, {ID_ALIGN_CENTER_X, 43},
        {ID_ALIGN_TOP, 44},       {ID_ALIGN_BOTTOM, 45}, {ID_ALIGN_CENTER, 46},   {ID_SERIAL_NEXT, 47},
        {ID_SERIAL_PREVIOUS, 48}, {ID_SERIAL_RESET, 49}, {ID_SQL_TEXT_RESET, 51}, {ID_MODI_TRANSFORM, 34},
        {ID_MODI_RESORT, 39},
    };
    for (const Case& c : cases) {
        m_view->SetPickTool();
        m_doc->ClearSelection();
        m_doc->SelectShape(a, false);
        m_doc->SelectShape(b, false);
        m_view->m_nLastCmdKind = 1;
        Command(c.id);
        EXPECT_EQ(c.code, m_view->m_nLastCmdKind) << c.id;
    }
    m_frame->m_wndSortBar.ShowPane(FALSE, FALSE, FALSE);
    m_view->SetPickTool();

    // Align top, then b moves away: Space, Space aligns it again.
    m_doc->ClearSelection();
    m_doc->SelectShape(a, false);
    m_doc->SelectShape(b, false);
    Command(ID_ALIGN_TOP);
    ASSERT_EQ(a->GetRectangle().Y, b->GetRectangle().Y);
    b->Move(0, 20);
    m_view->SendMessage(WM_KEYUP, VK_SPACE, 0);
    EXPECT_EQ(1, m_view->m_nLastCmdKind) << "the first press: the pick tool";
    EXPECT_NE(a->GetRectangle().Y, b->GetRectangle().Y);
    m_view->SendMessage(WM_KEYUP, VK_SPACE, 0);
    kvt::PumpMessages();
    EXPECT_EQ(44, m_view->m_nLastCmdKind);
    EXPECT_EQ(a->GetRectangle().Y, b->GetRectangle().Y) << "the second press aligns again";
    m_doc->SetModifiedFlag(FALSE);
}

// The arrow keys under the node-edit tool move the chosen nodes of the
// current path, one undo step each; the closed path's shared end moves once.
TEST_F(MainFrameSelectionTest, ArrowKeysMoveChosenNodesUnderNodeEditing)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CParaMgr::Instance()->m_DrawPar.fNudgeDistance = 2;
    auto line = std::make_unique<CPolyLine>();
    line->SetPoints({{0, 0}, {10, 0}, {10, 10}, {0, 0}});
    line->SetClosed(true);
    CPolyLine* raw = line.get();
    m_doc->AddShape(std::move(line));
    m_doc->SelectShape(raw, false);
    m_view->SetEditTool();
    raw->m_vecSelected = {0, 2};
    const size_t steps = m_doc->GetCore()->GetUndoCount();
    m_doc->NudgeSelection(1);  // right
    auto* moved = dynamic_cast<CPolyLine*>(m_doc->GetCurShape());
    ASSERT_NE(nullptr, moved);
    const std::vector<tagPOINTF> want = {{2, 0}, {10, 0}, {12, 10}, {2, 0}};
    ASSERT_EQ(want.size(), moved->GetPoints().size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(want[i].x, moved->GetPoints()[i].x) << i;
        EXPECT_FLOAT_EQ(want[i].y, moved->GetPoints()[i].y) << i;
    }
    EXPECT_EQ(steps + 1, m_doc->GetCore()->GetUndoCount());
    ASSERT_TRUE(m_doc->OnEditUndo());
    auto* back = dynamic_cast<CPolyLine*>(m_doc->GetShapeVector().front());
    ASSERT_NE(nullptr, back);
    EXPECT_FLOAT_EQ(0, back->GetPoints()[0].x);

    // With the pick tool the same key moves the selection; a hidden box is no selection.
    m_view->SetPickTool();
    m_doc->ClearSelection();
    m_doc->SelectShape(back, false);
    ASSERT_TRUE(m_doc->HasSelection(1, false));
    m_view->m_bTrackerShown = 0;
    EXPECT_FALSE(m_doc->HasSelection(1, false));
    m_doc->NudgeSelection(1);
    EXPECT_FLOAT_EQ(0, back->GetRectangle().X);
    m_doc->SetModifiedFlag(FALSE);
}

// File rules: Save is greyed without right 1; New and Open wait while the
// view is busy; a new drawing shows the whole work area; a path differing in
// letter case is another file, another spelling of the same path is not.
TEST_F(MainFrameSelectionTest, FileCommandsFollowRightsBusyViewsAndExactPaths)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(L"101111111"));
    EXPECT_FALSE(Enabled(ID_FILE_SAVE));
    // The work area fits into the window, and the zoom is no longer the start value.
    const tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    const CPoint tl = m_view->LP2DP(tagPOINTF{dp.fWkX, dp.fWkY + dp.fWkHeight});
    const CPoint br = m_view->LP2DP(tagPOINTF{dp.fWkX + dp.fWkWidth, dp.fWkY});
    const SIZE client = m_view->GetClientSize();
    EXPECT_GE(tl.x, 0);
    EXPECT_GE(tl.y, 0);
    EXPECT_LE(br.x, client.cx);
    EXPECT_LE(br.y, client.cy);
    EXPECT_GT(std::max(br.x - tl.x, br.y - tl.y), std::min(client.cx, client.cy) / 2) << "fitted, not tiny";

    m_view->m_bBusy = 1;
    Command(ID_FILE_NEW);
    EXPECT_EQ(1u, m_frame->GetAllDocs().size()) << "busy: no new drawing";
    m_view->m_bBusy = 0;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString upper = dir.filePath("Part.qdxx"), lower = dir.filePath("part.qdxx");
    m_doc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(m_doc->OnSaveDocument(CString(upper.toStdWString().c_str())));
    m_doc->SetPathName(CString(upper.toStdWString().c_str()), FALSE);
    ASSERT_TRUE(QFile::copy(upper, lower));
    CDocument* same =
        m_frame->OpenOrActivateDocument(CString(QDir(dir.path()).filePath("./Part.qdxx").toStdWString().c_str()));
    EXPECT_EQ(m_doc, same) << "the same file under another spelling";
    CDocument* other = m_frame->OpenOrActivateDocument(CString(lower.toStdWString().c_str()));
    EXPECT_NE(nullptr, other);
    EXPECT_NE(m_doc, other) << "another letter case is another file";
    EXPECT_EQ(2u, m_frame->GetAllDocs().size());
}

namespace {

// A press at a, a move and the release at b, as the mouse drags.
void DragInView(COrvCADView* view, tagPOINTF a, tagPOINTF b)
{
    const CPoint p = view->LP2DP(a), q = view->LP2DP(b);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.x), WORD(p.y)));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD((p.x + q.x) / 2), WORD((p.y + q.y) / 2)));
    view->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(WORD(q.x), WORD(q.y)));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(WORD(q.x), WORD(q.y)));
    kvt::PumpMessages();
}

}  // namespace

// Dragging the tracker moves as the drawing's move does: locked shapes stay,
// a linked shape goes along, and undo takes back exactly that in one step.
// A handle drag resizes as one step too.
TEST_F(MainFrameSelectionTest, TrackerDragsAreTheDrawingsOwnMoveAndResize)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CBaseShape* a = AddRect(0, 10);
    CBaseShape* linked = AddRect(40, 10);
    CBaseShape* locked = AddRect(0, 40);
    a->m_vecLinkGUID.push_back(linked->GetBaseID());
    locked->SetLock(1);
    m_doc->SelectShape(a, false);
    m_doc->SelectShape(locked, false);
    m_view->m_bTrackerShown = 1;
    const Gdiplus::RectF a0 = a->GetRectangle(), l0 = linked->GetRectangle(), k0 = locked->GetRectangle();
    const size_t steps = m_doc->GetCore()->GetUndoCount();

    DragInView(m_view, {5, 5}, {15, -5});
    const float dx = a->GetRectangle().X - a0.X, dy = a->GetRectangle().Y - a0.Y;
    EXPECT_NEAR(10, dx, 0.3);
    EXPECT_NEAR(-10, dy, 0.3);
    EXPECT_FLOAT_EQ(l0.X + dx, linked->GetRectangle().X) << "the linked shape goes along";
    EXPECT_FLOAT_EQ(l0.Y + dy, linked->GetRectangle().Y);
    EXPECT_FLOAT_EQ(k0.X, locked->GetRectangle().X) << "a locked shape stays";
    EXPECT_FLOAT_EQ(k0.Y, locked->GetRectangle().Y);
    ASSERT_EQ(steps + 1, m_doc->GetCore()->GetUndoCount());
    ASSERT_TRUE(m_doc->OnEditUndo());
    EXPECT_FLOAT_EQ(a0.X, a->GetRectangle().X);
    EXPECT_FLOAT_EQ(l0.X, linked->GetRectangle().X);
    EXPECT_EQ(m_doc->SelectionStatusText(), Status());

    // The right handle of a alone pulled out: wider, one step.
    m_doc->ClearSelection();
    m_doc->SelectShape(a, false);
    m_view->m_bTrackerShown = 1;
    DragInView(m_view, {10, 5}, {20, 5});
    EXPECT_NEAR(20, a->GetRectangle().Width, 0.5);
    EXPECT_EQ(steps + 1, m_doc->GetCore()->GetUndoCount()) << "the move's step was undone, the resize is one";
    EXPECT_EQ(m_doc->SelectionStatusText(), Status()) << "the bar shows the new size";
    m_doc->SetModifiedFlag(FALSE);
}

// The status bar's size follows the selection however it is resized, and a
// message of something else in the bar stays until the selection changes.
TEST_F(MainFrameSelectionTest, TheStatusBarShowsTheSizeOfTheSelectionAfterEachResize)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CBaseShape* a = AddRect(0, 10);
    Click(5, 5);
    ASSERT_TRUE(a->IsSelected());
    ASSERT_NE(-1, Status().Find(L"10.000 , 10.000"));

    // The property pane: a new width applied.
    auto* prop = dynamic_cast<CDlgObjProp*>(m_frame->m_paneObjProp.GetDialog());
    ASSERT_NE(nullptr, prop);
    prop->SetDlgItemText(1364, L"25");
    prop->Apply();
    EXPECT_FLOAT_EQ(25, a->GetRectangle().Width);
    EXPECT_NE(-1, Status().Find(L"25.000 , 10.000")) << (LPCTSTR)Status();

    // An undo gives the old size back.
    ASSERT_TRUE(m_doc->OnEditUndo());
    EXPECT_NE(-1, Status().Find(L"10.000 , 10.000")) << (LPCTSTR)Status();

    // Another message keeps the bar.
    m_frame->SetMessageText(L"hint");
    m_doc->ResizeSelection(tagPOINTF{0, 10}, 2, 1, true);
    EXPECT_EQ(CString(L"hint"), Status());
    m_doc->SetModifiedFlag(FALSE);
}

// A shape renamed from the object list shows its new name in the property
// pane at once, not after the next selection.
TEST_F(MainFrameSelectionTest, ARenameReachesThePropertyPane)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    CBaseShape* a = AddRect(0, 10);
    Click(5, 5);
    ASSERT_TRUE(a->IsSelected());
    m_doc->SetSelectionCaption(L"Logo");
    kvt::PumpMessages();
    CString shown;
    m_frame->m_paneObjProp.GetDialog()->GetDlgItemText(1361, shown);
    EXPECT_EQ(CString(L"Logo"), shown);
    m_doc->SetModifiedFlag(FALSE);
}

// A user without the right to move shapes drags the tracker in vain.
TEST_F(MainFrameSelectionTest, TrackerDragMovesNothingWithoutTheMovingRight)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing(L"111111110"));
    CBaseShape* a = AddRect(0, 10);
    m_doc->SelectShape(a, false);
    m_view->m_bTrackerShown = 1;
    const size_t steps = m_doc->GetCore()->GetUndoCount();
    DragInView(m_view, {5, 5}, {15, -5});
    EXPECT_FLOAT_EQ(0, a->GetRectangle().X);
    EXPECT_FLOAT_EQ(10, a->GetRectangle().Y);
    EXPECT_EQ(steps, m_doc->GetCore()->GetUndoCount());
}

// While a press is held in the view (a drag under way) New, Open and Save
// wait; after the release (or a move that shows the button was let go
// unseen) they work again.
TEST_F(MainFrameSelectionTest, NewOpenAndSaveWaitWhileAPressIsHeld)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    int dialogs = 0;
    kvt::SetFileDialogHandler([&](const kvt::FileDialogRequest&) {
        ++dialogs;
        return kvt::FileDialogAnswer{};
    });
    const auto restore = qScopeGuard([] { kvt::SetFileDialogHandler(nullptr); });
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("Held.qdxx");
    m_doc->SetPathName(CString(file.toStdWString().c_str()), FALSE);
    AddRect(0, 10);
    m_doc->SetModifiedFlag(TRUE);

    const CPoint p = m_view->LP2DP(tagPOINTF{5, 5});
    const LPARAM at = MAKELPARAM(WORD(p.x), WORD(p.y));
    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    EXPECT_NE(0, m_view->m_bBusy);
    Command(ID_FILE_NEW);
    Command(ID_FILE_OPEN);
    Command(ID_FILE_SAVE);
    EXPECT_EQ(1u, m_frame->GetAllDocs().size());
    EXPECT_EQ(0, dialogs) << "no open dialog";
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(m_doc->IsModified());

    m_view->SendMessage(WM_LBUTTONUP, 0, at);
    EXPECT_EQ(0, m_view->m_bBusy);
    Command(ID_FILE_SAVE);
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_FALSE(m_doc->IsModified());
    Command(ID_FILE_OPEN);
    EXPECT_EQ(1, dialogs) << "the open dialog once the press is over";

    m_view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    m_view->SendMessage(WM_MOUSEMOVE, 0, at);  // the release went elsewhere
    EXPECT_EQ(0, m_view->m_bBusy);
    Command(ID_FILE_NEW);
    EXPECT_EQ(2u, m_frame->GetAllDocs().size());
}

// While a mark waits for its operator's key input the drawing's view is
// busy: New waits; afterwards the view is free again.
TEST_F(MainFrameSelectionTest, KeyInputOfAMarkKeepsTheViewBusy)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    int busyInside = -1;
    size_t docsInside = 0;
    kvt::SetModalDialogHook([&](CDialog* dlg) {
        if (!dynamic_cast<CKeyInputMark*>(dlg))
            return;
        busyInside = m_view->m_bBusy;
        Command(ID_FILE_NEW);
        docsInside = m_frame->GetAllDocs().size();
        dlg->EndDialog(IDCANCEL);
    });
    CString typed;
    EXPECT_FALSE(m_doc->RunKeyInputMark(0, 10, 0, 0, 0, 0, 0, L"", 0, typed));
    EXPECT_NE(0, busyInside);
    EXPECT_EQ(1u, docsInside);
    EXPECT_EQ(0, m_view->m_bBusy);
}

// Space pressed as a user presses it: the shortcut manager sees the press
// (the end-draw function), the view the release. Each press is one step:
// an align runs again at every press, a drawing tool and the pick tool take
// turns.
TEST_F(MainFrameSelectionTest, EachSpacePressIsOneStepOfTheRepeat)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    ASSERT_NE(nullptr, m_frame->GetShortCutMgr());
    auto pressSpace = [this] {
        if (!m_frame->GetShortCutMgr()->ProcessKey(VK_SPACE, false, false, false, false))
            m_view->SendMessage(WM_KEYDOWN, VK_SPACE, 0);
        m_view->SendMessage(WM_KEYUP, VK_SPACE, 0);
        kvt::PumpMessages();
    };
    CBaseShape* a = AddRect(0, 10);
    CBaseShape* b = AddRect(30, 30);
    m_doc->SelectShape(a, false);
    m_doc->SelectShape(b, false);
    m_view->m_bTrackerShown = 1;
    Command(ID_ALIGN_TOP);
    for (int press = 0; press < 2; ++press) {
        b->Move(0, 20);
        pressSpace();
        EXPECT_EQ(a->GetRectangle().Y, b->GetRectangle().Y) << "press " << press;
    }

    Command(ID_DRAW_RECT);
    const int kinds[] = {CAD_TOOL_PICK, CAD_TOOL_RECTANGLE, CAD_TOOL_PICK, CAD_TOOL_RECTANGLE};
    for (int want : kinds) {
        pressSpace();
        EXPECT_EQ(want, m_view->GetToolKind());
    }
    m_doc->SetModifiedFlag(FALSE);
}

// Move to position answers from its assist button and from its key "C"
// alike: the reference point Origin names lands on the target.
TEST_F(MainFrameSelectionTest, MoveToPositionFromButtonAndKeyAgree)
{
    ASSERT_NO_FATAL_FAILURE(ShowDrawing());
    tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    dp.nOrigin = 1;  // bottom left
    dp.fMoveRotateX = 10;
    dp.fMoveRotateY = 20;
    CBaseShape* a = AddRect(-30, 40);
    m_doc->SelectShape(a, false);
    m_view->m_bTrackerShown = 1;
    ASSERT_TRUE(Enabled(ID_MOVESHAPE_CENTER));
    Command(ID_MOVESHAPE_CENTER);
    Gdiplus::RectF r = a->GetRectangle();
    EXPECT_FLOAT_EQ(10, r.X);
    EXPECT_FLOAT_EQ(20, r.Y - r.Height);

    m_doc->MoveSelection(-40, 5, false);
    EXPECT_TRUE(m_frame->GetShortCutMgr()->ProcessKey('C', false, false, false, false));
    kvt::PumpMessages();
    r = a->GetRectangle();
    EXPECT_FLOAT_EQ(10, r.X);
    EXPECT_FLOAT_EQ(20, r.Y - r.Height);
    m_doc->SetModifiedFlag(FALSE);
}
