// Text outlines placed from kept glyphs match what QPainterPath::addText
// draws: kerned pairs, fallback faces for scripts the face lacks; blanks
// draw nothing.
#include <gtest/gtest.h>

#include <QFont>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextOutline.h"

TEST(TextOutlineTest, MatchesAddTextGlyphForGlyph)
{
    EnsureGuiApp();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    QFont other = font;
    other.setPixelSize(40);
    other.setBold(true);
    CTextOutline outline;
    // Three rounds: the second places glyphs and layouts kept by the first
    // elsewhere; the third, the same lines in another font, keeps none of them.
    for (int round = 0; round < 3; ++round) {
        const QFont& f = round == 2 ? other : font;
        for (const QString& line : {QStringLiteral("SN 1234"), QStringLiteral("AVATAR To Wa"), QStringLiteral("ÅÉ ß"),
                                    QStringLiteral("批号 LOT")}) {
            SCOPED_TRACE(line.toStdString() + " round " + std::to_string(round));
            const QPointF at(12.5 + 7 * round, 230.25 - 50 * round);
            QPainterPath want, got;
            want.addText(at, f, line);
            outline.AddLine(got, at, f, line);
            ASSERT_EQ(got.elementCount(), want.elementCount());
            for (int i = 0; i < want.elementCount(); ++i) {
                ASSERT_EQ(got.elementAt(i).type, want.elementAt(i).type) << i;
                ASSERT_NEAR(got.elementAt(i).x, want.elementAt(i).x, 1e-6) << i;
                ASSERT_NEAR(got.elementAt(i).y, want.elementAt(i).y, 1e-6) << i;
            }
        }
    }
    // Blanks draw nothing (addText leaves a lone point there, which a mark would burn).
    QPainterPath blank;
    outline.AddLine(blank, QPointF(1, 1), font, QStringLiteral("  "));
    EXPECT_TRUE(blank.isEmpty());
}

// Lines placed into an element list are the elements a path joining the
// same lines holds, to the bit (readers that map elements themselves).
TEST(TextOutlineTest, ElementListsHoldWhatAJoinedPathHolds)
{
    EnsureGuiApp();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    CTextOutline outline;
    QPainterPath joined;
    std::vector<QPainterPath::Element> list;
    double y = 0;
    for (const QString& line : {QStringLiteral("LOT"), QString(), QStringLiteral("  "), QStringLiteral("A1 批")}) {
        outline.AddLine(joined, QPointF(3, y), font, line);
        outline.AddLine(list, QPointF(3, y), font, line);
        y += 120;
    }
    ASSERT_EQ(int(list.size()), joined.elementCount());
    for (int i = 0; i < joined.elementCount(); ++i) {
        EXPECT_EQ(list[size_t(i)].type, joined.elementAt(i).type) << i;
        EXPECT_EQ(list[size_t(i)].x, joined.elementAt(i).x) << i;
        EXPECT_EQ(list[size_t(i)].y, joined.elementAt(i).y) << i;
    }
}
