#include <gtest/gtest.h>

#include <QImage>
#include <set>

#include "DocFixture.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "ParaMgr.h"
#include "Picture.h"
#include "PolyLine.h"
#include "Rectangle.h"
#include "UiTypes.h"

namespace {

enum class Kind { Rect, Filled, Picture, BoxText };

// A 10 x 10 mm shape of the kind with its top-left corner at (x, y).
CBaseShape* MakeShape(Kind kind, float x, float y)
{
    const Gdiplus::RectF box(x, y, 10, 10);
    switch (kind) {
        case Kind::Rect:
            return new CRectangle(box);
        case Kind::Filled: {
            auto* f = new CFilledShape;
            f->AddChild(new CRectangle(box));
            return f;
        }
        case Kind::Picture: {
            auto* p = new CPicture;
            QImage img(8, 8, QImage::Format_RGB32);
            img.fill(Qt::black);
            p->SetImage(img, box);
            return p;
        }
        case Kind::BoxText: {
            // A filled text: its hatch is too fine to aim at, its box is what a click finds.
            auto* t = new CFonts;
            t->SetFonts(L"I", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
            const Gdiplus::RectF r = t->GetRectangle();
            t->Move(x - r.X, y - r.Y);
            t->m_bHasFill = 1;
            return t;
        }
    }
    return nullptr;
}

class SelectFixture : public DocFixture {
protected:
    void Reset()
    {
        m_doc.DeleteAllShapes();
        m_doc.m_pCurShape = m_doc.m_pPrevShape = nullptr;
    }
    std::set<CBaseShape*> Selected() const
    {
        const std::vector<CBaseShape*> sel = m_doc.GetSelShapeArray();
        for (CBaseShape* s : sel)
            EXPECT_TRUE(s->IsSelected()) << "flag and list agree";
        for (CBaseShape* s : m_doc.GetShapeVector()) {
            const bool listed = std::find(sel.begin(), sel.end(), s) != sel.end();
            EXPECT_EQ(s->IsSelected(), listed) << "flag and list agree";
        }
        return {sel.begin(), sel.end()};
    }
};

}  // namespace

// A click picks by shape kind and overlap: a second filled shape under the
// click wins over the first, a picture gives way to any other shape, a
// filled text is found by its box.
TEST_F(SelectFixture, ClickPicksByKindAndOverlap)
{
    struct Case {
        const char* what;
        std::vector<std::pair<Kind, float>> shapes;  // kind and the x of the top-left corner (y = 10)
        tagPOINTF click;
        int want;  // index of the shape picked, -1 none
    };
    const std::vector<Case> cases = {
        {"a rectangle alone", {{Kind::Rect, 0}}, {5, 5}, 0},
        {"nothing under the click", {{Kind::Rect, 0}}, {40, 5}, -1},
        {"two filled shapes: the second", {{Kind::Filled, 0}, {Kind::Filled, 2}}, {6, 5}, 1},
        {"a filled shape, a rectangle above it", {{Kind::Filled, 0}, {Kind::Rect, 2}}, {6, 5}, 1},
        {"a filled shape alone", {{Kind::Filled, 0}, {Kind::Rect, 30}}, {5, 5}, 0},
        {"a picture alone", {{Kind::Picture, 0}}, {5, 5}, 0},
        {"a picture lying over a rectangle", {{Kind::Picture, 0}, {Kind::Rect, 2}}, {6, 5}, 1},
        {"a rectangle lying over a picture", {{Kind::Rect, 0}, {Kind::Picture, 2}}, {6, 5}, 0},
        {"a picture and a filled shape", {{Kind::Picture, 0}, {Kind::Filled, 2}}, {6, 5}, 1},
        {"a filled text by its box", {{Kind::BoxText, 0}}, {0.2f, 9.8f}, 0},
    };
    for (const Case& c : cases) {
        Reset();
        std::vector<CBaseShape*> shapes;
        for (const auto& [kind, x] : c.shapes)
            shapes.push_back(Add(MakeShape(kind, x, 10)));
        const bool picked = m_doc.PickAtPoint(c.click);
        EXPECT_EQ(c.want >= 0, picked) << c.what;
        const std::set<CBaseShape*> want =
            c.want >= 0 ? std::set<CBaseShape*>{shapes[size_t(c.want)]} : std::set<CBaseShape*>{};
        EXPECT_EQ(want, Selected()) << c.what;
        EXPECT_EQ(c.want >= 0 ? shapes[size_t(c.want)] : nullptr, m_doc.GetCurShape()) << c.what;
    }
}

// The pick tool's key states: a plain or Shift click selects anew, Ctrl
// adds (a click or a rectangle), Ctrl+Shift changes nothing; a drag left to
// right takes what lies inside, right to left what it touches.
TEST_F(SelectFixture, KeyStatesAndDragDirections)
{
    const int plain = 0, shift = int(MK_SHIFT), ctrl = int(MK_CONTROL), both = int(MK_CONTROL | MK_SHIFT);
    struct Case {
        const char* what;
        int keys;
        tagPOINTF a, b;
        int result;
        std::set<int> want;  // of A (0), B (1), C (2); A is selected before each case
    };
    const std::vector<Case> cases = {
        {"click on B", plain, {25, 5}, {25, 5}, 1, {1}},
        {"Shift click on B", shift, {25, 5}, {25, 5}, 1, {1}},
        {"click on nothing", plain, {15, -20}, {15, -20}, 0, {}},
        {"Ctrl click on B", ctrl, {25, 5}, {25, 5}, 1, {0, 1}},
        {"Ctrl click on nothing", ctrl, {15, -20}, {15, -20}, 0, {0}},
        {"Ctrl+Shift click on B", both, {25, 5}, {25, 5}, 0, {0}},
        {"drag around B and C", plain, {18, 12}, {55, -2}, 2, {1, 2}},
        {"drag left to right over half of C", plain, {18, 12}, {45, -2}, 1, {1}},
        {"drag right to left over half of C", plain, {45, -2}, {18, 12}, 2, {1, 2}},
        {"Ctrl drag around C", ctrl, {38, 12}, {55, -2}, 1, {0, 2}},
        {"Ctrl+Shift drag around C", both, {38, 12}, {55, -2}, 0, {0}},
    };
    for (const Case& c : cases) {
        Reset();
        std::vector<CBaseShape*> abc;
        for (float x : {0.0f, 20.0f, 40.0f})
            abc.push_back(Add(MakeShape(Kind::Rect, x, 10)));
        m_doc.SelectShape(abc[0], false);
        EXPECT_EQ(c.result, m_doc.SelectByTool(c.a, c.b, c.keys)) << c.what;
        std::set<CBaseShape*> want;
        for (int i : c.want)
            want.insert(abc[size_t(i)]);
        EXPECT_EQ(want, Selected()) << c.what;
    }
}

// A rectangle leaves locked shapes deselected and hidden ones as they were.
TEST_F(SelectFixture, RectangleSkipsLockedAndKeepsHiddenShapes)
{
    CBaseShape* locked = Add(MakeShape(Kind::Rect, 0, 10));
    CBaseShape* hidden = Add(MakeShape(Kind::Rect, 20, 10));
    CBaseShape* free = Add(MakeShape(Kind::Rect, 40, 10));
    m_doc.SelectShape(locked, false);
    m_doc.SelectShape(hidden, false);
    locked->SetLock(true);
    hidden->SetVisible(false);
    EXPECT_EQ(1, m_doc.SelectInRect({-5, 15}, {60, -5}));
    EXPECT_EQ((std::set<CBaseShape*>{hidden, free}), Selected());
}

// The selection box counts only with a width and a height.
TEST_F(SelectFixture, SelectionRectNeedsWidthAndHeight)
{
    Gdiplus::RectF r;
    EXPECT_FALSE(m_doc.GetSelectionRect(r)) << "nothing selected";
    auto* line = new CPolyLine;
    line->SetPoints({{0, 0}, {30, 0}});
    m_doc.SelectShape(Add(line), false);
    EXPECT_FALSE(m_doc.GetSelectionRect(r)) << "a horizontal line";
    m_doc.SelectShape(Add(MakeShape(Kind::Rect, 0, 10)), false);
    EXPECT_TRUE(m_doc.GetSelectionRect(r));
    EXPECT_FLOAT_EQ(30, r.Width);
}

// Move to position puts the point Origin names (0 centre, 1 bottom-left,
// then anticlockwise round the box) on (MoveRotateX, MoveRotateY); an
// Origin outside 0 to 8 moves nothing.
TEST_F(SelectFixture, MoveToPositionPutsTheOriginPointOnTheTarget)
{
    struct Case {
        int origin;
        float fx, fy;  // the point's place in the box: 0 left / bottom, 1 right / top
    };
    const std::vector<Case> cases = {{0, 0.5f, 0.5f}, {1, 0, 0},    {2, 0.5f, 0}, {3, 1, 0},   {4, 1, 0.5f},
                                     {5, 1, 1},       {6, 0.5f, 1}, {7, 0, 1},    {8, 0, 0.5f}};
    tagDrawPar& dp = CParaMgr::Instance()->m_DrawPar;
    const tagDrawPar saved = dp;
    dp.fMoveRotateX = 100;
    dp.fMoveRotateY = 50;
    CBaseShape* s = Add(new CRectangle(Gdiplus::RectF(10, 30, 20, 10)));
    m_doc.SelectShape(s, false);
    for (const Case& c : cases) {
        dp.nOrigin = c.origin;
        m_doc.MoveSelectionToPosition();
        const Gdiplus::RectF r = s->GetRectangle();
        EXPECT_NEAR(100, r.X + c.fx * r.Width, 1e-3) << "Origin " << c.origin;
        EXPECT_NEAR(50, r.Y - r.Height + c.fy * r.Height, 1e-3) << "Origin " << c.origin;
        EXPECT_FLOAT_EQ(20, r.Width);
    }
    const size_t steps = m_doc.GetCore()->GetUndoCount();
    const Gdiplus::RectF before = s->GetRectangle();
    dp.nOrigin = 9;
    m_doc.MoveSelectionToPosition();
    EXPECT_EQ(before.X, s->GetRectangle().X);
    EXPECT_EQ(steps, m_doc.GetCore()->GetUndoCount());
    dp = saved;
}

// The offsets of the reference points: full sizes from the array form,
// half sizes appended by the list form.
TEST_F(SelectFixture, ReferenceOffsetsFullAndHalf)
{
    m_doc.SelectShape(Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 10))), false);
    tagPOINTF full[9];
    ASSERT_TRUE(m_doc.GetReferenceOffsets(full));
    std::vector<tagPOINTF> half{{7, 7}};
    m_doc.GetReferenceOffsetList(half);
    ASSERT_EQ(10u, half.size());
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(full[i].x, 2 * half[size_t(i) + 1].x) << i;
        EXPECT_FLOAT_EQ(full[i].y, 2 * half[size_t(i) + 1].y) << i;
    }
    EXPECT_FLOAT_EQ(-20, full[0].x);
    EXPECT_FLOAT_EQ(10, full[4].y);
}
