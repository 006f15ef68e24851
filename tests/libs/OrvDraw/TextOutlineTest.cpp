// Text outlines placed from kept glyphs match what QPainterPath::addText
// draws: kerned pairs, fallback faces for scripts the face lacks; blanks
// draw nothing.
#include <gtest/gtest.h>

#include <QFont>

#include "TestSupport.h"
#include "TextOutline.h"

TEST(TextOutlineTest, MatchesAddTextGlyphForGlyph)
{
    EnsureGuiApp();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(100);
    CTextOutline outline;
    // Twice over: the second round places glyphs kept by the first.
    for (int round = 0; round < 2; ++round) {
        for (const QString& line : {QStringLiteral("SN 1234"), QStringLiteral("AVATAR To Wa"), QStringLiteral("ÅÉ ß"),
                                    QStringLiteral("批号 LOT")}) {
            SCOPED_TRACE(line.toStdString());
            const QPointF at(12.5, 230.25);
            QPainterPath want, got;
            want.addText(at, font, line);
            outline.AddLine(got, at, font, line);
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
