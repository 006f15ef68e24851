// Marking order: the sort toolbar's automatic orders, the sort tool's order
// with its single undo step, and the chain the sort tool's arrows show.
#include <QImage>
#include <QPainter>

#include "CommandIds.h"
#include "Core.h"
#include "DocFixture.h"

namespace {

// A shape that is drawn but marks nothing.
class CUnrealRect : public CRectangle {
public:
    using CRectangle::CRectangle;
    bool IsRealShape() const override { return false; }
};

class OrvCADDocSortTest : public DocFixture {
protected:
    CBaseShape* Box(float x, float top) { return Add(new CRectangle(Gdiplus::RectF(x, top, 10, 10))); }
    std::vector<CBaseShape*> List() const { return m_doc.GetShapeVector(); }
};

}  // namespace

// Each automatic order puts the selection at the head of the list in its
// direction (back and forth over a 2 x 3 grid), one undo
// step, the shapes themselves untouched; an unselected shape follows.
TEST_F(OrvCADDocSortTest, AutomaticOrdersOneUndoStepEach)
{
    struct Case {
        const char* name;
        UINT nID;
        std::vector<int> want;  // indices into the grid, then 6 = the unselected circle
    };
    // Grid: 0 1 2 on the top row (x 0, 20, 40), 3 4 5 below; the horizontal
    // orders go column by column, the vertical ones row by row.
    const Case cases[] = {
        {"left to right", ID_SORT_LEFT_RIGHT, {3, 0, 1, 4, 5, 2, 6}},
        {"right to left", ID_SORT_RIGHT_LEFT, {2, 5, 4, 1, 0, 3, 6}},
        {"bottom to top", ID_SORT_BOTTOM_TOP, {3, 4, 5, 2, 1, 0, 6}},
        {"top to bottom", ID_SORT_TOP_BOTTOM, {2, 1, 0, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        COrvCADDoc doc;
        std::vector<CBaseShape*> grid;
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                grid.push_back(new CRectangle(Gdiplus::RectF(float(col * 20), float(50 - row * 20), 10, 10)));
        grid.push_back(new CCircle(100, 0, 5));
        // Scrambled list: the circle first, then the grid backwards.
        for (int i : {6, 5, 4, 3, 2, 1, 0})
            doc.AddShape(std::unique_ptr<CBaseShape>(grid[size_t(i)]));
        const Snapshot before = Take(doc);
        for (int i = 0; i < 6; ++i)
            doc.SelectShape(grid[size_t(i)], false);
        doc.OnCmdMsg(c.nID, 0, nullptr, nullptr);
        std::vector<CBaseShape*> want;
        for (int i : c.want)
            want.push_back(grid[size_t(i)]);
        EXPECT_EQ(want, doc.GetShapeVector()) << c.name;
        EXPECT_EQ(1u, doc.GetCore()->GetUndoCount()) << c.name;
        ASSERT_TRUE(doc.OnEditUndo()) << c.name;
        ExpectSame(before, Take(doc), c.name);
        ASSERT_TRUE(doc.OnEditRedo()) << c.name;
        EXPECT_EQ(want, doc.GetShapeVector()) << c.name;
    }
}

// The sort tool's clicks: the clicked shapes lead in click order, the set
// keeps its places around an unselected shape, and all clicks of a session
// are one undo step that gives the old order back.
TEST_F(OrvCADDocSortTest, ClickOrderJoinsOneStep)
{
    CBaseShape* a = Box(0, 10);
    CBaseShape* other = Box(50, 50);
    CBaseShape* b = Box(20, 10);
    CBaseShape* c = Box(40, 10);
    m_doc.SelectShape(a, false);
    m_doc.SelectShape(b, false);
    m_doc.SelectShape(c, false);
    const Snapshot before = Take(m_doc);

    unsigned step = m_doc.OrderSelection({c}, 0);
    ASSERT_NE(0u, step);
    EXPECT_EQ((std::vector<CBaseShape*>{c, other, a, b}), List());
    step = m_doc.OrderSelection({c, b}, step);
    EXPECT_EQ((std::vector<CBaseShape*>{c, other, b, a}), List());
    // Clicking the last one changes nothing more.
    m_doc.OrderSelection({c, b, a}, step);
    EXPECT_EQ((std::vector<CBaseShape*>{c, other, b, a}), List());
    EXPECT_EQ(1u, m_doc.GetCore()->GetUndoCount());
    EXPECT_TRUE(m_doc.IsModified());

    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(before, Take(m_doc), "undo");
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    ASSERT_TRUE(m_doc.OnEditRedo());
    EXPECT_EQ((std::vector<CBaseShape*>{c, other, b, a}), List());

    // Another edit in between: the next click makes a step of its own and
    // never takes that edit back.
    m_doc.MoveSelection(1, 0, true);
    m_doc.OrderSelection({a}, step);
    EXPECT_EQ((std::vector<CBaseShape*>{a, other, c, b}), List());
    EXPECT_EQ(3u, m_doc.GetCore()->GetUndoCount());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ((std::vector<CBaseShape*>{c, other, b, a}), List());
    EXPECT_NEAR(1.0, a->GetRectangle().X, 1e-3);  // the move stays
}

// The arrows chain the selected real shapes in marking order: an unselected
// or unreal shape between them neither breaks nor starts a chain.
TEST_F(OrvCADDocSortTest, ArrowsChainSelectedRealShapes)
{
    CBaseShape* a = Box(0, 10);
    CBaseShape* skipped = Box(0, 40);
    CBaseShape* b = Box(20, 10);
    CBaseShape* unreal = Add(new CUnrealRect(Gdiplus::RectF(20, 40, 10, 10)));
    CBaseShape* c = Box(40, 10);
    for (CBaseShape* s : {a, b, unreal, c})
        m_doc.SelectShape(s, false);
    EXPECT_EQ((std::vector<CBaseShape*>{a, b, c}), m_doc.GetSortChain());
    (void)skipped;

    // Drawn: the arrows' brown shows between the shapes, nothing without a chain.
    QImage img(200, 100, QImage::Format_RGB32);
    auto brownPixels = [&img] {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor px = img.pixelColor(x, y);
                n += px.red() > 150 && px.green() > 90 && px.green() < 170 && px.blue() < 140;
            }
        return n;
    };
    const QTransform xf = QTransform::fromTranslate(20, 80).scale(2, -2);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        m_doc.DrawSortArrows(p, xf);
    }
    EXPECT_GT(brownPixels(), 20);
    m_doc.ClearSelection();
    m_doc.SelectShape(a, false);
    img.fill(Qt::black);
    {
        QPainter p(&img);
        m_doc.DrawSortArrows(p, xf);
    }
    EXPECT_EQ(0, brownPixels());
}
