// Node editing: the node-edit toolbar's enable rules over a table of node
// states, and the node operations, each one undo step on the view's document.
#include <gtest/gtest.h>

#include <cmath>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "CommandIds.h"
#include "Core.h"
#include "NodeEditRules.h"
#include "PolyLine.h"
#include "ViewTestWindow.h"

namespace {

// Builds small paths from point literals, sets chosen nodes and marked places directly on them,
// and compares text dumps. The rules test reduces each shape to a string of enable bits and
// compares it with a table row. The undo test hands each shape to a test window's document, runs
// one command, and compares the document's text before, after, and through undo and redo. The last
// test reaches the same state by mouse clicks. The shape builders return raw new objects, so each
// caller must pass them to an owner.
BEZIER_4POINTF Seg(tagPOINTF a, tagPOINTF b, tagPOINTF c, tagPOINTF d, int lineType = 0, int smooth = 0)
{
    BEZIER_4POINTF s;
    s.p1 = a;
    s.p2 = b;
    s.p3 = c;
    s.p4 = d;
    s.LineType = lineType;
    s.SmoothType = smooth;
    return s;
}

// A straight record has each handle on its own end point: Line({0,0},{10,0}) gives p1 = p2 = (0,0)
// and p3 = p4 = (10,0), with LineType 1.
BEZIER_4POINTF Line(tagPOINTF a, tagPOINTF b)
{
    return Seg(a, a, b, b, 1);
}

// Closing only sets the flag and adds no segment, so the records of a closed curve must already
// lead back to the start.
CBezierCurve* Curve(const std::vector<BEZIER_4POINTF>& segs, bool closed = false)
{
    auto* c = new CBezierCurve();
    for (const BEZIER_4POINTF& s : segs)
        c->AddSegment(s);
    c->m_bClosed = closed ? 1 : 0;
    return c;
}

// The fourth record ends where the first begins, so nodes 0 and 4 are the same corner. The delete
// cases below rely on this.
CBezierCurve* Square()
{
    return Curve({Line({0, 0}, {10, 0}), Line({10, 0}, {10, 10}), Line({10, 10}, {0, 10}), Line({0, 10}, {0, 0})},
                 true);
}

// Two cubic records with a kink at node 1: handle in at (4,2), out at (6,4).
CBezierCurve* Kinked(int smooth = 0)
{
    // Seen from node (5,0) the handles point to (-1,2) and (1,4), which are not opposite, so the
    // joint is neither smooth nor symmetric. The smooth type goes into both records.
    return Curve({Seg({0, 0}, {1, 2}, {4, 2}, {5, 0}, 0, smooth), Seg({5, 0}, {6, 4}, {9, 2}, {10, 0}, 0, smooth)});
}

// Poly(4) gives (0,0), (10,5), (20,0), (30,5). The marks and clicks in the tests are worked out
// from these points, for example (5,2.5) as the middle of the first segment.
CPolyLine* Poly(int n, bool closed = false)
{
    std::vector<tagPOINTF> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({float(i * 10), float(i % 2 ? 5 : 0)});
    return new CPolyLine(pts, closed);
}

// The enabled commands 40100..40112 as a string of 0 and 1.
std::string Enabled(const CBaseShape* s)
{
    std::string out;
    // The character at position i belongs to command NODE_CMD_ADD + i, so the expected strings
    // depend on the ids being consecutive and in this order. Another id inside the range would
    // lengthen each string.
    for (UINT id = NODE_CMD_ADD; id <= NODE_CMD_ALIGN; ++id)
        out += NodeCommandApplies(id, s) ? '1' : '0';
    return out;
}

// The element type is printed as well as the point, so a line and a curve through the same points
// read differently. Coordinates are rounded to three decimals, and smaller shifts may not show.
std::string PathText(const CBaseShape* s)
{
    const QPainterPath p = s->GetPath();
    std::string out;
    char buf[64];
    for (int i = 0; i < p.elementCount(); ++i) {
        snprintf(buf, sizeof buf, "%d(%.3f,%.3f)", int(p.elementAt(i).type), p.elementAt(i).x, p.elementAt(i).y);
        out += buf;
    }
    return out;
}

std::string DocText(CBaseDoc& doc)
{
    std::string out;
    for (CBaseShape* s : doc.GetShapeVector()) {
        out += std::to_string(s->GetShapeKind()) + ":" + PathText(s);
        // The outline does not carry the smooth type, so it is added for curves. Otherwise a
        // change of node type that moves no handle would read as no edit. Curves inside a combined
        // shape show only through their parent's outline.
        if (auto* c = dynamic_cast<CBezierCurve*>(s))
            for (const BEZIER_4POINTF& seg : c->m_vecNodes)
                out += "s" + std::to_string(seg.SmoothType);
        out += ";";
    }
    return out;
}

}  // namespace

// Columns: add delete separate merge line arc curve cusp smooth symmetric
// reverse close align.
TEST(NodeEditRulesTest, ToolbarEnabledSetFollowsTheNodeState)
{
    struct Case {
        const char* what;
        std::function<CBaseShape*()> make;
        const char* want;
    };
    const Case table[] = {
        {"open polyline, nothing chosen", [] { return Poly(4); }, "0000000000110"},
        {"polyline, both ends",
         [] {
             CPolyLine* p = Poly(4);
             // Expected on: delete, merge, reverse, close and align. Separate stays off because
             // neither chosen node has path on both sides.
             p->m_vecSelected = {0, 3};
             return p;
         },
         "0101000000111"},
        {"two-point polyline, both ends",
         [] {
             CPolyLine* p = Poly(2);
             // Both ends are chosen here too, but they bound the same single segment, and merge
             // goes off. That is the only difference from the row above.
             p->m_vecSelected = {0, 1};
             return p;
         },
         "0100000000111"},
        {"polyline, end and inner node",
         [] {
             CPolyLine* p = Poly(4);
             p->m_vecSelected = {0, 2};
             return p;
         },
         "0110000000111"},
        {"polyline, marked place",
         [] {
             CPolyLine* p = Poly(4);
             // The mark is on a straight segment, so add, arc and curve are on while line is off.
             p->m_vecClicked = {{5, 2.5f}};
             return p;
         },
         "1000011000110"},
        {"closed curve, node 0",
         [] {
             CBezierCurve* c = Square();
             // On a closed curve node 0 has a neighbour on both sides, so separate is on. The open
             // curve in the next row loses it at the same node.
             c->m_vecSelected = {0};
             return c;
         },
         "0110000000110"},
        {"open curve, node 0",
         [] {
             CBezierCurve* c = Curve({Line({0, 0}, {10, 0}), Line({10, 0}, {10, 10})});
             c->m_vecSelected = {0};
             return c;
         },
         "0100000000110"},
        {"curve, marked line segment",
         [] {
             CBezierCurve* c = Square();
             c->m_vecClicked = {{5, 0}};
             return c;
         },
         "1000011000110"},
        {"curve, kinked inner node",
         [] {
             CBezierCurve* c = Kinked();
             c->m_vecSelected = {1};
             return c;
         },
         "0110000111110"},
        {"curve, symmetric vertical handles",
         [] {
             // The handles at (0,0) are (0,-1) and (0,1), equal and opposite, so symmetric is off
             // although the stored smooth type is 0: the geometry decides. Being vertical, they
             // have no finite slope to compare.
             CBezierCurve* c = Curve({Seg({0, -5}, {0, -4}, {0, -1}, {0, 0}), Seg({0, 0}, {0, 1}, {0, 4}, {0, 5})});
             c->m_vecSelected = {1};
             return c;
         },
         "0110000110110"},
        {"curve, cusp node",
         [] {
             CBezierCurve* c = Kinked(NODE_CUSP);
             c->m_vecSelected = {1};
             return c;
         },
         "0110000011110"},
        {"single line curve, both ends",
         [] {
             CBezierCurve* c = Curve({Line({0, 0}, {10, 0})});
             c->m_vecSelected = {0, 1};
             return c;
         },
         "0100000000111"},
        {"combined polyline and curve",
         [] {
             auto* k = new CCombineShape;
             CPolyLine* p = Poly(3);
             p->m_vecSelected = {0, 1};
             // Chosen nodes and a mark are set so that the zeros come from the mixed children and
             // not from an empty choice.
             p->m_vecClicked = {{5, 2}};
             CBezierCurve* c = Kinked();
             c->m_vecSelected = {0, 1};
             k->AddChild(p);
             k->AddChild(c);
             return k;
         },
         "0000000000000"},
        {"combined curves, two ends in two curves",
         [] {
             auto* k = new CCombineShape;
             CBezierCurve* a = Curve({Line({0, 0}, {10, 0})});
             CBezierCurve* b = Curve({Line({20, 0}, {12, 0})});
             // Node 1 is the end of each child, at (10,0) and (12,0). Two nodes are chosen in all,
             // yet align stays off, as do reverse and close, for a combined shape.
             a->m_vecSelected = {1};
             b->m_vecSelected = {1};
             k->AddChild(a);
             k->AddChild(b);
             return k;
         },
         "0101000000000"},
    };
    for (const Case& c : table) {
        std::unique_ptr<CBaseShape> s(c.make());
        // One side is a std::string, so the characters are compared and not the pointers.
        EXPECT_EQ(c.want, Enabled(s.get())) << c.what;
    }
    EXPECT_EQ("0000000000000", Enabled(nullptr));
}

// Each node command changes a copy that takes the path's place: one undo
// step whose undo and redo give back the path exactly.
TEST(NodeEditOpsTest, EachEditIsOneUndoStep)
{
    struct Case {
        const char* what;
        std::function<CBaseShape*()> make;
        UINT id;
        std::function<void(CBaseDoc&)> check;
    };
    // Gives null for an empty document. The checks that cast and use the result are therefore only
    // for edits that leave a shape behind.
    auto only = [](CBaseDoc& d) { return d.GetShapeVector().empty() ? nullptr : d.GetShapeVector()[0]; };
    const Case table[] = {
        {"polyline keeps two of four points",
         [] {
             CPolyLine* p = Poly(4);
             p->m_vecSelected = {1, 2};
             return p;
         },
         NODE_CMD_DELETE, [&](CBaseDoc& d) { EXPECT_EQ(2u, static_cast<CPolyLine*>(only(d))->GetPoints().size()); }},
        {"polyline with one point left goes",
         [] {
             CPolyLine* p = Poly(4);
             // Three of four points go, and the one left cannot form a line, so the whole shape is
             // expected to leave the document.
             p->m_vecSelected = {0, 1, 2};
             return p;
         },
         NODE_CMD_DELETE, [](CBaseDoc& d) { EXPECT_TRUE(d.GetShapeVector().empty()); }},
        {"closed curve: start and end count once",
         [] {
             CBezierCurve* c = Square();
             // Nodes 0 and 4 are one corner, so this removes two of the four corners and leaves
             // two. Counting them separately would leave one, and the curve would go.
             c->m_vecSelected = {0, 4, 1};
             return c;
         },
         NODE_CMD_DELETE, [&](CBaseDoc& d) { EXPECT_EQ(2, static_cast<CBezierCurve*>(only(d))->NodeCount()); }},
        {"closed curve: too few left",
         [] {
             CBezierCurve* c = Square();
             c->m_vecSelected = {0, 4, 1, 2};
             return c;
         },
         NODE_CMD_DELETE, [](CBaseDoc& d) { EXPECT_TRUE(d.GetShapeVector().empty()); }},
        {"smooth keeps handle lengths",
         [] {
             CBezierCurve* c = Kinked();
             c->m_vecSelected = {1};
             return c;
         },
         NODE_CMD_SMOOTH,
         [&](CBaseDoc& d) {
             auto* c = static_cast<CBezierCurve*>(only(d));
             const BEZIER_4POINTF &in = c->m_vecNodes[0], &out = c->m_vecNodes[1];
             EXPECT_TRUE(JointIsSmooth(in, out));
             // The incoming handle was (4,2) to (5,0), length √5, about 2.236. The next line
             // expects √17, about 4.123, for the outgoing one: smoothing may turn the handles but
             // not stretch them.
             EXPECT_NEAR(std::hypot(1.0, 2.0), std::hypot(in.p4.x - in.p3.x, in.p4.y - in.p3.y), 1e-4);
             EXPECT_NEAR(std::hypot(1.0, 4.0), std::hypot(out.p2.x - in.p4.x, out.p2.y - in.p4.y), 1e-4);
         }},
        {"symmetric makes both handles alike",
         [] {
             CBezierCurve* c = Kinked();
             c->m_vecSelected = {1};
             return c;
         },
         NODE_CMD_SYMMETRIC,
         [&](CBaseDoc& d) {
             auto* c = static_cast<CBezierCurve*>(only(d));
             EXPECT_TRUE(JointIsSymmetric(c->m_vecNodes[0], c->m_vecNodes[1]));
         }},
        {"cusp",
         [] {
             // Starts as smooth because the cusp command is off for a node that is already a cusp.
             CBezierCurve* c = Kinked(NODE_SMOOTH);
             c->m_vecSelected = {1};
             return c;
         },
         NODE_CMD_CUSP,
         [&](CBaseDoc& d) {
             auto* c = static_cast<CBezierCurve*>(only(d));
             EXPECT_EQ(NODE_CUSP, c->m_vecNodes[0].SmoothType);
             EXPECT_EQ(NODE_CUSP, c->m_vecNodes[1].SmoothType);
         }},
        {"merge two curves, the second reversed",
         [] {
             auto* k = new CCombineShape;
             CBezierCurve* a = Curve({Line({0, 0}, {10, 0})});
             // This curve runs from 20 to 12, so its chosen node is its last. Joined to the end of
             // the first curve, it has to be turned round for the path to run on to 20.
             CBezierCurve* b = Curve({Line({20, 0}, {12, 0})});
             a->m_vecSelected = {1};
             b->m_vecSelected = {1};
             k->AddChild(a);
             k->AddChild(b);
             return k;
         },
         NODE_CMD_MERGE,
         [&](CBaseDoc& d) {
             auto* k = static_cast<CCombineShape*>(only(d));
             // A failed ASSERT leaves only this lambda. The undo and redo rounds of the case still
             // run.
             ASSERT_EQ(1u, k->GetChildCount());
             auto* c = static_cast<CBezierCurve*>(k->GetChild(0));
             // The count is of records, not points: two records for the three points 0, 11 and 20.
             // It also guards the indexing below.
             ASSERT_EQ(2, c->NodeCount());
             EXPECT_EQ(0.0f, c->m_vecNodes[0].p1.x);
             // The joint lies midway between the two chosen ends: (10 + 12) / 2 = 11.
             EXPECT_EQ(11.0f, c->m_vecNodes[0].p4.x);
             EXPECT_EQ(11.0f, c->m_vecNodes[1].p1.x);
             EXPECT_EQ(20.0f, c->m_vecNodes[1].p4.x);
         }},
        {"close a polyline", [] { return Poly(3); }, NODE_CMD_CLOSE,
         [&](CBaseDoc& d) { EXPECT_TRUE(static_cast<CPolyLine*>(only(d))->IsClosed()); }},
        {"separate a closed curve at two nodes",
         [] {
             CBezierCurve* c = Square();
             c->m_vecSelected = {1, 3};
             return c;
         },
         NODE_CMD_SEPARATE, [&](CBaseDoc& d) { EXPECT_EQ(CAD_SHAPE_COMBINE, only(d)->GetShapeKind()); }},
    };
    for (const Case& c : table) {
        // A new window for each case starts the undo count from zero, so the count of 1 below
        // belongs to this command alone.
        CViewTestWindow w;
        // The raw pointer is kept for the selection only. The document owns the shape, and the
        // command may put another in its place, so it is not used after that.
        CBaseShape* shape = c.make();
        w.Doc().AddShape(std::unique_ptr<CBaseShape>(shape));
        w.Doc().SetSelection({shape});
        w.Command(ID_TOOL_EDITNODE);  // the node-edit tool
        // Taken after the tool switch, so that only the command itself lies between the two texts.
        const std::string before = DocText(w.Doc());
        ASSERT_TRUE(w.View().IsNodeCommandEnabled(c.id)) << c.what;
        w.Command(c.id);
        ASSERT_EQ(1u, w.Doc().GetCore()->GetUndoCount()) << c.what;
        EXPECT_TRUE(w.Doc().IsModified()) << c.what;
        c.check(w.Doc());
        const std::string after = DocText(w.Doc());
        // Without this, a command that recorded a step but changed nothing would pass the
        // comparisons below.
        EXPECT_NE(before, after) << c.what;
        // The second round shows that a redone step can be undone again with the same result.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(w.Doc().GetCore()->OnEditUndo()) << c.what;
            EXPECT_EQ(before, DocText(w.Doc())) << c.what;
            ASSERT_TRUE(w.Doc().GetCore()->OnEditRedo()) << c.what;
            EXPECT_EQ(after, DocText(w.Doc())) << c.what;
        }
    }
}

// The toolbar acts only with the node-edit tool; clicks of the tool choose
// nodes (Shift adds) and mark places on the outline.
TEST(NodeEditOpsTest, ToolChoosesNodesAndThePickToolGreysTheBar)
{
    CViewTestWindow w;
    CPolyLine* p = Poly(4);
    w.Doc().AddShape(std::unique_ptr<CBaseShape>(p));
    w.Doc().SetSelection({p});
    // By the rules alone an open polyline with nothing chosen has reverse and close on, so it is
    // the tool that keeps them off here.
    for (UINT id = NODE_CMD_ADD; id <= NODE_CMD_ALIGN; ++id)
        EXPECT_FALSE(w.View().IsNodeCommandEnabled(id)) << id;
    w.Command(ID_TOOL_EDITNODE);
    auto click = [&](float x, float y, UINT flags) {
        const CPoint at = w.At(x, y);
        w.Send(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON | flags);
        w.Send(WM_LBUTTONUP, at.x, at.y, flags);
    };
    // Node 1 is at (10,5) and node 3 at (30,5).
    click(10, 5, 0);
    click(30, 5, MK_SHIFT);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ((std::vector<int>{1, 3}), p->m_vecSelected);
    EXPECT_TRUE(w.View().IsNodeCommandEnabled(NODE_CMD_ALIGN));
    // Without Shift, a click on the outline away from a node drops the chosen nodes and leaves a
    // mark instead.
    click(5, 2.5f, 0);  // on the first segment
    EXPECT_TRUE(p->m_vecSelected.empty());
    ASSERT_EQ(1u, p->m_vecClicked.size());
    EXPECT_TRUE(w.View().IsNodeCommandEnabled(NODE_CMD_ADD));
    w.Command(NODE_CMD_ADD);
    ASSERT_EQ(1u, w.Doc().GetShapeVector().size());
    // The shape is fetched from the document again because the command replaced the one p points
    // to. Four points and the added one make five.
    EXPECT_EQ(5u, static_cast<CPolyLine*>(w.Doc().GetShapeVector()[0])->GetPoints().size());
    // Choosing nodes and marking places record no undo step, so the add is the only one.
    EXPECT_EQ(1u, w.Doc().GetCore()->GetUndoCount());
}
