// The path offset at a click: in or out by where the click lies, old shapes
// kept or taken, one undo step that owns what it took.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "GroupShape.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "PolyLine.h"
#include "Rectangle.h"

namespace {

class DocOffsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
        m_doc.OnNewDocument();
        m_rect = new CRectangle(Gdiplus::RectF(0, 10, 10, 10));
        m_doc.AddShape(std::unique_ptr<CBaseShape>(m_rect));
        m_doc.SelectShape(m_rect, false);
    }
    QTemporaryDir m_dir;
    COrvCADDoc m_doc;
    CRectangle* m_rect = nullptr;
};

}  // namespace

TEST_F(DocOffsetTest, ClickOutsideGrowsInsideShrinks)
{
    const struct {
        tagPOINTF click;
        float width;
    } cases[] = {{{20, 20}, 12}, {{5, 5}, 8}};
    for (const auto& c : cases) {
        ASSERT_EQ(m_doc.OffsetSelectionAtPoint(c.click, 1, false), 1);
        ASSERT_EQ(m_doc.GetShapeVector().size(), 2u);
        CBaseShape* g = m_doc.GetShapeVector().back();
        EXPECT_EQ(g->GetShapeKind(), CAD_SHAPE_GROUP);
        EXPECT_NEAR(g->GetRectangle().Width, c.width, 0.02);
        EXPECT_EQ(m_doc.GetSelShapeArray(), std::vector<CBaseShape*>{g});
        ASSERT_TRUE(m_doc.OnEditUndo());
        EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{m_rect});
        m_doc.ClearSelection();
        m_doc.SelectShape(m_rect, false);
    }
}

TEST_F(DocOffsetTest, DeleteOldGoesToTheUndoStepOnlyWhenSomethingWasMade)
{
    // Shrinking a 10 mm square by 6 leaves nothing: the square stays.
    EXPECT_EQ(m_doc.OffsetSelectionAtPoint({5, 5}, 6, true), 0);
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{m_rect});
    EXPECT_FALSE(m_doc.IsAbleToUndo());

    ASSERT_EQ(m_doc.OffsetSelectionAtPoint({20, 20}, 1, true), 1);
    ASSERT_EQ(m_doc.GetShapeVector().size(), 1u);
    EXPECT_NE(m_doc.GetShapeVector().front(), m_rect);
    // Undo and redo run over the same shapes; the square lives in the record meanwhile.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_doc.OnEditUndo());
        EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{m_rect});
        EXPECT_NEAR(m_rect->GetRectangle().Width, 10, 1e-4);
        ASSERT_TRUE(m_doc.OnEditRedo());
        EXPECT_EQ(m_doc.GetShapeVector().size(), 1u);
    }
}

// A line or an open polyline gets an outline around it, one undo step; its
// closing edge, which is not drawn, is never offset.
TEST_F(DocOffsetTest, OpenPathsGiveAnOutlineAroundThem)
{
    const std::vector<std::vector<tagPOINTF>> paths = {{{30, 0}, {40, 0}}, {{30, 10}, {30, 0}, {40, 0}}};
    for (const auto& pts : paths) {
        SCOPED_TRACE(pts.size());
        auto* open = new CPolyLine(pts, false);
        m_doc.AddShape(std::unique_ptr<CBaseShape>(open));
        m_doc.ClearSelection();
        m_doc.SelectShape(open, false);
        ASSERT_EQ(m_doc.OffsetSelectionAtPoint({35, 2}, 1, false), 1);
        EXPECT_TRUE(m_doc.IsAbleToUndo());
        CBaseShape* g = m_doc.GetShapeVector().back();
        EXPECT_NEAR(g->GetRectangle().Width, pts.size() == 2 ? 10 : 11, 0.02);
        EXPECT_FALSE(g->GetPath().contains(QPointF(33, 3)));
        ASSERT_TRUE(m_doc.OnEditUndo());
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
