#include "DocFixture.h"
#include "GroupShape.h"
#include "PolyLine.h"

namespace {

class CleanFixture : public DocFixture {
protected:
    CPolyLine* Line(std::vector<tagPOINTF> pts)
    {
        auto* p = new CPolyLine(pts, false);
        p->SetPen(3);
        return p;
    }
    void SelectAllShapes() { m_doc.SetSelection(m_doc.GetShapeVector()); }
    static size_t Points(CBaseShape* s) { return static_cast<CPolyLine*>(s)->GetPoints().size(); }
};

}  // namespace

// Crossing lines: the first is cut in two (with its pen), the other stays;
// one undo step brings the line back. Nothing to cut or no length: no step.
TEST_F(CleanFixture, RemoveCrossPointsIsOneStep)
{
    CBaseShape* a = Add(Line({{-5, 0}, {5, 0}}));
    CBaseShape* b = Add(Line({{0, -5}, {0, 5}}));
    SelectAllShapes();
    const Snapshot start = Take(m_doc);
    EXPECT_EQ(-1, m_doc.RemoveCrossPoints(0));
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    ASSERT_EQ(1, m_doc.RemoveCrossPoints(1));
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2], b);
    EXPECT_NEAR(list[0]->GetRectangle().X + list[0]->GetRectangle().Width, -0.5, 1e-4);
    EXPECT_NEAR(list[1]->GetRectangle().X, 0.5, 1e-4);
    EXPECT_EQ(list[0]->GetPenIndex(), 3);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(start, Take(m_doc), "undo");
    EXPECT_EQ(m_doc.GetShapeVector().front(), a);

    // Again: nothing crosses any more once cut; apart lines record nothing.
    ASSERT_TRUE(m_doc.OnEditRedo());
    SelectAllShapes();
    EXPECT_EQ(0, m_doc.RemoveCrossPoints(1));
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_FALSE(m_doc.IsAbleToUndo());
}

// Inside a group the cut lands in a copy of the group; the undo record
// keeps the group as it was.
TEST_F(CleanFixture, RemoveCrossPointsInGroupKeepsTheOriginal)
{
    auto* g = new CGroupShape;
    g->AddChild(Line({{-5, 0}, {5, 0}}));
    g->AddChild(Line({{0, -5}, {0, 5}}));
    Add(g);
    SelectAllShapes();
    ASSERT_EQ(1, m_doc.RemoveCrossPoints(2));
    CBaseShape* copy = m_doc.GetShapeVector().at(0);
    ASSERT_NE(copy, g);
    EXPECT_EQ(copy->GetMembers().size(), 3u);
    EXPECT_EQ(g->GetMembers().size(), 2u);
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(m_doc.GetShapeVector(), std::vector<CBaseShape*>{g});
    ASSERT_TRUE(m_doc.OnEditRedo());
}

// Ends 0.04 apart join, 0.06 apart do not; a group joins its own lines on
// a copy; one undo step for all of it.
TEST_F(CleanFixture, AutoConnectIsOneStep)
{
    CBaseShape* a = Add(Line({{0, 0}, {1, 0}}));
    Add(Line({{1.04f, 0}, {2, 0}}));
    Add(Line({{2.06f, 0}, {3, 0}}));
    auto* g = new CGroupShape;
    g->AddChild(Line({{0, 10}, {1, 10}}));
    g->AddChild(Line({{1, 10}, {2, 10}}));
    Add(g);
    SelectAllShapes();
    const Snapshot start = Take(m_doc);
    ASSERT_EQ(2, m_doc.AutoConnect(0.05f));
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(Points(list[0]), 4u);
    EXPECT_EQ(list[0]->GetPenIndex(), 3);
    EXPECT_EQ(list[2]->GetMembers().size(), 1u);
    EXPECT_EQ(g->GetMembers().size(), 2u);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(start, Take(m_doc), "undo");
    EXPECT_EQ(m_doc.GetShapeVector().front(), a);
    ASSERT_TRUE(m_doc.OnEditRedo());
    SelectAllShapes();
    EXPECT_EQ(0, m_doc.AutoConnect(0.05f));
    EXPECT_EQ(-1, m_doc.AutoConnect(-1));
}
