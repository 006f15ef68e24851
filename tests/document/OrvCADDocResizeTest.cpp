
#include "DocFixture.h"

namespace {

// Links follower to lead (the lead's linked shapes follow it).
void Link(CBaseShape* lead, CBaseShape* follower)
{
    lead->m_vecLinkGUID.push_back(follower->GetBaseID());
    follower->m_nLinkFlag = 1;
    follower->m_guidMaster = lead->GetBaseID();
}

}  // namespace

// A resize takes along the master of a selected linked shape, and the
// followers of a lone lead shape keep their offset from it; undo and redo
// restore every shape the resize changed.
TEST_F(DocFixture, ResizeCarriesLinkedShapesAndUndoRestoresThem)
{
    CBaseShape* lead = Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 5)));
    CBaseShape* follower = Add(new CRectangle(Gdiplus::RectF(40, 10, 20, 5)));
    CBaseShape* circle = Add(new CCircle(100, 0, 5));  // another kind: does not follow
    Link(lead, follower);
    Link(lead, circle);
    lead->m_bFollow = 1;

    struct Case {
        const char* what;
        CBaseShape* selected;
        Gdiplus::RectF follower;  // after the resize
    } cases[] = {
        // Lead and follower both double about their own top-left corners.
        {"lead", lead, Gdiplus::RectF(40, 10, 40, 10)},
        // The follower selected: its master doubles about the same point.
        {"linked", follower, Gdiplus::RectF(40, 10, 40, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_doc.ClearSelection();
        m_doc.SelectShape(c.selected, false);
        const Snapshot start = Take(m_doc);
        m_doc.ResizeSelection({c.selected->GetRectangle().X, c.selected->GetRectangle().Y}, 2, 2, true);
        const Snapshot resized = Take(m_doc);
        ExpectSame({{follower->GetBaseID()}, {c.follower}}, {{follower->GetBaseID()}, {follower->GetRectangle()}},
                   "follower");
        EXPECT_NEAR(40, lead->GetRectangle().Width, 1e-3);
        EXPECT_NEAR(10, circle->GetRectangle().Width, 1e-3);
        ASSERT_TRUE(m_doc.OnEditUndo());
        ExpectSame(start, Take(m_doc), "undo");
        ASSERT_TRUE(m_doc.OnEditRedo());
        ExpectSame(resized, Take(m_doc), "redo");
        ASSERT_TRUE(m_doc.OnEditUndo());
    }
}

// A live resize brings the lead to the size asked and its followers with
// the lead's factors; a side already within 0.001 of the target stays.
TEST_F(DocFixture, LiveResizeFollowsTheLead)
{
    CBaseShape* lead = Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 5)));
    CBaseShape* follower = Add(new CRectangle(Gdiplus::RectF(40, 10, 10, 10)));
    Link(lead, follower);
    lead->m_bFollow = 1;
    m_doc.SelectShape(lead, false);
    m_doc.ResizeSelectionLive({0, 10}, 30, 5.0005);
    EXPECT_NEAR(30, lead->GetRectangle().Width, 1e-3);
    EXPECT_NEAR(5, lead->GetRectangle().Height, 1e-4);
    EXPECT_NEAR(15, follower->GetRectangle().Width, 1e-3);
    EXPECT_NEAR(10, follower->GetRectangle().Height, 1e-4);
    EXPECT_NEAR(40, follower->GetRectangle().X, 1e-3);
    EXPECT_FALSE(m_doc.IsAbleToUndo());
}
