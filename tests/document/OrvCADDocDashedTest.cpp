
#include "DocFixture.h"
#include "GroupShape.h"
#include "Points.h"
#include "PolyLine.h"

// Each unlocked path becomes a group of dashes in its place, one undo step
// each; undo once gives back only the last; locked shapes and kinds without
// a path stay; a length or gap below 0.01 touches nothing.
TEST_F(DocFixture, ConvertToDashedReplacesEachPathInItsPlace)
{
    CBaseShape* rect = Add(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    CBaseShape* points = Add(new CPoints({{1, 1}, {2, 2}}));
    CBaseShape* locked = Add(new CRectangle(Gdiplus::RectF(20, 10, 10, 10)));
    CBaseShape* line = Add(new CPolyLine({{0, -5}, {10, -5}}, false));
    CBaseShape* circle = Add(new CCircle(50, 0, 5));
    locked->SetLock(true);
    rect->SetPen(4);
    for (CBaseShape* s : {rect, points, locked, line, circle})
        m_doc.SelectShape(s, false);
    const Snapshot start = Take(m_doc);

    EXPECT_EQ(-1, m_doc.ConvertToDashed(0.009, 1));
    EXPECT_EQ(-1, m_doc.ConvertToDashed(1, 0.009));
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    ExpectSame(start, Take(m_doc), "refused");

    ASSERT_EQ(3, m_doc.ConvertToDashed(2, 1.5));
    const std::vector<CBaseShape*> after = m_doc.GetShapeVector();
    ASSERT_EQ(5u, after.size());
    EXPECT_EQ(points, after[1]);
    EXPECT_EQ(locked, after[2]);
    for (size_t i : {0u, 3u, 4u}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(CAD_SHAPE_GROUP, after[i]->GetShapeKind());
        EXPECT_TRUE(after[i]->IsSelected());
        EXPECT_NEAR(start.boxes[i].X, after[i]->GetRectangle().X, 0.05);
        EXPECT_NEAR(start.boxes[i].Y, after[i]->GetRectangle().Y, 0.05);
    }
    EXPECT_EQ(4, after[0]->GetPenIndex());
    // A 40 mm outline in dashes of 2 with gaps of 1.5: ceil(40 / 3.5) pieces.
    EXPECT_EQ(12u, static_cast<CGroupShape*>(after[0])->GetMembers().size());
    EXPECT_EQ(3u, static_cast<CGroupShape*>(after[3])->GetMembers().size());

    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(circle, m_doc.GetShapeVector()[4]);
    EXPECT_EQ(after[0], m_doc.GetShapeVector()[0]);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(start, Take(m_doc), "undone");
    EXPECT_EQ(rect, m_doc.GetShapeVector()[0]);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_doc.OnEditRedo());
    EXPECT_EQ(after, m_doc.GetShapeVector());
}
