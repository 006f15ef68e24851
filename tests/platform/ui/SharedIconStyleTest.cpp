// The application's style shares its standard pictures: each is the one the
// style itself makes, for its writing direction, and is made only once.
#include "SharedIconStyle.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStyleOption>

#include "WinApp.h"

namespace {

// Draws the icon at a given size, so that two separately made icons can be compared by their
// pixels.
QImage PictureAt(const QIcon& icon, int side)
{
    return icon.pixmap(QSize(side, side)).toImage();
}

}  // namespace

TEST(SharedIconStyleTest, PicturesAreTheStylesOwnAndMadeOnce)
{
    kvt::EnsureApplication();
    // The application already starts with the sharing style, before a test asks for one.
    ASSERT_NE(nullptr, dynamic_cast<kvt::CSharedIconStyle*>(QApplication::style()));
    const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton, QStyle::SP_ToolBarHorizontalExtensionButton,
        QStyle::SP_ArrowBack,           QStyle::SP_MessageBoxWarning,    QStyle::SP_DialogOkButton};
    for (const char* name : {"Fusion", "Windows"}) {
        ASSERT_TRUE(kvt::UseSharedIconStyle(QString::fromLatin1(name)));
        // Fetched again in each turn, because the call above replaces the application's style.
        auto* style = dynamic_cast<kvt::CSharedIconStyle*>(QApplication::style());
        ASSERT_NE(nullptr, style);
        // The style underneath, asked directly, gives the picture to compare with.
        const QStyle* base = style->baseStyle();
        for (const QStyle::StandardPixmap picture : pictures)
            for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
                QStyleOption option;
                // The back arrow points the other way in right-to-left writing, so one icon shared
                // by both directions would fail here.
                option.direction = direction;
                const QIcon shared = style->standardIcon(picture, &option);
                const QIcon own = base->standardIcon(picture, &option);
                for (const int side : {16, 32})
                    EXPECT_EQ(PictureAt(own, side), PictureAt(shared, side))
                        << name << " picture " << picture << " direction " << direction << " at " << side;
                // Equal keys mean the same icon data; an icon made anew would have another key
                // even with equal pixels.
                EXPECT_EQ(shared.cacheKey(), style->standardIcon(picture, &option).cacheKey()) << name << picture;
            }
    }
    // A style that does not exist leaves the one in use.
    QStyle* before = QApplication::style();
    // The pointers are compared, so a refused name must not even rebuild the current style.
    EXPECT_FALSE(kvt::UseSharedIconStyle(QStringLiteral("no such style")));
    EXPECT_EQ(before, QApplication::style());
}
