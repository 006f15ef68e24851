// Every toolbar and menu command of the frame has a picture that draws, and
// no two toolbar commands look the same; pictures drawn ahead on the worker
// are the very pixels Qt's own SVG engine draws.
#include "ToolBarIcons.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QThreadPool>
#include <map>
#include <set>

#include "CommandIcons.h"
#include "CommandIds.h"
#include "FileIconEngine.h"
#include "FrameMenus.h"
#include "Lang.h"
#include "MDIFrameWndEx.h"
#include "MFCToolBar.h"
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
    std::set<UINT> ids{ID_SORT_RIGHT_LEFT, ID_SORT_LEFT_RIGHT, ID_SORT_BOTTOM_TOP, ID_SORT_TOP_BOTTOM};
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

// A toolbar's pictures drawn ahead look in every mode and state as Qt's
// SVG engine draws them from the file, also at a size not drawn ahead.
TEST_F(ToolBarIconsTest, PicturesDrawnAheadAreQtsOwnPixels)
{
    QStringList paths;
    for (UINT id : ToolBarCommands())
        paths << QString::fromLatin1(CommandIconPath(id));
    CFileIconEngine::Prerender(paths, QSize(24, 24));
    QThreadPool::globalInstance()->waitForDone();
    for (UINT id : ToolBarCommands()) {
        const QIcon ours = kvt::CommandIcon(id);
        const QIcon qts(QString::fromLatin1(CommandIconPath(id)));
        for (const QSize size : {QSize(24, 24), QSize(16, 16)})
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
                    EXPECT_EQ(qts.actualSize(size, mode, state), ours.actualSize(size, mode, state)) << id;
                    EXPECT_EQ(qts.pixmap(size, mode, state).toImage(), ours.pixmap(size, mode, state).toImage())
                        << id << " " << CommandIconPath(id) << " mode " << mode << " state " << state << " at "
                        << size.width();
                }
    }
}

// The pictures of the other modes follow the look: with each palette they
// are what Qt draws with it, drawn ahead (24) or not (16).
TEST_F(ToolBarIconsTest, PicturesOfTheOtherModesFollowTheLook)
{
    const UINT id = ID_DRAW_RECT;
    const QString path = QString::fromLatin1(CommandIconPath(id));
    CFileIconEngine::Prerender({path}, QSize(24, 24));
    QThreadPool::globalInstance()->waitForDone();
    const QIcon ours = kvt::CommandIcon(id);
    const QPalette before = QGuiApplication::palette();
    for (const QColor look : {QColor(Qt::red), QColor(Qt::darkBlue)}) {
        QApplication::setPalette(QPalette(look));
        const QIcon qts(path);
        for (const QSize size : {QSize(24, 24), QSize(16, 16)})
            for (const QIcon::Mode mode : {QIcon::Disabled, QIcon::Selected})
                EXPECT_EQ(qts.pixmap(size, mode).toImage(), ours.pixmap(size, mode).toImage())
                    << "mode " << mode << " at " << size.width() << " in " << look.name().toStdString();
    }
    QApplication::setPalette(before);
}

// The bar's buttons get their pictures and, where they have none, the
// caption that the text-label option shows; a separator shifts nothing.
TEST_F(ToolBarIconsTest, ButtonsTakeTheirPictureAndCaption)
{
    constexpr UINT kBar = 31190;
    kvt::RegisterToolBarResource(kBar, {ID_FILE_NEW, ID_SEPARATOR, ID_TOOL_PICK, ID_SORT_RIGHT_LEFT, ID_FILE_OPEN});
    CMDIFrameWndEx frame;
    ASSERT_TRUE(frame.LoadFrame(0));
    {
        CMFCToolBar bar;
        ASSERT_TRUE(bar.Create(&frame, AFX_DEFAULT_TOOLBAR_STYLE, 31191));
        ASSERT_TRUE(bar.LoadToolBar(kBar));
        bar.SetButtonText(4, L"Mine");
        SetToolBarIcons(bar);
        const struct {
            int index;
            CString text;
        } cases[] = {
            {0, CLang::Instance()->GetString(ToolBarTipKey(ID_FILE_NEW))},
            {2, CLang::Instance()->GetString(ToolBarTipKey(ID_TOOL_PICK))},
            {3, L""},  // a button without a text key keeps its empty caption
            {4, L"Mine"},
        };
        for (const auto& c : cases) {
            EXPECT_EQ(c.text, bar.GetButtonText(c.index)) << c.index;
            const UINT id = bar.GetItemID(c.index);
            EXPECT_FALSE(kvt::CommandIcon(id).isNull()) << id;
        }
        bar.DestroyWindow();
    }
    frame.DestroyWindow();
}

}  // namespace
