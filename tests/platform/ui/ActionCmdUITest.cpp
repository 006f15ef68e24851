#include <gtest/gtest.h>

#include <QAction>
#include <QIcon>
#include <QPixmap>

#include "ActionCmdUI.h"
#include "Menu.h"
#include "WinApp.h"

// A checkable menu item shows its check mark only while checked; unchecked
// it keeps its icon like every other command.
TEST(ActionCmdUITest, AMenuItemShowsItsIconUnlessChecked)
{
    kvt::EnsureApplication();
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    QAction action(QIcon(pixmap), QStringLiteral("Line"));
    CMenu menu;
    for (int check : {1, 0, 1, 0}) {
        kvt::CActionCmdUI ui(&action);
        ui.m_pMenu = &menu;
        ui.SetCheck(check);
        EXPECT_EQ(check != 0, action.isChecked());
        EXPECT_EQ(check == 0, action.isIconVisibleInMenu()) << check;
    }
}
