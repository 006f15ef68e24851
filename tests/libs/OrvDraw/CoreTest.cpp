// Undo core: every record kind undone and redone, and the ownership sweep
// (run under AddressSanitizer: no leak, double free or dangling pointer).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Circle.h"
#include "Core.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "TestSupport.h"
#include "UndoRecords.h"

namespace {

// The box's X is its left edge: a circle of radius 1 centred at x = 5 gives X 4 and Width 2. The
// expected numbers below are worked out this way.
Gdiplus::RectF Box(const CBaseShape* s)
{
    return s->GetRectangle();
}

// Group the first two shapes, as the document's group edit does.
void GroupFirstTwo(TestDoc& doc)
{
    // The record holds the whole list before and after the edit, so the first copy must be taken
    // before any shape leaves the list.
    auto* p = new tagUndoShapeLists;
    p->listBefore = doc.list;
    auto* g = new CGroupShape();
    for (int i = 0; i < 2; ++i) {
        // The front is taken both times, because erasing the first shape moves the second one up.
        g->AddChild(doc.list.front());
        p->vecShapes.push_back(doc.list.front());
        doc.list.erase(doc.list.begin());
    }
    doc.list.insert(doc.list.begin(), g);
    p->pNewGroup = g;
    p->listAfter = doc.list;
    // Adding a record does not carry out the edit. The list already has its new state here, and
    // the record only makes it possible to go back and forth.
    doc.core->AddUndoItem(new CUND_Group(p));
}

// Parameter records name their shapes by id instead of pointer; the core looks the ids up when it
// undoes or redoes.
tagUndoShapeParams* Params(const CBaseShape* s)
{
    auto* p = new tagUndoShapeParams;
    p->vecGUID = {s->GetBaseID()};
    return p;
}

void DeleteFirst(TestDoc& doc)
{
    // The record goes to the core while the shape is still in the list, and p is written to
    // afterwards. That works only because the record keeps this same object, so adding it must
    // neither copy nor free it.
    auto* p = new tagUndoShapeLists;
    p->listBefore = doc.list;
    doc.core->AddUndoItem(new CUND_Delete(p));
    doc.list.erase(doc.list.begin());
    p->listAfter = doc.list;  // filled late, as deletion does
}

}  // namespace

TEST(CoreTest, ParameterRecordsRoundTrip)
{
    // One kind of edit: make wraps the parameters in its record, fill sets their values, and apply
    // does to the shape what the edit itself would do.
    struct Case {
        const char* what;
        std::function<CUND_Base*(tagUndoShapeParams*)> make;
        std::function<void(tagUndoShapeParams&)> fill;
        std::function<void(CBaseShape&, const tagUndoShapeParams&)> apply;
    };
    const std::vector<Case> cases = {
        {"move", [](auto* p) { return new CUND_Move(p); },
         [](auto& p) {
             p.fX = 3;
             p.fY = -2;
         },
         [](CBaseShape& s, const auto& p) { s.Move(p.fX, p.fY); }},
        {"rotate", [](auto* p) { return new CUND_Rotate(p); },
         [](auto& p) {
             p.fX = 1;
             p.fY = 1;
             p.dA = 33;
         },
         [](CBaseShape& s, const auto& p) { s.Rotate(p.fX, p.fY, p.dA); }},
        {"zoom", [](auto* p) { return new CUND_Zoom(p); },
         [](auto& p) {
             p.fX = 2;
             p.fY = 0;
             p.dA = 2.5;
             // A negative value beside a positive one, so undo has to reverse both signs.
             p.dB = -0.5;
         },
         [](CBaseShape& s, const auto& p) { s.Zoom(p.fX, p.fY, p.dA, p.dB); }},
        {"slope", [](auto* p) { return new CUND_Slope(p); },
         [](auto& p) {
             p.dA = 20;
             p.dB = 10;
         },
         [](CBaseShape& s, const auto& p) { s.Slope(p.fX, p.fY, p.dA, p.dB); }},
        {"mirror", [](auto* p) { return new CUND_Mirror(p); },
         [](auto& p) {
             p.fX = 4;
             p.nFlags = 3;
         },
         [](CBaseShape& s, const auto& p) { s.Mirror(p.fX, p.fY, p.nFlags); }},
        {"align", [](auto* p) { return new CUND_Align(p); },
         [](auto& p) {
             // Align has an offset per shape, matched by index, where move has one for all. The
             // list has one entry though two ids are given; the second id resolves to nothing and
             // needs none.
             p.vecOffX = {1.5f};
             p.vecOffY = {-4};
         },
         [](CBaseShape& s, const auto& p) { s.Move(p.vecOffX[0], p.vecOffY[0]); }},
    };
    for (const Case& c : cases) {
        // A fresh document for each case, so that the single undo and redo can only meet this
        // case's record.
        TestDoc doc;
        CBaseShape* s = doc.Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
        const Gdiplus::RectF before = Box(s);
        auto* p = new tagUndoShapeParams;
        p->vecGUID = {s->GetBaseID(), CBaseShape::MakeGUID()};  // the second no longer resolves
        c.fill(*p);
        // The edit is made by hand with the same values the record holds. Undo must then lead back
        // to the box taken before it, and redo to the one taken after, within float rounding.
        c.apply(*s, *p);
        const Gdiplus::RectF after = Box(s);
        doc.core->AddUndoItem(c.make(p));
        ASSERT_TRUE(doc.core->OnEditUndo()) << c.what;
        EXPECT_NEAR(Box(s).X, before.X, 1e-3) << c.what;
        EXPECT_NEAR(Box(s).Y, before.Y, 1e-3) << c.what;
        EXPECT_NEAR(Box(s).Width, before.Width, 1e-3) << c.what;
        EXPECT_NEAR(Box(s).Height, before.Height, 1e-3) << c.what;
        ASSERT_TRUE(doc.core->OnEditRedo()) << c.what;
        EXPECT_NEAR(Box(s).X, after.X, 1e-3) << c.what;
        EXPECT_NEAR(Box(s).Width, after.Width, 1e-3) << c.what;
        EXPECT_EQ(doc.core->GetLastGUIDs().front(), s->GetBaseID());
    }
}

TEST(CoreTest, ShapeParameterRecordsRoundTrip)
{
    TestDoc doc;
    auto* arc = static_cast<CEllipseArc*>(doc.Add(new CEllipseArc(Gdiplus::RectF(0, 10, 10, 10), 0, 90)));
    auto* rect = static_cast<CRectangle*>(doc.Add(new CRectangle(Gdiplus::RectF(0, 10, 10, 10))));
    auto* poly = static_cast<CPolygon*>(doc.Add(new CPolygon(Gdiplus::RectF(0, 10, 10, 10), 5)));
    auto* circ = static_cast<CCircle*>(doc.Add(new CCircle(0, 0, 1)));

    // The edits are made directly on the shapes and then recorded. The order of the values in
    // vecNew and vecOld depends on the record: start and end angle for the arc, four corners for
    // the rounding, the number of sides for the polygon, and centre x, centre y and radius for the
    // circle.
    auto* pa = Params(arc);
    pa->vecNew = {10, 200};
    pa->vecOld = {0, 90};
    arc->SetArcDegree(10, 200);
    doc.core->AddUndoItem(new CUND_Arc(pa));
    auto* pr = Params(rect);
    pr->vecNew = {50, 50, 50, 50};
    pr->vecOld = {0, 0, 0, 0};
    const int r50[4] = {50, 50, 50, 50};
    rect->SetRound(r50);
    doc.core->AddUndoItem(new CUND_Round(pr));
    auto* pp = Params(poly);
    pp->vecNew = {7};
    pp->vecOld = {5};
    poly->SetSides(7);
    doc.core->AddUndoItem(new CUND_Polygon(pp));
    auto* pc = Params(circ);
    pc->vecNew = {5, 5, 3};
    pc->vecOld = {0, 0, 1};
    circ->SetCircleProperty({5, 5}, 3);
    doc.core->AddUndoItem(new CUND_Circle(pc));

    // Undo returns false once nothing is left, which ends the loop with all four records undone,
    // the newest first.
    while (doc.core->OnEditUndo()) {
    }
    double s, e;
    arc->GetArcDegree(s, e);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(e, 90);
    int r[4];
    rect->GetRound(r);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(poly->GetSides(), 5);
    EXPECT_NEAR(Box(circ).Width, 2, 1e-3);
    while (doc.core->OnEditRedo()) {
    }
    arc->GetArcDegree(s, e);
    EXPECT_EQ(e, 200);
    rect->GetRound(r);
    EXPECT_EQ(r[3], 50);
    EXPECT_EQ(poly->GetSides(), 7);
    // Radius 3 again after redo, so the box is 6 wide; undone it was 2, from radius 1.
    EXPECT_NEAR(Box(circ).Width, 6, 1e-3);
}

TEST(CoreTest, ListRecordsRestoreOrderAndOwnShapesOutOfTheDocument)
{
    TestDoc doc;
    CBaseShape* a = doc.Add(new CCircle(0, 0, 1));
    CBaseShape* b = doc.Add(new CCircle(5, 0, 1));
    CBaseShape* c = doc.Add(new CCircle(9, 0, 1));
    // The list goes from a, b, c to group, c and then to c alone. Each undo takes one of these
    // steps back, and a third finds no record.
    GroupFirstTwo(doc);
    ASSERT_EQ(doc.list.size(), 2u);
    DeleteFirst(doc);  // the group goes
    ASSERT_EQ(doc.list, std::vector<CBaseShape*>({c}));
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_EQ(doc.list.size(), 2u);
    EXPECT_TRUE(doc.core->OnEditUndo());
    // Compares pointers: the very same shapes return in their old order, not copies of them.
    EXPECT_EQ(doc.list, std::vector<CBaseShape*>({a, b, c}));
    EXPECT_FALSE(doc.core->OnEditUndo());
    EXPECT_TRUE(doc.core->OnEditRedo());
    EXPECT_TRUE(doc.core->OnEditRedo());
    EXPECT_EQ(doc.list, std::vector<CBaseShape*>({c}));
    EXPECT_FALSE(doc.core->OnEditRedo());
    // The deleted group and its members now belong to the core only; its
    // destruction (the document's) frees them: AddressSanitizer checks.
}

TEST(CoreTest, NewEditAfterUndoDropsTheRedoBranchSafely)
{
    TestDoc doc;
    doc.Add(new CCircle(0, 0, 1));
    doc.Add(new CCircle(5, 0, 1));
    GroupFirstTwo(doc);
    EXPECT_TRUE(doc.core->OnEditUndo());  // the members are back in the list, the group out
    DeleteFirst(doc);                     // drops the group record: the group dies, its members live
    EXPECT_FALSE(doc.core->IsAbleToRedo());
    EXPECT_EQ(doc.list.size(), 1u);
    // Undo gave the two circles back and the first was deleted, so the one left is centred at x =
    // 5 with its left edge at 4. Reading its box also shows that it outlived the group.
    EXPECT_NEAR(Box(doc.list[0]).X, 4, 1e-3);
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_EQ(doc.list.size(), 2u);
}

TEST(CoreTest, ClearKeepsTheNewestStepsAndFreesTheRest)
{
    TestDoc doc;
    for (int i = 0; i < 5; ++i)
        doc.Add(new CCircle(float(i * 3), 0, 1));
    // Four of the five circles are deleted, one record each, which leaves one in the list.
    for (int i = 0; i < 4; ++i)
        DeleteFirst(doc);
    EXPECT_EQ(doc.core->GetUndoCount(), 4u);
    // Keeps the two newest records. The two older ones go, and with them the way back for the
    // first two circles, so undoing all that is left gives 1 + 2 = 3 shapes.
    doc.core->ClearUndoInfo(2);
    EXPECT_EQ(doc.core->GetUndoCount(), 2u);
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_FALSE(doc.core->OnEditUndo());
    EXPECT_EQ(doc.list.size(), 3u);
    // The two records just undone are waiting for redo at this point; a count of zero drops those
    // as well.
    doc.core->ClearUndoInfo(0);
    EXPECT_FALSE(doc.core->IsAbleToUndo());
    EXPECT_FALSE(doc.core->IsAbleToRedo());
}

TEST(CoreTest, ToCurveSwapsAtTopLevelAndInsideGroups)
{
    TestDoc doc;
    auto* g = new CGroupShape();
    auto* inner = new CRectangle(Gdiplus::RectF(0, 1, 1, 1));
    g->AddChild(inner);
    doc.Add(g);
    CBaseShape* top = doc.Add(new CCircle(5, 5, 1));
    // The first shape sits inside the group and the second directly in the document's list, so the
    // record has to find its shape in both places.
    for (CBaseShape* old : {static_cast<CBaseShape*>(inner), top}) {
        auto* p = new tagUndoToCurve;
        p->pOld = old;
        p->pNew = old->ToBezier();
        auto* rec = new CUND_ToCurve(p);
        // Here the record itself makes the swap, through its redo, before it is added. Adding
        // alone would leave the old shape in place.
        ASSERT_TRUE(rec->OnEditRedo(*doc.core));
        doc.core->AddUndoItem(rec);
    }
    EXPECT_EQ(g->GetChild(0)->GetShapeKind(), CAD_SHAPE_CURVE);
    EXPECT_EQ(doc.list[1]->GetShapeKind(), CAD_SHAPE_CURVE);
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_TRUE(doc.core->OnEditUndo());
    // Undo puts the original objects back, not shapes rebuilt from the curves.
    EXPECT_EQ(g->GetChild(0), inner);
    EXPECT_EQ(doc.list[1], top);
    // Only one of the two records is redone, the older one for the shape in the group. The test
    // thus ends with one swap done and one undone, and the core must free the replaced original of
    // the first and the unused curve of the second.
    EXPECT_TRUE(doc.core->OnEditRedo());
    EXPECT_EQ(g->GetChild(0)->GetShapeKind(), CAD_SHAPE_CURVE);
}

TEST(CoreTest, FillRecordsRestoreParameters)
{
    TestDoc doc;
    auto* f = new CFilledShape();
    f->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    FILLED_PARS a, b;
    a.sets[0].dSpacing = 1;
    // Half the spacing gives more hatch lines, so the line count tells which parameters the shape
    // was last filled with.
    b.sets[0].dSpacing = 0.5;
    f->SetParam(a);
    f->DoFill(0);
    doc.Add(f);
    const size_t linesA = f->GetHatchLines().size();
    // Old parameters, new parameters, then the shape. Undo has to fill again as well as set the
    // old values, because the line count is checked after it.
    auto* p = new tagUndoSetFill{a, b, f};
    f->SetParam(b);
    f->DoFill(0);
    doc.core->AddUndoItem(new CUND_SetFill(p));
    EXPECT_GT(f->GetHatchLines().size(), linesA);
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_EQ(f->GetHatchLines().size(), linesA);
    EXPECT_TRUE(f->GetParam() == a);

    // Wrapping a shape into a new filled shape, undone and dropped.
    CBaseShape* r = doc.Add(new CRectangle(Gdiplus::RectF(20, 10, 10, 10)));
    auto* pf = new tagUndoFill;
    // Taken while the rectangle is still in the list itself; two steps later it becomes a child of
    // the filled shape, which then takes its place at the end.
    pf->listBefore = doc.list;
    auto* nf = new CFilledShape();
    nf->AddChild(r);
    nf->SetParam(a);
    nf->DoFill(0);
    doc.list.back() = nf;
    pf->listAfter = doc.list;
    pf->vecShapes = {r};
    pf->pFilled = nf;
    doc.core->AddUndoItem(new CUND_Fill(pf));
    EXPECT_TRUE(doc.core->OnEditUndo());
    EXPECT_EQ(doc.list.back(), r);
    doc.core->ClearUndoInfo(0);  // the wrapper dies, the rectangle lives on
    EXPECT_EQ(doc.list.back(), r);
    EXPECT_NEAR(Box(r).X, 20, 1e-3);
}

TEST(CoreTest, CoreWithoutDocumentNeverDestroysShapes)
{
    // The test owns this circle, so a core that destroyed it would cause a double free at the end.
    auto s = std::make_unique<CCircle>(0, 0, 1);
    {
        CCore core(nullptr, nullptr);
        auto* p = new tagUndoShapeLists;
        p->listBefore = {s.get()};
        core.AddUndoItem(new CUND_Delete(p));
        // With no document there is no list to restore, so undo reports failure although a record
        // is there.
        EXPECT_FALSE(core.OnEditUndo());
        core.ClearUndoInfo(0);
    }
    // Reads the circle after the core is gone; had it been freed, AddressSanitizer would stop
    // here.
    EXPECT_NEAR(Box(s.get()).Width, 2, 1e-3);
}

TEST(CoreTest, LongGuidListsResolveInOnePass)
{
    TestDoc doc;
    auto* g = new CGroupShape();
    std::vector<GUID> ids;
    for (int i = 0; i < 20; ++i) {
        auto* c = new CCircle(float(i), 0, 0.5f);
        // Odd circles go into the group and even ones straight into the document, so neighbouring
        // ids in the list lie at different levels.
        if (i % 2)
            g->AddChild(c);
        else
            doc.Add(c);
        ids.push_back(c->GetBaseID());
    }
    doc.Add(g);
    ids.push_back(CBaseShape::MakeGUID());
    const std::vector<CBaseShape*> found = doc.core->ResolveGUIDs(ids);
    // One entry for each id, in the order asked: 20 circles and a null pointer for the made-up id.
    ASSERT_EQ(found.size(), 21u);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(found[i] ? found[i]->GetBaseID() : GUID{}, ids[i]) << i;
    EXPECT_EQ(found[20], nullptr);
    auto* p = new tagUndoShapeParams;
    p->vecGUID = ids;
    p->fX = 1;
    doc.core->AddUndoItem(new CUND_Move(p));
    ASSERT_TRUE(doc.core->OnEditUndo());  // a move of +1 undone, in and out of the group
    // The shapes were never moved; the record only says they were, so undo shifts them by -1.
    // Circle 3 with radius 0.5 starts at 2.5 and ends at 1.5, inside the group; circle 4 goes from
    // 3.5 to 2.5 outside it.
    EXPECT_NEAR(found[3]->GetRectangle().X, 2.5 - 1, 1e-4);
    EXPECT_NEAR(found[4]->GetRectangle().X, 3.5 - 1, 1e-4);
}
