// The pick tool's hover cursor: over a shape the hand, off it the arrow;
// the text tool shows where a click writes along a circle; other tools keep
// their own cursor.
#include <gtest/gtest.h>

#include <QWidget>

#include "Circle.h"
#include "CommandIds.h"
#include "Fonts.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "ViewTestWindow.h"

TEST(HoverCursor, TheHandShowsOverAShapeOnlyWithThePickTool)
{
    CViewTestWindow w;
    w.Doc().AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 20, 10)));
    w.Command(ID_TOOL_PICK);  // pick tool
    const struct {
        float x, y;
        Qt::CursorShape shape;
    } cases[] = {
        {0, 5, Qt::PointingHandCursor},    // on the left edge
        {10, 10, Qt::PointingHandCursor},  // on the top edge
        {60, 40, Qt::ArrowCursor},         // far off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const CPoint p = w.At(c.x, c.y);
        w.Send(WM_MOUSEMOVE, p.x, p.y);
        EXPECT_EQ(w.View().GetClientWidget()->cursor().shape(), c.shape);
    }
    w.Command(ID_DRAW_RECT);  // rectangle tool: its cross, also over the shape
    const CPoint p = w.At(0, 5);
    w.Send(WM_MOUSEMOVE, p.x, p.y);
    EXPECT_EQ(w.View().GetClientWidget()->cursor().shape(), Qt::CrossCursor);
}

TEST(HoverCursor, TheTextToolTellsACircleFromEmptySpace)
{
    CViewTestWindow w(400, 300, new COrvCADDoc);  // the drawing finds the circle
    w.Doc().AddShape(std::make_unique<CCircle>(0.f, 0.f, 10.f));
    w.Command(ID_DRAW_TEXT);
    const struct {
        float x, y;
        Qt::CursorShape shape;
    } cases[] = {
        {10, 0, Qt::BitmapCursor},  // on the circle
        {60, 40, Qt::IBeamCursor},  // far off
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const CPoint p = w.At(c.x, c.y);
        w.Send(WM_MOUSEMOVE, p.x, p.y);
        EXPECT_EQ(w.View().GetClientWidget()->cursor().shape(), c.shape);
    }
}

// Arc, dot-matrix and filled texts are picked anywhere in their box; the
// hand shows there too, not only over the thin strokes of the letters.
TEST(HoverCursor, BoxPickedTextsShowTheHandInsideTheirBox)
{
    for (const int kind : {TEXT_KIND_ARC, TEXT_KIND_DOTMATRIX, -1}) {
        SCOPED_TRACE(kind);
        CViewTestWindow w(400, 300, new COrvCADDoc);
        auto text = std::make_unique<CFonts>();
        FONTS_PAR fp;
        if (kind >= 0)
            fp.nTextKind = kind;
        text->SetFonts(L"O", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
        text->m_bHasFill = kind < 0;
        const Gdiplus::RectF r = text->GetRectangle();
        const tagPOINTF centre{r.X + r.Width / 2, r.Y - r.Height / 2};
        ASSERT_FALSE(text->IsMe(centre, 0.01)) << "the hole of the O is no stroke";
        w.Doc().AddShape(std::move(text));
        w.Command(ID_TOOL_PICK);
        const CPoint p = w.At(centre.x, centre.y);
        w.Send(WM_MOUSEMOVE, p.x, p.y);
        EXPECT_EQ(w.View().GetClientWidget()->cursor().shape(), Qt::PointingHandCursor);
    }
}
