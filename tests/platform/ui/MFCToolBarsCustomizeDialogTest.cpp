/*
 * Drives the customize dialog and the bars' own customize menu against a frame with two toolbars.
 * SetUp builds the frame and its bars anew for each test; the tests then work the dialog's
 * widgets, found by object name, and read the outcome back from the bars. Changes travel both
 * ways: a check in the dialog shows or hides a bar, and a bar hidden through the frame updates the
 * check. The button resources are registered once, before the first bar loads them, and the dialog
 * is destroyed before the frame it was given.
 */
#include "MFCToolBarsCustomizeDialog.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QToolBar>

#include "MDIFrameWndEx.h"
#include "MFCToolBar.h"
#include "Menu.h"
#include "WinApp.h"

namespace {

constexpr UINT IDR_BAR_A = 3101;
constexpr UINT IDR_BAR_B = 3102;
constexpr UINT ID_CUSTOMIZE = 126;

// The frame receives the commands of the bars' buttons: the customize command is counted, and the
// range 40301 to 40304 has an empty handler, so these commands have a target.
class CCustomFrame : public CMDIFrameWndEx {
public:
    int customize = 0;
    void OnCustomize() { ++customize; }
    void OnCmd(UINT) {}
    LRESULT OnCreateBar(WPARAM w, LPARAM l) { return OnToolbarCreateNew(w, l); }
    BOOL OnShowCustomizePane(CMenu* pMenuPane, UINT uiToolbarID) override
    {
        // The id picks the bar whose default buttons fill the menu; with an id of neither bar the
        // menu stays as it is.
        for (CMFCToolBar* bar : {&a, &b})
            if (UINT(bar->GetDlgCtrlID()) == uiToolbarID)
                bar->AddDefaultButtonsToPane(pMenuPane);
        return TRUE;
    }
    CMFCToolBar a, b;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CCustomFrame, CMDIFrameWndEx)
ON_COMMAND(ID_CUSTOMIZE, OnCustomize)
ON_COMMAND_RANGE(40301, 40304, OnCmd)
ON_MESSAGE(AFX_WM_CREATETOOLBAR, OnCreateBar)
END_MESSAGE_MAP()

class CustomizeDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kvt::EnsureApplication();
        // The separator takes an index of its own: 40301 is at 0, the separator at 1 and 40302 at
        // 2.
        kvt::RegisterToolBarResource(IDR_BAR_A, {40301, ID_SEPARATOR, 40302, 40303});
        kvt::RegisterToolBarResource(IDR_BAR_B, {40304});
    }
    void SetUp() override
    {
        // The frame comes first, as the bars are created in it, and a bar must be created before
        // its buttons are loaded.
        ASSERT_TRUE(m_frame.LoadFrame(0));
        ASSERT_TRUE(m_frame.a.Create(&m_frame, AFX_DEFAULT_TOOLBAR_STYLE, 31101));
        ASSERT_TRUE(m_frame.b.Create(&m_frame, AFX_DEFAULT_TOOLBAR_STYLE, 31102));
        ASSERT_TRUE(m_frame.a.LoadToolBar(IDR_BAR_A));
        ASSERT_TRUE(m_frame.b.LoadToolBar(IDR_BAR_B));
        m_frame.a.SetWindowText(L"Alpha");
        m_frame.b.SetWindowText(L"Beta");
        // Appends a fifth item to the first bar, behind its loaded buttons; the second bar gets
        // none.
        m_frame.a.EnableCustomizeButton(TRUE, ID_CUSTOMIZE, L"Customize...");
        m_frame.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The dialog holds on to the frame, so it goes first. In a test that never opened one the
        // pointer is empty and the reset does nothing.
        m_dlg.reset();
        m_frame.DestroyWindow();
    }
    void Open(bool userToolbars)
    {
        m_dlg = std::make_unique<CMFCToolBarsCustomizeDialog>(&m_frame, TRUE,
                                                              AFX_CUSTOMIZE_TEXT_LABELS | AFX_CUSTOMIZE_NOHELP);
        // Set before Create, so that the dialog is built with this permission already known. A
        // failed assertion here leaves only this helper, not the calling test.
        m_dlg->EnableUserDefinedToolbars(userToolbars);
        ASSERT_TRUE(m_dlg->Create());
    }
    template <class T>
    T* Find(const char* name) const
    {
        // Null means that there is no dialog window, or no child with both this name and this
        // type.
        return m_dlg->GetDialog() ? m_dlg->GetDialog()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    std::vector<UINT> Ids(const CMFCToolBar& bar) const
    {
        std::vector<UINT> ids;
        for (int i = 0; i < bar.GetCount(); ++i)
            ids.push_back(bar.GetItemID(i));
        return ids;
    }

    CCustomFrame m_frame;
    std::unique_ptr<CMFCToolBarsCustomizeDialog> m_dlg;
};

}  // namespace

TEST_F(CustomizeDialogTest, ListsTheBarsWhoseChecksShowAndHideThem)
{
    Open(false);
    EXPECT_TRUE(m_dlg->IsVisible());
    // The dialog does not block, so the test can go on changing the frame while it is open.
    EXPECT_FALSE(m_dlg->GetDialog()->isModal());
    EXPECT_EQ(nullptr, Find<QPushButton>("new"));  // user toolbars not allowed
    auto* list = Find<QListWidget>("toolbars");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(2, list->count());
    EXPECT_EQ(QStringLiteral("Alpha"), list->item(0)->text());
    EXPECT_EQ(QStringLiteral("Beta"), list->item(1)->text());
    EXPECT_EQ(Qt::Checked, list->item(0)->checkState());

    // The item's change signal is delivered within this call, so the bar can be checked at once
    // without running the event loop.
    list->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(m_frame.a.IsVisible());
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(m_frame.a.IsVisible());
    // A bar hidden elsewhere loses its check.
    m_frame.ShowPane(&m_frame.b, FALSE, FALSE, FALSE);
    EXPECT_EQ(Qt::Unchecked, list->item(1)->checkState());
}

TEST_F(CustomizeDialogTest, CustomizeButtonPaneAndResetKeepTheDefaultButtons)
{
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // An image and a text set by hand, so that the later checks can tell whether a button that
    // returns keeps its own look.
    m_frame.a.SetButtonIcon(40301, QIcon(red));
    m_frame.a.SetButtonText(0, L"First");
    const std::vector<UINT> defaults = {40301, ID_SEPARATOR, 40302, 40303, ID_CUSTOMIZE};
    EXPECT_EQ(defaults, Ids(m_frame.a));

    // The button sends the customise command; its drop-down lists the defaults.
    QAction* customize = m_frame.a.GetCustomizeButtonAction();
    ASSERT_NE(nullptr, customize);
    customize->trigger();
    EXPECT_EQ(1, m_frame.customize);
    m_frame.a.RemoveButton(0);
    QMenu* pane = customize->menu();
    ASSERT_NE(nullptr, pane);
    // The menu is never popped up here, so the signal that fills it is sent by hand.
    emit pane->aboutToShow();
    const QList<QAction*> items = pane->actions();
    // Three of the five entries: the separator and the customize button are not offered. 40301 was
    // just removed, so it is unchecked, while 40302 is still on the bar and checked.
    ASSERT_EQ(3, items.size());
    EXPECT_EQ(QStringLiteral("First"), items[0]->text());
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_TRUE(items[1]->isChecked());
    items[0]->trigger();  // back in its place, with its image
    EXPECT_EQ(defaults, Ids(m_frame.a));
    EXPECT_FALSE(m_frame.a.GetButtonAction(0)->icon().isNull());
    // This action comes from the list taken before the first trigger, so changing the bar must not
    // rebuild the menu in between.
    items[2]->trigger();  // off the bar
    EXPECT_EQ(-1, m_frame.a.CommandToIndex(40303));

    Open(false);
    // Reset works on the selected bar. Two buttons are off by the time it is clicked, 40303
    // through the menu and 40301 by the removal below, and both must return in their order.
    m_dlg->SelectToolBar(&m_frame.a);
    m_frame.a.RemoveButton(0);
    Find<QPushButton>("reset")->click();
    EXPECT_EQ(defaults, Ids(m_frame.a));
    EXPECT_FALSE(m_frame.a.GetButtonAction(0)->icon().isNull());
    EXPECT_EQ(QStringLiteral("First"), m_frame.a.GetButtonAction(0)->text());
}

TEST_F(CustomizeDialogTest, TextLabelsOfTheSelectedBarAndNewUserToolbars)
{
    // The range 59432 to 59433 has room for exactly two user toolbars.
    ASSERT_TRUE(m_frame.InitUserToolbars(nullptr, 59432, 59433));
    Open(true);
    m_dlg->SelectToolBar(&m_frame.b);
    auto* labels = Find<QCheckBox>("textLabels");
    ASSERT_NE(nullptr, labels);
    labels->setChecked(true);
    EXPECT_TRUE(m_frame.b.AreTextLabels());
    EXPECT_EQ(Qt::ToolButtonTextUnderIcon, m_frame.b.GetToolBar()->toolButtonStyle());
    EXPECT_FALSE(m_frame.a.AreTextLabels());
    // The check box follows the selection: the first bar shows no labels, so it clears.
    m_dlg->SelectToolBar(&m_frame.a);
    EXPECT_FALSE(labels->isChecked());

    // The name has to be in the field before the click that creates the bar. The new bar takes the
    // first id of the range and becomes the selected one.
    Find<QLineEdit>("name")->setText(QStringLiteral("Mine"));
    Find<QPushButton>("new")->click();
    CMFCToolBar* mine = m_frame.GetUserToolBarByIndex(0);
    ASSERT_NE(nullptr, mine);
    EXPECT_TRUE(mine->IsUserDefined());
    EXPECT_EQ(CString(L"Mine"), mine->GetWindowTextString());
    EXPECT_EQ(59432, mine->GetDlgCtrlID());
    EXPECT_EQ(mine, m_dlg->GetSelectedToolBar());
    EXPECT_EQ(3, Find<QListWidget>("toolbars")->count());
    // An empty name takes the next default one; the id range then is full.
    CMFCToolBar* second = m_dlg->CreateNewToolBar(L"  ");
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(CString(L"Custom 2"), second->GetWindowTextString());
    EXPECT_EQ(nullptr, m_dlg->CreateNewToolBar(L"Third"));
    EXPECT_TRUE(m_dlg->ResetToolBar(mine));  // a user bar resets to empty
    EXPECT_EQ(0, mine->GetCount());
}

TEST_F(CustomizeDialogTest, AltDragMovesAButtonToAnotherBarOrTakesItOff)
{
    // A static flag: one setting turns on Alt dragging for both bars.
    CMFCToolBar::m_bAltCustomization = TRUE;
    m_frame.a.SetButtonText(2, L"Second");
    // Lets the layout settle, as the drag below works with the buttons' positions on the screen.
    QApplication::processEvents();
    // Press and release both go to the button where the drag began, as a held mouse button keeps
    // sending to its first widget. The bar under the release has to be found from the global
    // position.
    auto drag = [](QWidget* button, QPoint to, Qt::KeyboardModifiers modifiers) {
        const QPoint from = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, from, button->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          modifiers);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, button->mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton,
                            modifiers);
        QApplication::sendEvent(button, &release);
    };
    // Looks the widget up at each call, since a move changes the indexes. The id must be on the
    // bar.
    auto widgetOf = [](CMFCToolBar& bar, UINT id) {
        return bar.GetToolBar()->widgetForAction(bar.GetButtonAction(bar.CommandToIndex(id)));
    };
    QWidget* target = widgetOf(m_frame.b, 40304);
    ASSERT_NE(nullptr, target);
    const QPoint onTarget = target->mapToGlobal(target->rect().center());
    if (QApplication::widgetAt(onTarget) != target)
        GTEST_SKIP() << "this platform finds no widget at a point";

    drag(widgetOf(m_frame.a, 40301), onTarget, Qt::NoModifier);  // without Alt: a click
    EXPECT_EQ(0, m_frame.a.CommandToIndex(40301));
    drag(widgetOf(m_frame.a, 40301), onTarget, Qt::AltModifier);
    EXPECT_EQ(-1, m_frame.a.CommandToIndex(40301));
    // Dropped on 40304, the button takes its place at index 0 and pushes it to 1.
    EXPECT_EQ(0, m_frame.b.CommandToIndex(40301));
    EXPECT_EQ(1, m_frame.b.CommandToIndex(40304));

    drag(widgetOf(m_frame.a, 40302), QPoint(-5000, -5000), Qt::AltModifier);  // let go off every bar
    EXPECT_EQ(-1, m_frame.a.CommandToIndex(40302));
    QMenu* pane = m_frame.a.GetCustomizeButtonAction()->menu();
    emit pane->aboutToShow();
    // The menu still lists the defaults in their first order, so index 1 is 40302 even with both
    // it and 40301 off the bar, and it keeps the text set above.
    EXPECT_EQ(QStringLiteral("Second"), pane->actions().value(1)->text());
    CMFCToolBar::m_bAltCustomization = FALSE;
}
