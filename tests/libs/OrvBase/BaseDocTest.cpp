#include "BaseDoc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "Rectangle.h"
#include "UndoRecords.h"

namespace {

CBaseShape* AddRect(CBaseDoc& doc, float x)
{
    doc.AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(x, 10, 5, 5)));
    return doc.GetShapeVector().back();
}

}  // namespace

TEST(BaseDocTest, DeletionUndoesAndRedoesWithTheModifiedFlag)
{
    CBaseDoc doc;
    CBaseShape* a = AddRect(doc, 0);
    CBaseShape* b = AddRect(doc, 10);
    doc.SetSelection({a, b});
    ASSERT_FALSE(doc.IsModified());

    auto* p = new tagUndoShapeLists;
    p->listBefore = doc.GetShapeVector();
    doc.GetCore()->AddUndoItem(new CUND_Delete(p));
    doc.SetShapeVector({b});
    p->listAfter = doc.GetShapeVector();
    EXPECT_TRUE(doc.IsModified());
    // The deleted shape left the selection with the list, flag and all.
    EXPECT_EQ(std::vector<CBaseShape*>{b}, doc.GetSelection());
    EXPECT_FALSE(a->IsSelected());

    ASSERT_TRUE(doc.GetCore()->OnEditUndo());
    EXPECT_EQ((std::vector<CBaseShape*>{a, b}), doc.GetShapeVector());
    EXPECT_EQ(a, doc.FindShapeByGUID(a->GetBaseID()));
    // Back, but not selected: its flag agrees with the list.
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    ASSERT_TRUE(doc.GetCore()->OnEditRedo());
    EXPECT_EQ(std::vector<CBaseShape*>{b}, doc.GetShapeVector());
    // Destruction frees the deleted shape through the core (AddressSanitizer
    // reports a leak or a double free otherwise).
}

TEST(BaseDocTest, SelectionTakesOnlyShapesOfTheListOnce)
{
    CBaseDoc doc;
    CBaseShape* a = AddRect(doc, 0);
    CRectangle stranger(Gdiplus::RectF(0, 0, 1, 1));
    CBaseShape* b = AddRect(doc, 10);
    doc.SetSelection({a, nullptr, &stranger, a});
    EXPECT_EQ(std::vector<CBaseShape*>{a}, doc.GetSelection());
    // The shapes' own flags follow the list (edits and marks read them).
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(stranger.IsSelected());
    doc.SetSelection({b});
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    doc.ClearSelection();
    EXPECT_FALSE(b->IsSelected());
    // A long list (a band over many shapes) follows the same rules.
    doc.SetSelection({b, a, b, a, &stranger, nullptr, b, a, b});
    EXPECT_EQ((std::vector<CBaseShape*>{b, a}), doc.GetSelection());
    EXPECT_FALSE(stranger.IsSelected());
    doc.AddShape(nullptr);
    EXPECT_EQ(2u, doc.GetShapeVector().size());
}

TEST(BaseDocTest, NewDocumentEmptiesListSelectionAndUndo)
{
    CBaseDoc doc;
    CBaseShape* a = AddRect(doc, 0);
    doc.SetSelection({a});
    auto* p = new tagUndoShapeLists;
    p->listBefore = doc.GetShapeVector();
    doc.GetCore()->AddUndoItem(new CUND_Delete(p));
    doc.SetShapeVector({});
    AddRect(doc, 3);

    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_TRUE(doc.GetShapeVector().empty());
    EXPECT_TRUE(doc.GetSelection().empty());
    EXPECT_FALSE(doc.GetCore()->IsAbleToUndo());
    EXPECT_FALSE(doc.IsModified());
    // The fresh core still marks the document modified.
    doc.GetCore()->AddUndoItem(new CUND_Delete(new tagUndoShapeLists));
    EXPECT_TRUE(doc.IsModified());
}

// The views take a list of an unchanged revision as it stands, so every
// change must give a new one, and what leaves the list alone must not.
TEST(BaseDocTest, EveryChangeOfTheListGivesItANewRevision)
{
    struct CListDoc : CBaseDoc {
        void Reverse() { std::reverse(ShapeList().begin(), ShapeList().end()); }
    };
    CListDoc doc, other;
    EXPECT_NE(doc.GetShapeListRevision(), other.GetShapeListRevision());
    CRectangle stranger(Gdiplus::RectF(0, 0, 1, 1));
    const struct {
        const char* what;
        std::function<void()> change;
        bool changes;
    } cases[] = {
        {"add", [&] { AddRect(doc, 0); }, true},
        {"add several",
         [&] {
             doc.AddShapes({new CRectangle(Gdiplus::RectF(1, 1, 2, 2)), nullptr});
         },
         true},
        {"add nothing", [&] { doc.AddShape(nullptr); }, false},
        {"select", [&] { doc.SetSelection(doc.GetShapeVector()); }, false},
        {"reorder in place", [&] { doc.Reverse(); }, true},
        {"set the list", [&] { doc.SetShapeVector({doc.GetShapeVector().front()}); }, true},
        {"undo", [&] { doc.GetCore()->OnEditUndo(); }, true},
        {"delete one", [&] { doc.DeleteShapeByUUID(doc.GetShapeVector().back()->GetBaseID()); }, true},
        {"delete a stranger", [&] { doc.DeleteSelShape(&stranger); }, false},
        {"empty", [&] { doc.DeleteContents(); }, true},
    };
    // The undo case takes back this recorded change.
    auto* p = new tagUndoShapeLists;
    for (const auto& c : cases) {
        if (std::string(c.what) == "set the list") {
            p->listBefore = doc.GetShapeVector();
            doc.GetCore()->AddUndoItem(new CUND_Delete(p));
        }
        const uint64_t before = doc.GetShapeListRevision();
        c.change();
        if (std::string(c.what) == "set the list")
            p->listAfter = doc.GetShapeVector();
        EXPECT_EQ(c.changes, doc.GetShapeListRevision() != before) << c.what;
        EXPECT_NE(other.GetShapeListRevision(), doc.GetShapeListRevision()) << c.what;
    }
}
