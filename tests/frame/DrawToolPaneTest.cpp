// The drawing-tool pane in a short window: every command of its bar can be
// reached, on a button shown whole or on the bar's extension menu, and a
// click there runs it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <map>

#include "ActionCmdUI.h"
#include "CommandIds.h"
#include "DlgToolBar.h"
#include "DrawingFrameTest.h"
#include "FileDialog.h"

namespace {

class DrawToolPaneTest : public DrawingFrameTest {
protected:
    void SetUp() override
    {
        DrawingFrameTest::SetUp();
        m_prevDialog = kvt::SetFileDialogHandler([this](const kvt::FileDialogRequest&) {
            ++m_fileDialogs;
            kvt::FileDialogAnswer a;
            a.result = IDCANCEL;
            return a;
        });
    }
    void TearDown() override
    {
        kvt::SetFileDialogHandler(m_prevDialog);
        DrawingFrameTest::TearDown();
    }
    // A click on the extension button, and in the menu it opens a click on
    // the command's item.
    static void ClickOnExtensionMenu(QToolButton* extension, QAction* item)
    {
        // The menu may run its own loop once it shows: the click is made from a timer.
        bool clicked = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            // A popup some other window left open is not the bar's.
            if (!menu->actions().contains(item)) {
                menu->close();
                return;
            }
            poll.stop();
            // Moved there first, as the mouse goes: a menu takes no click
            // where the pointer has not moved since it opened.
            QTest::mouseMove(menu, menu->actionGeometry(item).center());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            clicked = true;
            menu->close();
        });
        // A popup left open elsewhere would take the press instead.
        while (QWidget* open = QApplication::activePopupWidget())
            open->close();
        poll.start(20);
        // The menu may also open without a loop of its own: waited for here.
        // A button the menu's last close left down takes one click more
        // (seen after other windows of the process used the style's popups).
        for (int press = 0; press < 2 && !clicked; ++press) {
            QTest::mouseClick(extension, Qt::LeftButton);
            kvt::WaitWhilePumping([&] { return clicked; }, press == 0 ? 2000 : 10000);
        }
        kvt::PumpMessages();
        EXPECT_TRUE(clicked) << "the extension menu has no item of command " << kvt::GetActionCommand(item);
    }

    int m_fileDialogs = 0;
    kvt::FileDialogHandler m_prevDialog;
};

TEST_F(DrawToolPaneTest, EveryCommandOfTheBarIsReachedAndRunsInAShortWindow)
{
    CreateFrame();
    COrvCADView* view = nullptr;
    ASSERT_NE(NewDrawing(view), nullptr);
    // A laptop's screen, the window maximised on it.
    QMainWindow* mw = m_frame->GetMainWindow();
    mw->showNormal();
    mw->resize(1366, 600);
    kvt::PumpMessages();
    auto* dlg = dynamic_cast<CDlgToolBar*>(m_frame->m_paneObjToolBar.GetDialog());
    ASSERT_NE(dlg, nullptr);
    QToolBar* bar = dlg->m_wndToolBar.GetToolBar();
    ASSERT_TRUE(bar && bar->isVisible());
    // Where the pane can be seen: its place in the window.
    const QWidget* pane = m_frame->m_paneObjToolBar.GetDockWidget();
    const QRect seen = QRect(pane->mapTo(mw, QPoint()), pane->size()).intersected(mw->rect());

    // What each command does that can be seen: the view's tool, else the
    // file dialog (picture, vector file) or the spiral's request for a shape.
    const std::map<UINT, int> tools = {
        {ID_TOOL_PICK, 1},     {ID_TOOL_EDITNODE, 2}, {ID_DRAW_POINT, 12},   {ID_DRAW_LINE, 4},
        {ID_DRAW_CURVE, 8},    {ID_DRAW_RECT, 7},     {ID_DRAW_CIRCLE, 5},   {ID_DRAW_ELLIPSE, 6},
        {ID_DRAW_POLYGON, 11}, {ID_DRAW_TEXT, 9},     {ID_DRAW_BARCODE, 10}, {ID_DRAW_TIMER, 13},
        {ID_DRAW_INPUT, 14},   {ID_DRAW_OUTPUT, 15},  {ID_DRAW_EXTAXIS, 19},
    };
    int onMenu = 0, commands = 0;
    for (QAction* a : bar->actions()) {
        const UINT id = kvt::GetActionCommand(a);
        if (!id)
            continue;
        ++commands;
        // Away from the command's tool first, so that its own shows.
        view->SetViewMode(id == ID_TOOL_PICK ? 4 : 1);
        const int dialogs = m_fileDialogs;
        const size_t boxes = m_boxes.size();
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
        if (button && button->isVisible()) {
            const QRect place(button->mapTo(mw, QPoint()), button->size());
            EXPECT_TRUE(seen.contains(place)) << "command " << id << " is cut at the window's edge";
            QTest::mouseClick(button, Qt::LeftButton);
            kvt::PumpMessages();
        } else {
            ++onMenu;
            auto* extension = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
            ASSERT_TRUE(extension && extension->isVisible()) << "command " << id << " cannot be reached";
            EXPECT_TRUE(seen.contains(QRect(extension->mapTo(mw, QPoint()), extension->size())));
            ClickOnExtensionMenu(extension, a);
        }
        if (auto tool = tools.find(id); tool != tools.end())
            EXPECT_EQ(view->GetToolKind(), tool->second) << "command " << id;
        else if (id == ID_DRAW_SPIRAL)
            EXPECT_EQ(m_boxes.size(), boxes + 1) << "the spiral asks for a shape";
        else
            EXPECT_EQ(m_fileDialogs, dialogs + 1) << "command " << id << " opens its file dialog";
    }
    EXPECT_EQ(commands, 18);
    EXPECT_GT(onMenu, 0) << "the window is short enough to cut the bar";
}

}  // namespace
