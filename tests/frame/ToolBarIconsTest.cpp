// Every toolbar and menu command of the frame has a picture that draws, and
// no two toolbar commands look the same.
#include "ToolBarIcons.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <map>
#include <set>

#include "CommandIcons.h"
#include "FrameMenus.h"
#include "ToolBarTips.h"
#include "WinApp.h"

namespace {

void CollectCommands(const std::vector<kvt::MenuItemDef>& items, std::set<UINT>& ids)
{
    for (const kvt::MenuItemDef& d : items) {
        if (d.nFlags & MF_POPUP)
            CollectCommands(d.sub, ids);
        else if (!(d.nFlags & MF_SEPARATOR))
            ids.insert(d.nID);
    }
}

// The commands of the toolbars: those with a button tip, and the sort bar.
std::set<UINT> ToolBarCommands()
{
    std::set<UINT> ids{32949, 32950, 32951, 32952};
    for (UINT id = 30000; id < 60000; ++id)
        if (ToolBarTipKey(id))
            ids.insert(id);
    return ids;
}

QImage Draw(UINT id)
{
    return kvt::CommandIcon(id).pixmap(24, 24).toImage().convertToFormat(QImage::Format_ARGB32);
}

bool HasInk(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 64)
                return true;
    return false;
}

class ToolBarIconsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kvt::EnsureApplication();
        RegisterCommandIcons();
    }
};

TEST_F(ToolBarIconsTest, EveryToolbarAndMenuCommandHasAPictureThatDraws)
{
    std::set<UINT> ids = ToolBarCommands();
    CollectCommands(kvt::frame::DocumentMenu(111), ids);
    CollectCommands(kvt::frame::NoDocumentMenu(), ids);
    CollectCommands(kvt::frame::ToolBarPopupMenu(), ids);
    ASSERT_GT(ids.size(), 120u);
    for (UINT id : ids) {
        ASSERT_NE(nullptr, CommandIconPath(id)) << id;
        EXPECT_TRUE(HasInk(Draw(id))) << id << " " << CommandIconPath(id);
    }
}

TEST_F(ToolBarIconsTest, NoTwoToolbarCommandsLookTheSame)
{
    std::map<QByteArray, UINT> seen;
    for (UINT id : ToolBarCommands()) {
        const QImage image = Draw(id);
        const QByteArray bits(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        const auto [it, fresh] = seen.emplace(bits, id);
        EXPECT_TRUE(fresh) << id << " looks like " << it->second;
    }
}

}  // namespace
