// Node editing of polylines and curves, and its undo records.
#include <gtest/gtest.h>

#include <memory>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "Core.h"
#include "PolyLine.h"
#include "TestSupport.h"
#include "UndoRecords.h"

namespace {
QPainterPath Square()
{
    return RectPath(10, 10);
}
}  // namespace

TEST(NodeEditTest, PolylineNodes)
{
    CPolyLine line({{0, 0}, {10, 0}, {10, 10}}, false);
    tagPOINTF on;
    // The result is a segment number counted from 1, so 0 can mean that no segment is near. The
    // place asked for lies 0.2 off the first segment, and on receives its foot on the line, (5,
    // 0).
    EXPECT_EQ(line.GetEditLine({{5, 0.2f}}, on), 1);
    EXPECT_FLOAT_EQ(on.x, 5);
    EXPECT_FLOAT_EQ(on.y, 0);
    EXPECT_EQ(line.GetEditLine({{5, 5}}, on), 0);
    ASSERT_TRUE(line.InsertPoint(1, on));
    EXPECT_EQ(line.GetPoints().size(), 4u);
    // An index listed twice removes one point, not two: four points become three, and the original
    // corners are left.
    const int del[] = {1, 1};
    EXPECT_TRUE(line.RemovePoint_Mutli(del, 2));
    EXPECT_EQ(line.GetPoints().size(), 3u);
    line.m_vecSelected = {0, 2};
    EXPECT_TRUE(line.EditPointAligh(1));  // right: x of both to 10
    EXPECT_FLOAT_EQ(line.GetPoints()[0].x, 10);
    line.SortPath();
    EXPECT_FLOAT_EQ(line.GetPoints()[0].y, 10);
    // Reversing three points sends index i to 2 - i, so the selection stays on the same points,
    // though its entries are no longer in ascending order.
    EXPECT_EQ(line.m_vecSelected, (std::vector<int>{2, 0}));
    EXPECT_TRUE(line.ClosePloyLine());
    EXPECT_TRUE(line.IsClosed());
    std::unique_ptr<CBaseShape> curve(line.ToBezierEx(1));
    ASSERT_TRUE(curve);
    // One node stands for one segment here: three points of a closed line give three, the closing
    // one included.
    EXPECT_EQ(static_cast<CBezierCurve*>(curve.get())->NodeCount(), 3);
    EXPECT_TRUE(static_cast<CBezierCurve*>(curve.get())->m_bClosed);
}

TEST(NodeEditTest, CurveInsertDeleteSeparateMerge)
{
    CBezierCurve c(Square());
    ASSERT_EQ(c.NodeCount(), 4);
    EXPECT_TRUE(c.m_bClosed);
    tagPOINTF on;
    const int s = c.GetEditCurve({{4, 0.1f}}, on);
    ASSERT_EQ(s, 1);
    // GetEditCurve counts segments from 1, but the curve's InsertPoint wants them from 0, hence s
    // - 1. Splitting a segment must leave the outline as it was, which the width below checks.
    ASSERT_TRUE(c.InsertPoint(s - 1, on));
    EXPECT_EQ(c.NodeCount(), 5);
    const Gdiplus::RectF r = c.GetRectangle();
    EXPECT_NEAR(r.Width, 10, 1e-4);
    EXPECT_TRUE(c.DeletePoint({1}));
    EXPECT_EQ(c.NodeCount(), 4);
    EXPECT_NEAR(c.GetRectangle().Width, 10, 1e-4);

    // Moving a node carries both ends of a closed curve.
    EXPECT_TRUE(c.ModifyEditPoint(0, -2, 0));
    EXPECT_NEAR(c.GetRectangle().X, -2, 1e-4);
    // The curve has four nodes, so index 9 is out of range and is refused.
    EXPECT_FALSE(c.ModifyEditPoint(9, 1, 1));

    // Two cuts are needed to get two pieces from a closed curve, since the first one merely opens
    // it. The result belongs to the caller.
    c.m_vecSelected = {1, 3};
    std::unique_ptr<CCombineShape> parts(c.SeparateEditPoint());
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->GetChildCount(), 2u);

    CBezierCurve open;
    QPainterPath p;
    p.moveTo(0, 0);
    p.cubicTo(3, 5, 6, 5, 9, 0);
    p.lineTo(1, -1);
    open.SetPath(p);
    EXPECT_FALSE(open.m_bClosed);
    // The ends (0, 0) and (1, -1) are pulled together at their midpoint, so x becomes 0.5 for both
    // the first and the last edit point.
    EXPECT_TRUE(open.MergerEditPoint());
    EXPECT_TRUE(open.m_bClosed);
    std::vector<tagPOINTF> nodes;
    open.GetEditPoint(nodes);
    EXPECT_FLOAT_EQ(nodes.front().x, nodes.back().x);
    EXPECT_FLOAT_EQ(nodes.front().x, 0.5f);
}

TEST(NodeEditTest, SegmentsChangeKindAndDirection)
{
    CBezierCurve c;
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(10, 0);
    c.SetPath(p);
    c.m_vecClicked = {{5, 0}};
    ASSERT_TRUE(c.ModifyToBezier(true));
    c.m_vecClicked = {{5, 0}};
    // Both control points are put on the chord from (0, 0) to (10, 0), and the segment then turns
    // back into a straight one, LineType 1.
    c.m_vecNodes[0].p2 = {3, 0};
    c.m_vecNodes[0].p3 = {7, 0};
    EXPECT_TRUE(c.ModifyToLine(true));
    EXPECT_EQ(c.m_vecNodes[0].LineType, 1);
    // ModifyToArc needs the clicked place off the chord to bend it.
    CBezierCurve arc;
    arc.SetPath(p);
    arc.m_vecNodes[0].LineType = 0;
    arc.m_vecClicked = {{5, 0}};
    EXPECT_FALSE(arc.ModifyToArc(true)) << "three points on a line make no arc";
    CBezierCurve half;
    QPainterPath hp;
    hp.moveTo(-5, 0);
    // At t = 0.5 the two control points weigh 3/8 each, so the top is 0.75 * 20/3 = 5. The arc
    // through (-5, 0), (0, 5) and (5, 0) therefore has its centre at the origin.
    hp.cubicTo(-5, 20.0 / 3, 5, 20.0 / 3, 5, 0);  // its top is at (0, 5)
    half.SetPath(hp);
    half.m_vecClicked = {{0, 5}};
    ASSERT_TRUE(half.ModifyToArc(true));
    EXPECT_NEAR(half.GetRectangle().Height, 5, 0.01);  // a half circle of radius 5
    half.SortPath();
    std::vector<tagPOINTF> nodes;
    half.GetEditPoint(nodes);
    EXPECT_FLOAT_EQ(nodes.front().x, 5);
}

TEST(NodeEditTest, UndoRecordsOfNodeEditing)
{
    TestDoc doc;
    auto* line = new CPolyLine({{0, 0}, {10, 0}}, false);
    doc.list.push_back(line);
    line->SortPath();
    // The edit is made before its record is added, and adding does not run it again. Reversing is
    // its own inverse, so the shape's id is all the record needs for undo and redo.
    doc.core->AddUndoItem(new CUND_SortPath(new std::vector<GUID>{line->GetBaseID()}));
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_FLOAT_EQ(line->GetPoints()[0].x, 0);
    EXPECT_TRUE(doc.core->OnEditRedo());
    EXPECT_FLOAT_EQ(line->GetPoints()[0].x, 10);

    auto* comb = new CCombineShape();
    auto* a = new CBezierCurve(Square());
    auto* b = new CBezierCurve(Square());
    b->Move(20, 0);
    comb->AddChild(a);
    comb->AddChild(b);
    doc.list.push_back(comb);
    // Taking a child out does not free it: the pointer comes back to the caller, and an unknown id
    // gives nullptr.
    CBaseShape* gone = comb->DeletSubShape(a->m_nID);
    ASSERT_EQ(gone, a);
    EXPECT_EQ(comb->DeletSubShape(12345678), nullptr);
    auto* payload = new tagUndoCombineSub;
    payload->pCombine = comb;
    payload->pSub = gone;
    // Undo puts the child back at this index, and the check below wants the very same object
    // there, not a copy.
    payload->nIndex = 0;
    doc.core->AddUndoItem(new CUND_UnEditPointDelShapeFromCombine(payload));
    EXPECT_EQ(comb->GetChildCount(), 1u);
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_EQ(comb->GetChild(0), a);
    EXPECT_TRUE(doc.core->OnEditRedo());
    EXPECT_EQ(comb->GetChildCount(), 1u);
    // The removed curve is the core's now; the document's end frees it (ASan).
}
