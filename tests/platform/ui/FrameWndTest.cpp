/*
 * Drives a frame window and the tool bar, status bar, menus, panes and splitter attached to it,
 * and checks both the MFC-style results and the Qt widgets behind them. The menu and tool bar
 * resources are registered once for the suite, and each test then loads a fresh frame from them.
 * Commands travel from a Qt action to the frame's message map, where the frame counts them; item
 * states travel the other way, from the update handlers to the actions, on an idle update or just
 * before a menu opens.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

#include "ActionCmdUI.h"
#include "DockablePane.h"
#include "FrameWnd.h"
#include "MFCMenuBar.h"
#include "MFCStatusBar.h"
#include "MFCToolBar.h"
#include "Menu.h"
#include "SplitterWnd.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

constexpr UINT ID_CMD_A = 40201;
constexpr UINT ID_CMD_B = 40202;  // no handler at all
constexpr UINT ID_CMD_C = 40203;
constexpr UINT ID_IND_X = 40210;
constexpr UINT IDR_TEST_FRAME = 3001;
constexpr UINT IDR_TEST_BAR = 3002;

// Records what reaches the frame. Its message map gives the three commands different cases: A has
// a command and an update handler, B has neither, and C has a command handler only.
class CBarsFrame : public CFrameWnd {
public:
    int cmdA = 0, cmdC = 0;
    // Tests flip this between idle updates to see A's button follow the handler.
    BOOL enableA = FALSE;
    void OnCmdA() { ++cmdA; }
    void OnCmdC() { ++cmdC; }
    void OnUpdateA(CCmdUI* p)
    {
        p->Enable(enableA);
        p->SetCheck(1);
    }
    void OnUpdateX(CCmdUI* p) { p->SetText(L"X: 12"); }
    std::vector<MSG> presses;
    BOOL PreTranslateMessage(MSG* p) override
    {
        if (p->message == WM_LBUTTONDOWN)
            presses.push_back(*p);
        // FALSE lets the message go on to its window, so recording a press does not swallow it.
        return FALSE;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CBarsFrame, CFrameWnd)
ON_COMMAND(ID_CMD_A, OnCmdA)
ON_COMMAND(ID_CMD_C, OnCmdC)
ON_UPDATE_COMMAND_UI(ID_CMD_A, OnUpdateA)
ON_UPDATE_COMMAND_UI(ID_IND_X, OnUpdateX)
END_MESSAGE_MAP()

class CCellWnd : public CWnd {
    DECLARE_DYNCREATE(CCellWnd)
protected:
    // The splitter creates cells from the runtime class and the tests hold no owning pointer to
    // them, so each cell frees itself once its window is gone. A cell must therefore not live on
    // the stack.
    void PostNcDestroy() override { delete this; }
};
IMPLEMENT_DYNCREATE(CCellWnd, CWnd)

class FrameWndTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt widgets need an application object, so this comes before any frame is built.
        kvt::EnsureApplication();
        kvt::RegisterMenuResource(IDR_TEST_FRAME, {{MF_POPUP,
                                                    0,
                                                    L"File",
                                                    {{MF_STRING, ID_CMD_A, L"A\tCtrl+A", {}},
                                                     {MF_SEPARATOR, 0, L"", {}},
                                                     {MF_STRING, ID_CMD_B, L"B", {}},
                                                     {MF_STRING, ID_CMD_C, L"C", {}}}}});
        // The separator takes an index of its own: A is 0, the separator 1, B 2 and C 3. The tests
        // below use these positions.
        kvt::RegisterToolBarResource(IDR_TEST_BAR, {ID_CMD_A, ID_SEPARATOR, ID_CMD_B, ID_CMD_C});
    }
    void SetUp() override
    {
        ASSERT_TRUE(frame.LoadFrame(IDR_TEST_FRAME));
        frame.ShowWindow(SW_SHOW);
    }
    // As a fixture member the frame outlives the bars and panes that a test body declares as
    // locals.
    CBarsFrame frame;
};

TEST_F(FrameWndTest, ToolBarButtonsSendCommandsAndTakeTheirStateFromUpdateHandlers)
{
    CMFCToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&frame));
    ASSERT_TRUE(bar.LoadToolBar(IDR_TEST_BAR));
    // An unknown resource id fails and leaves the four loaded items in place, as the count below
    // shows.
    EXPECT_FALSE(bar.LoadToolBar(9999));
    ASSERT_EQ(4, bar.GetCount());
    EXPECT_EQ((UINT)ID_SEPARATOR, bar.GetItemID(1));
    EXPECT_EQ(3, bar.CommandToIndex(ID_CMD_C));
    EXPECT_EQ(-1, bar.CommandToIndex(12345));

    // This pass runs the update handlers. With enableA still FALSE, A ends up disabled and checked
    // at once, since the handler sets the two states separately.
    frame.OnIdleUpdateCmdUI();
    QAction* a = bar.GetButtonAction(0);
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(a->isChecked());
    EXPECT_FALSE(bar.GetButtonAction(2)->isEnabled());  // no handler: disabled
    EXPECT_TRUE(bar.GetButtonAction(3)->isEnabled());   // command only: enabled
    frame.enableA = TRUE;
    frame.OnIdleUpdateCmdUI();
    EXPECT_TRUE(a->isEnabled());

    bar.GetButtonAction(3)->trigger();
    EXPECT_EQ(1, frame.cmdC);
    EXPECT_TRUE(bar.SetButtonText(3, L"Cee"));
    EXPECT_EQ(CString(L"Cee"), bar.GetButtonText(3));
    // A separator has an index but takes no text.
    EXPECT_FALSE(bar.SetButtonText(1, L"separator"));
}

TEST_F(FrameWndTest, StatusBarPanesTakeTextsFromHandlersAndTheMessage)
{
    CMFCStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // The separator entry makes pane 0 the message pane, which SetMessageText fills; pane 1 gets
    // its text from the update handler of its id.
    const UINT ids[] = {ID_SEPARATOR, ID_IND_X};
    ASSERT_TRUE(bar.SetIndicators(ids, 2));
    EXPECT_EQ(1, bar.CommandToIndex(ID_IND_X));
    frame.OnIdleUpdateCmdUI();
    EXPECT_EQ(CString(L"X: 12"), bar.GetPaneText(1));
    frame.SetMessageText(L"Ready");
    EXPECT_EQ(CString(L"Ready"), bar.GetPaneText(0));
    EXPECT_FALSE(bar.SetPaneText(5, L"none"));
    EXPECT_EQ(bar.GetStatusBar(), frame.GetMainWindow()->statusBar());
}

TEST_F(FrameWndTest, MenuResourceBecomesTheMenuBarWithCommandIds)
{
    CMFCMenuBar menuBar;
    ASSERT_TRUE(menuBar.Create(&frame));
    CMenu* pMenu = frame.GetMenu();
    ASSERT_NE(nullptr, pMenu);
    ASSERT_EQ(1, pMenu->GetMenuItemCount());
    EXPECT_EQ(1, (int)frame.GetMainWindow()->menuBar()->actions().size());
    CMenu* pFile = pMenu->GetSubMenu(0);
    ASSERT_NE(nullptr, pFile);
    // An item that opens a submenu reports -1 as its id, while a separator reports 0, so code
    // looking for a command must rule out both.
    EXPECT_EQ((UINT)-1, pMenu->GetMenuItemID(0));
    EXPECT_EQ((UINT)ID_CMD_A, pFile->GetMenuItemID(0));
    EXPECT_EQ(0u, pFile->GetMenuItemID(1));
    CString text;
    // The search by command goes down into submenus: C sits in File, yet the call is made on the
    // top menu.
    pMenu->GetMenuString(ID_CMD_C, text, MF_BYCOMMAND);
    EXPECT_EQ(CString(L"C"), text);
    EXPECT_TRUE(pMenu->ModifyMenu(ID_CMD_C, MF_BYCOMMAND | MF_STRING, ID_CMD_C, L"Cee"));
    pMenu->GetMenuString(ID_CMD_C, text, MF_BYCOMMAND);
    EXPECT_EQ(CString(L"Cee"), text);
    // The return value is the state before the call: unchecked the first time, checked the second.
    // An id that is not in the menu gives -1.
    EXPECT_EQ((UINT)MF_UNCHECKED, pMenu->CheckMenuItem(ID_CMD_C, MF_CHECKED));
    EXPECT_EQ((UINT)MF_CHECKED, pMenu->CheckMenuItem(ID_CMD_C, MF_UNCHECKED));
    EXPECT_EQ((UINT)-1, pMenu->EnableMenuItem(12345, MF_GRAYED));

    // Before the menu opens the handlers run; an item sends its command to the
    // frame.
    QMenu* q = pFile->GetQMenu();
    // The signal is emitted by hand, which runs the update step without showing a menu. The
    // separator counts as an action, so B is at 2 and C at 3.
    emit q->aboutToShow();
    EXPECT_FALSE(q->actions()[0]->isEnabled());
    EXPECT_FALSE(q->actions()[2]->isEnabled());
    q->actions()[3]->trigger();
    EXPECT_EQ(1, frame.cmdC);

    // The inserted item pushes A from position 0 to 1, and removing it brings A back to 0.
    EXPECT_TRUE(pFile->InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_CMD_B, L"First"));
    EXPECT_EQ((UINT)ID_CMD_B, pFile->GetMenuItemID(0));
    EXPECT_TRUE(pFile->RemoveMenu(0, MF_BYPOSITION));
    EXPECT_EQ((UINT)ID_CMD_A, pFile->GetMenuItemID(0));
}

// The bar shows the frame's menu as it stands after each redraw: new
// captions, an item added, another menu, no menu.
TEST_F(FrameWndTest, MenuBarFollowsTheMenuAtEachRedraw)
{
    QMenuBar* bar = frame.GetMainWindow()->menuBar();
    // Reads the captions anew at each call, so every check sees the bar as it is then.
    const auto texts = [bar] {
        QStringList t;
        for (QAction* a : bar->actions())
            t << a->text();
        return t;
    };
    CMenu* pMenu = frame.GetMenu();
    ASSERT_NE(nullptr, pMenu);
    EXPECT_EQ(QStringList{"File"}, texts());
    // For a popup item the id argument carries the submenu handle. Passing the present one again
    // changes the caption and keeps the submenu.
    ASSERT_TRUE(pMenu->ModifyMenu(0, MF_BYPOSITION | MF_POPUP,
                                  reinterpret_cast<UINT_PTR>(pMenu->GetSubMenu(0)->m_hMenu), L"Datei"));
    frame.DrawMenuBar();
    EXPECT_EQ(QStringList{"Datei"}, texts());
    // A redraw with nothing changed must not add the entries a second time.
    frame.DrawMenuBar();
    EXPECT_EQ(QStringList{"Datei"}, texts());
    ASSERT_TRUE(pMenu->AppendMenu(MF_STRING, ID_CMD_C, L"Run"));
    frame.DrawMenuBar();
    EXPECT_EQ((QStringList{"Datei", "Run"}), texts());
    CMenu other;
    ASSERT_TRUE(other.CreateMenu());
    ASSERT_TRUE(other.AppendMenu(MF_STRING, ID_CMD_A, L"Only"));
    // Setting a menu updates the bar by itself, with no DrawMenuBar call.
    frame.SetMenu(&other);
    EXPECT_EQ(QStringList{"Only"}, texts());
    frame.SetMenu(nullptr);
    EXPECT_TRUE(texts().isEmpty());
    // The first menu comes back with its edits intact, so replacing it did not destroy it. The
    // frame also stops using the local menu before that one goes out of scope.
    frame.SetMenu(pMenu);
    EXPECT_EQ((QStringList{"Datei", "Run"}), texts());
}

// An action's command id is its own: none on a plain action or one whose
// data another part set, and the id set last otherwise.
TEST(ActionCommand, IdsStandApartFromOtherData)
{
    kvt::EnsureApplication();
    QAction plain, foreign, ours;
    // The number equals a real command id, so only where it is stored tells it apart from one.
    foreign.setData(40201);
    EXPECT_EQ(0u, kvt::GetActionCommand(&plain));
    EXPECT_EQ(0u, kvt::GetActionCommand(&foreign));
    kvt::SetActionCommand(&ours, 40202);
    EXPECT_EQ(40202u, kvt::GetActionCommand(&ours));
    // The largest 32-bit id must come back unchanged; only 0 stands for no command.
    kvt::SetActionCommand(&ours, 0xFFFFFFFFu);
    EXPECT_EQ(0xFFFFFFFFu, kvt::GetActionCommand(&ours));
}

TEST_F(FrameWndTest, PopupMenuGoesThroughTheSeam)
{
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_CMD_A, L"A");
    popup.AppendMenu(MF_STRING, ID_CMD_C, L"C");
    std::vector<UINT> offered;
    auto old = kvt::SetPopupMenuHandler([&](const kvt::PopupMenuRequest& r) {
        for (auto& [id, text] : r.items)
            offered.push_back(id);
        return (UINT)ID_CMD_C;
    });
    // A disabled item is not offered; TPM_RETURNCMD hands back the choice only.
    EXPECT_EQ((BOOL)ID_CMD_C, popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &frame));
    // A is missing because enableA is FALSE and its update handler disabled it.
    EXPECT_EQ(std::vector<UINT>{ID_CMD_C}, offered);
    // Gives a command posted by mistake the chance to arrive before the count is checked for zero.
    kvt::PumpMessages();
    EXPECT_EQ(0, frame.cmdC);
    // Without TPM_RETURNCMD the result only tells success, and the command reaches the frame
    // through the message loop, hence the wait of up to two seconds.
    EXPECT_TRUE(popup.TrackPopupMenu(TPM_LEFTALIGN, 0, 0, &frame));
    kvt::WaitWhilePumping([&] { return frame.cmdC == 1; }, 2000);
    EXPECT_EQ(1, frame.cmdC);
    // The handler refers to the local vector, so it must be replaced before this test ends.
    kvt::SetPopupMenuHandler(old);
    // With no screen and no handler nothing is chosen.
    EXPECT_EQ(0, popup.TrackPopupMenu(TPM_RETURNCMD, 0, 0, &frame));
}

// The main window's layout item of w, or null.
QLayoutItem* LayoutItemOf(QMainWindow* mw, QWidget* w)
{
    // itemAt returns null past the last index, which ends the loop.
    for (int i = 0; QLayoutItem* item = mw->layout()->itemAt(i); ++i)
        if (item->widget() == w)
            return item;
    return nullptr;
}

// Docked again without a side, a placed bar keeps its layout item: adding it
// again would free the item a layout restored earlier may still hold. A side
// named moves it.
TEST_F(FrameWndTest, APlacedBarDockedAgainKeepsItsPlaceUnlessASideIsNamed)
{
    CMFCToolBar bar;
    ASSERT_TRUE(bar.CreateEx(&frame, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    QMainWindow* mw = frame.GetMainWindow();
    QLayoutItem* item = LayoutItemOf(mw, bar.GetToolBar());
    ASSERT_NE(nullptr, item);
    frame.DockPane(&bar);
    EXPECT_EQ(item, LayoutItemOf(mw, bar.GetToolBar()));
    EXPECT_EQ(Qt::TopToolBarArea, mw->toolBarArea(bar.GetToolBar()));
    frame.DockPane(&bar, AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(Qt::LeftToolBarArea, mw->toolBarArea(bar.GetToolBar()));
    // A move may give the bar another layout item, so only its presence is checked here, not the
    // pointer.
    EXPECT_NE(nullptr, LayoutItemOf(mw, bar.GetToolBar()));
}

TEST_F(FrameWndTest, DockablePaneDocksShowsHidesAndHostsChildren)
{
    // Held on the heap so that the test can destroy the pane while its child object still exists.
    auto pane = std::make_unique<CDockablePane>();
    ASSERT_TRUE(pane->Create(L"Objects", &frame, RECT{0, 0, 200, 300}, TRUE, 46001,
                             WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_FLOAT_MULTI));
    pane->EnableDocking(CBRS_ALIGN_ANY);
    frame.EnableDocking(CBRS_ALIGN_ANY);
    // No side is named here; the pane lands on the left, as CBRS_LEFT in its creation style asks.
    frame.DockPane(pane.get());
    QDockWidget* dock = pane->GetDockWidget();
    ASSERT_NE(nullptr, dock);
    EXPECT_EQ(Qt::LeftDockWidgetArea, frame.GetMainWindow()->dockWidgetArea(dock));
    EXPECT_TRUE(pane->IsVisible());
    pane->ShowPane(FALSE, FALSE, FALSE);
    EXPECT_FALSE(pane->IsVisible());
    pane->SetWindowText(L"Object list");
    EXPECT_EQ(QStringLiteral("Object list"), dock->windowTitle());

    CWnd child;
    ASSERT_TRUE(child.Create(L"c", L"", WS_CHILD | WS_VISIBLE, RECT{0, 0, 10, 10}, pane.get(), 7));
    EXPECT_EQ(pane.get(), child.GetParent());
    EXPECT_EQ(&child, pane->GetDlgItem(7));
    // Destroying the pane takes its child windows and the dock with it.
    pane.reset();
    // The child object is still alive on the stack, but its window went with the pane, so its
    // handle must be null.
    EXPECT_EQ(nullptr, child.m_hWnd);
    EXPECT_TRUE(frame.GetMainWindow()->findChildren<QDockWidget*>().isEmpty());
}

TEST_F(FrameWndTest, LeftPressesPassThePreTranslationOfTheWindowsAbove)
{
    CWinApp app(L"FrameWndTest");
    app.m_pMainWnd = &frame;
    CMFCStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    QWidget* w = bar.GetWidget();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 6), w->mapToGlobal(QPointF(5, 6)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 6), w->mapToGlobal(QPointF(5, 6)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(w, &right);
    // The frame records left presses only, so one entry means that the left press came through
    // once and the right press did not pass as a left one.
    ASSERT_EQ(1u, frame.presses.size());
    EXPECT_EQ(bar.m_hWnd, frame.presses[0].hwnd);
    // The position stays relative to the pressed bar, not to the frame that sees the message.
    EXPECT_EQ(MAKELPARAM(5, 6), frame.presses[0].lParam);
    app.m_pMainWnd = nullptr;
}

TEST_F(FrameWndTest, StaticSplitterKeepsIdealSizesAndTheLastCellStretches)
{
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(&frame, 2, 2));
    // Rows and columns run from 0 to 1 here, so row 2 is refused.
    EXPECT_FALSE(split.CreateView(2, 0, RUNTIME_CLASS(CCellWnd), SIZE{10, 10}, nullptr));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(split.CreateView(r, c, RUNTIME_CLASS(CCellWnd), SIZE{20, 20}, nullptr));
    // A cell that already has a view refuses another.
    EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(CCellWnd), SIZE{20, 20}, nullptr));
    split.SetRowInfo(0, 20, 0);
    // The cells were created 20 wide, so a width of 24 below shows that this later setting wins.
    split.SetColumnInfo(0, 24, 0);
    split.RecalcLayout();
    frame.MoveWindow(0, 0, 640, 480);
    kvt::PumpMessages();
    RECT r00, r11;
    split.GetPane(0, 0)->GetClientRect(&r00);
    split.GetPane(1, 1)->GetClientRect(&r11);
    EXPECT_EQ(20, r00.bottom);
    EXPECT_EQ(24, r00.right);
    // Loose bounds: the last cell takes what is left of 640 by 480 after the first cell, borders
    // and frame parts.
    EXPECT_GT(r11.right, 300);
    EXPECT_GT(r11.bottom, 200);
    // Pane ids advance by 16 per row and 1 per column, so row 1, column 1 gives 16 + 1 = 17.
    EXPECT_EQ((UINT)AFX_IDW_PANE_FIRST + 17, (UINT)split.GetPane(1, 1)->GetDlgCtrlID());
}

}  // namespace
