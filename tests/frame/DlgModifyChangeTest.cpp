// The transform pane on a real drawing document and view: each page's
// transform, its limits, apply-to-copy with its undo step, the tabs and the
// document's notices reaching the pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "Button.h"
#include "DlgModifyChange.h"
#include "DocFrameLink.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "ViewFrameCalls.h"
#include "ViewTestWindow.h"

namespace {

// Forwards the document's notices to the pane, as the frame's link does.
class CPaneLink : public CDocFrameLink {
public:
    // Holds a reference, so the pane has to outlive the link or the link has to be uninstalled
    // first.
    explicit CPaneLink(CDlgModifyChange& pane) : m_pane(pane) {}
    void RefreshObjectList(int) override {}
    void SetStatusText(const CString&) override {}
    void OnLastDocumentClosed() override {}
    void DocumentGone(CDocument* doc) override { m_pane.ForgetDocument(doc); }
    // The document goes along with the notice, so the pane can drop notices of a document it is
    // not bound to.
    void RefreshTransformPages(CDocument* doc) override { m_pane.NotifyRefresh(doc); }
    void EnableTransformPages(CDocument* doc, bool bEnable) override { m_pane.NotifyEnable(doc, bEnable); }

private:
    CDlgModifyChange& m_pane;
};

// The frame's side of the views: a view going unbinds the pane.
class CPaneViewCalls : public CViewFrameCalls {
public:
    explicit CPaneViewCalls(CDlgModifyChange& pane) : m_pane(pane) {}
    void ViewGone(CView* pView) override { m_pane.ForgetView(pView); }

private:
    CDlgModifyChange& m_pane;
};

// Binds one document, its view and the pane together through the two static hooks. Member order
// matters: the pane is built after the window and before the link and view calls that refer to it,
// and so is destroyed before the window that takes the document along.
class DlgModifyChangeTest : public ::testing::Test {
protected:
    DlgModifyChangeTest() : m_doc(new COrvCADDoc), m_win(400, 300, m_doc), m_link(m_pane)
    {
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        COrvCADDoc::SetFrameLink(&m_link);
        CViewFrameCalls::Install(&m_viewCalls);
        m_pane.SetDocView(m_doc, &m_win.View());
        m_pane.CreatePane(nullptr);
    }
    ~DlgModifyChangeTest() override
    {
        // Both hooks come out before the members are destroyed. The window, and the document with
        // it, goes after the pane, so a notice sent then would reach a dead pane.
        COrvCADDoc::SetFrameLink(nullptr);
        CViewFrameCalls::Install(nullptr);
        kvt::SetMessageBoxHandler(m_prevBox);
    }

    // A w x h rectangle with its bottom-left corner at (x, y), selected.
    CBaseShape* AddSelected(float x, float y, float w, float h)
    {
        // RectF's Y holds the top edge here, with y growing upwards: a 20 x 10 box at (0, 0) is
        // stored with Y = 10, and its bottom is Y - Height = 0.
        auto* r = new CRectangle(Gdiplus::RectF(x, y + h, w, h));
        // The document takes ownership; the raw pointer stays usable for as long as the document
        // keeps the shape.
        m_doc->AddShape(std::unique_ptr<CBaseShape>(r));
        m_doc->SelectShape(r, false);
        // Apply-to-copy does nothing while this flag is 0, so a selection made for a test has to
        // set it as well.
        m_win.View().m_bTrackerShown = 1;
        Pump();
        return r;
    }
    static void Pump() { QApplication::processEvents(); }
    static void Type(CWnd& page, int id, const wchar_t* text) { page.SetDlgItemText(id, text); }
    static CString Text(CWnd& page, int id)
    {
        CString s;
        page.GetDlgItemText(id, s);
        return s;
    }
    // Clicks through the real button object, then runs pending events so that the results can be
    // read at once. A failed ASSERT leaves this helper but not the calling test.
    static void Click(CWnd& page, int id)
    {
        auto* b = dynamic_cast<CButton*>(page.GetDlgItem(id));
        ASSERT_NE(b, nullptr) << id;
        b->Click();
        Pump();
    }
    static bool Enabled(CWnd& page, int id) { return page.GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    Gdiplus::RectF Box(CBaseShape* s) const { return s->GetRectangle(); }
    // Compares with the bottom edge, worked out as Y - Height: a box with Y = 30 and Height = 10
    // has its bottom at 20. The tolerance absorbs float rounding from the transforms.
    static void ExpectBox(const Gdiplus::RectF& r, float left, float bottom, float w, float h, const char* where)
    {
        EXPECT_NEAR(r.X, left, 1e-3) << where;
        EXPECT_NEAR(r.Y - r.Height, bottom, 1e-3) << where;
        EXPECT_NEAR(r.Width, w, 1e-3) << where;
        EXPECT_NEAR(r.Height, h, 1e-3) << where;
    }
    size_t Count() const { return m_doc->GetShapeVector().size(); }

    COrvCADDoc* m_doc;  // ends with the view
    CViewTestWindow m_win;
    CDlgModifyChange m_pane;
    CPaneLink m_link;
    CPaneViewCalls m_viewCalls{m_pane};
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

TEST_F(DlgModifyChangeTest, AFreshPaneShowsMoveWithZerosAndTheCentreCheckedAndWaitsForASelection)
{
    EXPECT_EQ(m_pane.GetCurrentTab(), 1);
    // A page inside a hidden pane does not count as visible, so the check is made to matter only
    // when the pane itself is shown.
    EXPECT_TRUE(m_pane.m_pageMove.IsWindowVisible() || !m_pane.IsWindowVisible());
    for (int tab = 2; tab <= 5; ++tab)
        EXPECT_FALSE(m_pane.GetPage(tab)->IsWindowVisible()) << tab;
    CDlgModifyChangeMove& move = m_pane.m_pageMove;
    EXPECT_EQ(Text(move, IDC_EDIT_X), CString(L"0.000"));
    EXPECT_EQ(Text(move, IDC_EDIT_Y), CString(L"0.000"));
    // Reference points are numbered from 0, the bottom-left corner, to 8, the centre.
    EXPECT_EQ(move.GetCheckedRef(), 8);
    EXPECT_FALSE(Enabled(move, IDC_BTN_APPLY));
    EXPECT_EQ(Text(m_pane.m_pageMirror, IDC_EDIT_X), CString(L"100"));
    EXPECT_TRUE(Enabled(m_pane.m_pageMirror, IDC_EDIT_X)) << "percentages can be typed ahead";

    AddSelected(0, 0, 20, 10);
    EXPECT_TRUE(Enabled(move, IDC_BTN_APPLY)) << "the selection's notices reach the page";
    EXPECT_EQ(Text(move, IDC_EDIT_X), CString(L"10.000")) << "the centre is shown";
    EXPECT_EQ(Text(move, IDC_EDIT_Y), CString(L"5.000"));
}

TEST_F(DlgModifyChangeTest, MoveAbsolutePutsTheReferencePointThereOnceAndRelativeMovesEachTime)
{
    CBaseShape* r = AddSelected(0, 0, 20, 10);
    CDlgModifyChangeMove& move = m_pane.m_pageMove;
    // The button's offset from IDC_REF_FIRST is the reference number, so this one checks point 0.
    Click(move, IDC_REF_FIRST);  // bottom left
    EXPECT_EQ(move.GetCheckedRef(), 0);
    EXPECT_EQ(Text(move, IDC_EDIT_X), CString(L"0.000"));
    Type(move, IDC_EDIT_X, L"10");
    Type(move, IDC_EDIT_Y, L"20");
    Click(move, IDC_BTN_APPLY);
    ExpectBox(Box(r), 10, 20, 20, 10, "absolute");
    // The corner already lies at (10, 20), so the absolute target asks for no further movement.
    Click(move, IDC_BTN_APPLY);
    ExpectBox(Box(r), 10, 20, 20, 10, "a second apply");

    Click(move, IDC_CHK_RELATIVE);
    // Relative mode turns the fields into offsets and resets them to a bare 0, unlike the three
    // decimals of a position.
    EXPECT_EQ(Text(move, IDC_EDIT_X), CString(L"0"));
    EXPECT_EQ(Text(move, IDC_EDIT_Y), CString(L"0"));
    Type(move, IDC_EDIT_X, L"5");
    Click(move, IDC_BTN_APPLY);
    Click(move, IDC_BTN_APPLY);
    // Two applies of 5 take the left edge from 10 to 20; the y offset is still 0, so the bottom
    // stays at 20.
    ExpectBox(Box(r), 20, 20, 20, 10, "relative twice");
    m_doc->OnEditUndo();
    ExpectBox(Box(r), 15, 20, 20, 10, "one apply is one undo step");
}

TEST_F(DlgModifyChangeTest, RotateTurnsAboutTheCheckedPointAndRefusesACentreOutOfRange)
{
    CBaseShape* r = AddSelected(0, 0, 20, 10);
    m_pane.SelectTab(2);
    CDlgModifyChangeRotate& rot = m_pane.m_pageRotate;
    Click(rot, IDC_REF_ROTATE_FIRST);  // about the bottom-left corner
    EXPECT_EQ(Text(rot, IDC_EDIT_X), CString(L"0.000"));
    Type(rot, IDC_EDIT_ANGLE, L"90");
    Click(rot, IDC_BTN_APPLY);
    // The corner (20, 0) turns to (0, 20) and (0, 10) turns to (-10, 0), so the box covers x from
    // -10 to 0 and y from 0 to 20.
    ExpectBox(Box(r), -10, 0, 10, 20, "90 degrees anticlockwise about (0, 0)");

    const Gdiplus::RectF before = Box(r);
    // Both signs are tried at the bound itself. NaN is in the list because it compares false with
    // any limit, so a simple range comparison could let it through.
    for (const wchar_t* x : {L"30000", L"-30000", L"nan"}) {
        Type(rot, IDC_EDIT_X, x);
        Click(rot, IDC_BTN_APPLY);
        ExpectBox(Box(r), before.X, before.Y - before.Height, before.Width, before.Height, "refused centre");
    }
    EXPECT_EQ(m_boxes.size(), 3u);
    EXPECT_EQ(Count(), 1u);
    // The value just inside 30000 must pass without a fourth message. The angle of 0 keeps the box
    // where it is for the steps below.
    Type(rot, IDC_EDIT_X, L"29999.99");
    Type(rot, IDC_EDIT_ANGLE, L"0");
    Click(rot, IDC_BTN_APPLY);
    EXPECT_EQ(m_boxes.size(), 3u) << "the limit itself is accepted";

    // After a move on the Move page the Rotate page shows the moved centre.
    m_pane.SelectTab(1);
    Click(m_pane.m_pageMove, IDC_CHK_RELATIVE);
    Type(m_pane.m_pageMove, IDC_EDIT_X, L"100");
    Click(m_pane.m_pageMove, IDC_BTN_APPLY);
    m_pane.SelectTab(2);
    Click(rot, IDC_REF_ROTATE_FIRST + 8);
    // The turned box has its centre at (-5, 10); the relative move by 100 brings it to (95, 10).
    EXPECT_EQ(Text(rot, IDC_EDIT_X), CString(L"95.000"));
    EXPECT_EQ(Text(rot, IDC_EDIT_Y), CString(L"10.000"));
}

TEST_F(DlgModifyChangeTest, SlopeClampsAtNinetyDegreesAndShearsXThenY)
{
    // The factor is the negated tangent: 45 degrees gives -1. Towards 90 degrees the tangent grows
    // without bound, so its size is held at 1000.
    EXPECT_FLOAT_EQ(CDlgModifyChangeSlope::ShearFactor(90), -1000);
    EXPECT_FLOAT_EQ(CDlgModifyChangeSlope::ShearFactor(-90), 1000);
    EXPECT_NEAR(CDlgModifyChangeSlope::ShearFactor(45), -1, 1e-6);

    CBaseShape* r = AddSelected(0, 0, 20, 10);
    m_pane.SelectTab(5);
    CDlgModifyChangeSlope& slope = m_pane.m_pageSlope;
    Type(slope, IDC_EDIT_X, L"10");
    Type(slope, IDC_EDIT_Y, L"10");
    Click(slope, IDC_BTN_APPLY);
    const Gdiplus::RectF both = Box(r);
    // The tangent of 10 degrees is about 0.176, so shearing a box 10 high widens it by about 1.76,
    // to 21.76. The loose bounds only need to tell a shear from rounding.
    EXPECT_GT(both.Width, 20.5f);
    EXPECT_GT(both.Height, 10.5f);
    // Two steps: the y shear goes first on undo, then the x shear.
    m_doc->OnEditUndo();
    EXPECT_NEAR(Box(r).Height, 10, 1e-3) << "x shear left";
    EXPECT_GT(Box(r).Width, 20.5f);
    m_doc->OnEditUndo();
    ExpectBox(Box(r), 0, 0, 20, 10, "both undone");
}

TEST_F(DlgModifyChangeTest, SizeKeepsProportionsWhileLockedAndLeavesASideWithoutSize)
{
    CBaseShape* r = AddSelected(0, 0, 10, 5);
    m_pane.SelectTab(4);
    CDlgModifyChangeSize& size = m_pane.m_pageSize;
    EXPECT_EQ(Text(size, IDC_EDIT_X), CString(L"10.000"));
    EXPECT_EQ(Text(size, IDC_EDIT_Y), CString(L"5.000"));
    ASSERT_TRUE(size.IsLocked());
    Click(size, IDC_REF_FIRST);
    Type(size, IDC_EDIT_X, L"20");
    // With the lock on, typing a width rewrites the height in the same ratio: 10 to 20 doubles it,
    // so 5 becomes 10.
    EXPECT_EQ(Text(size, IDC_EDIT_Y), CString(L"10.000"));
    Click(size, IDC_BTN_APPLY);
    ExpectBox(Box(r), 0, 0, 20, 10, "resized about the bottom left");

    Click(size, IDC_BTN_LOCK);
    EXPECT_FALSE(size.IsLocked());
    Type(size, IDC_EDIT_X, L"30");
    EXPECT_EQ(Text(size, IDC_EDIT_Y), CString(L"10.000")) << "unlocked: the height stays";

    // A flat selection: its height keeps 0 whatever is typed.
    m_doc->ClearSelection();
    CBaseShape* flat = AddSelected(0, 50, 10, 0);
    // Reads the new selection into the page, so that the sizes typed next are applied against the
    // flat shape and not the earlier rectangle.
    m_pane.m_pageSize.RefreshFromSelection();
    Type(size, IDC_EDIT_X, L"20");
    Type(size, IDC_EDIT_Y, L"5");
    Click(size, IDC_BTN_APPLY);
    const Gdiplus::RectF f = Box(flat);
    // No finite factor turns a height of 0 into 5, so that side is left alone while the width
    // still goes from 10 to 20.
    EXPECT_NEAR(f.Height, 0, 1e-3);
    EXPECT_NEAR(f.Width, 20, 1e-3);
}

TEST_F(DlgModifyChangeTest, MirrorRefusesSizesOutOfRangeAndRecordsEvenAtOneHundredPercent)
{
    CBaseShape* r = AddSelected(0, 0, 10, 10);
    m_pane.SelectTab(3);
    CDlgModifyChangeMirror& mir = m_pane.m_pageMirror;
    // The page starts locked, and typing x would overwrite y. Unlocking lets a row test one bad
    // side beside a good one.
    Click(mir, IDC_BTN_LOCK);  // x and y typed apart
    const struct {
        // Each row has one side out of range and 100 on the other, so both fields are checked on
        // their own: too small, too large and negative.
        const wchar_t *x, *y;
    } refused[] = {{L"0.005", L"100"}, {L"100", L"0.005"}, {L"300001", L"100"}, {L"100", L"-50"}};
    for (const auto& c : refused) {
        Type(mir, IDC_EDIT_X, c.x);
        Type(mir, IDC_EDIT_Y, c.y);
        Click(mir, IDC_BTN_APPLY);
        ExpectBox(Box(r), 0, 0, 10, 10, "refused");
    }
    EXPECT_EQ(m_boxes.size(), std::size(refused));
    // A refusal must come before anything is recorded, otherwise undo would offer an empty step.
    EXPECT_FALSE(m_doc->IsAbleToUndo());

    Type(mir, IDC_EDIT_X, L"100");
    Type(mir, IDC_EDIT_Y, L"100");
    Click(mir, IDC_BTN_APPLY);
    EXPECT_TRUE(m_doc->IsAbleToUndo()) << "a resize by 1 is still a step";
    ExpectBox(Box(r), 0, 0, 10, 10, "100 %");

    Click(mir, IDC_BTN_LOCK);
    Type(mir, IDC_EDIT_X, L"50");
    EXPECT_EQ(Text(mir, IDC_EDIT_Y), CString(L"50")) << "locked: y follows x";
    Click(mir, IDC_REF_FIRST);
    Click(mir, IDC_BTN_MIRROR_X);
    EXPECT_EQ(mir.GetMirrorFlags(), 1);
    Click(mir, IDC_BTN_APPLY);
    // Halved about (0, 0), then mirrored about x = 0.
    ExpectBox(Box(r), -5, 0, 5, 5, "scaled and mirrored");
    // The box alone could also come from a plain move to the left, so the shape's own mirror bit
    // is checked too.
    EXPECT_EQ(r->GetMirrorFlag() & 1, 1u);
}

// Makes a copy from a copy on two pages, so that the undo steps can be told apart by the shape
// count: 3, then 2, then 1.
TEST_F(DlgModifyChangeTest, ApplyToCopyAppendsTransformedCopiesThatOneUndoTakesAway)
{
    CBaseShape* r = AddSelected(0, 0, 20, 10);
    CDlgModifyChangeMove& move = m_pane.m_pageMove;
    Click(move, IDC_CHK_RELATIVE);
    Type(move, IDC_EDIT_X, L"30");
    Click(move, IDC_BTN_APPLY_COPY);
    ASSERT_EQ(Count(), 2u);
    ExpectBox(Box(r), 0, 0, 20, 10, "the source stays");
    CBaseShape* copy = m_doc->GetShapeVector().back();
    ExpectBox(Box(copy), 30, 0, 20, 10, "the copy moved");
    // The selection passes from the source to the copy, which makes the copy the source of the
    // next apply-to-copy.
    EXPECT_EQ(m_doc->GetSelShapeArray(), std::vector<CBaseShape*>{copy});

    // The Mirror page's copy, then both undone one step each.
    m_pane.SelectTab(3);
    Type(m_pane.m_pageMirror, IDC_EDIT_X, L"200");
    Click(m_pane.m_pageMirror, IDC_BTN_APPLY_COPY);
    ASSERT_EQ(Count(), 3u);
    // 200 percent of the copy's width of 20 gives 40.
    EXPECT_NEAR(Box(m_doc->GetShapeVector().back()).Width, 40, 1e-3);
    ExpectBox(Box(copy), 30, 0, 20, 10, "the mirror page's source stays");
    m_doc->OnEditUndo();
    EXPECT_EQ(Count(), 2u);
    m_doc->OnEditUndo();
    EXPECT_EQ(Count(), 1u);
    ExpectBox(Box(r), 0, 0, 20, 10, "back to the start");

    // Without the selection's tracker nothing is copied.
    m_doc->SelectShape(r, false);
    m_win.View().m_bTrackerShown = 0;
    for (int tab = 1; tab <= 5; ++tab)
        Click(*m_pane.GetPage(tab), IDC_BTN_APPLY_COPY);
    EXPECT_EQ(Count(), 1u);
}

// Runs each bad text through both buttons of the five pages. A page must refuse the text outright,
// since a lenient parse would turn abc into 0 or 12abc into 12 and transform the shape.
TEST_F(DlgModifyChangeTest, TextThatIsNoFiniteNumberChangesNothingOnAnyPage)
{
    CBaseShape* r = AddSelected(0, 0, 20, 10);
    // Unlocked so that the bad x text cannot rewrite the y field.
    Click(m_pane.m_pageMirror, IDC_BTN_LOCK);  // the typed sides apart
    Click(m_pane.m_pageSize, IDC_BTN_LOCK);
    // Each refused click says so; letters and an empty field are no zero.
    for (const wchar_t* bad : {L"nan", L"inf", L"1e39", L"abc", L"", L"12abc", L"1,5"})
        for (int tab = 1; tab <= 5; ++tab) {
            m_boxes.clear();
            CDlgModifyChangePage& page = *m_pane.GetPage(tab);
            Type(page, IDC_EDIT_X, bad);
            Type(page, IDC_EDIT_Y, L"1");
            // On the Rotate page x and y are the centre, so they get valid numbers and the bad
            // text goes into the angle.
            if (tab == 2) {
                Type(page, IDC_EDIT_X, L"1");
                Type(page, IDC_EDIT_ANGLE, bad);
            }
            if (tab == 5)
                Type(page, IDC_EDIT_Y, L"0");
            Click(page, IDC_BTN_APPLY);
            Click(page, IDC_BTN_APPLY_COPY);
            ExpectBox(Box(r), 0, 0, 20, 10, ("refused text on page " + std::to_string(tab)).c_str());
            EXPECT_EQ(Count(), 1u) << tab;
            // One message for Apply and one for the copy; the list is cleared for each page and
            // text.
            EXPECT_EQ(m_boxes.size(), 2u) << tab;
        }
    EXPECT_FALSE(m_doc->IsAbleToUndo());
}

TEST_F(DlgModifyChangeTest, ArrowKeysCycleTheTabsAndWrap)
{
    auto key = [&](WPARAM vk) {
        // The message is addressed to an edit field on the Move page, whichever tab is current, as
        // the pane sees keys before the control does.
        MSG msg{m_pane.m_pageMove.GetDlgItem(IDC_EDIT_X)->m_hWnd, WM_KEYDOWN, vk, 0, 0, {0, 0}};
        EXPECT_FALSE(m_pane.PreTranslateMessage(&msg)) << "the key goes on";
        Pump();
    };
    key(VK_LEFT);
    EXPECT_EQ(m_pane.GetCurrentTab(), 5);
    // Page visibility can be tested only once the pane itself is shown.
    m_pane.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_TRUE(m_pane.m_pageSlope.IsWindowVisible());
    EXPECT_FALSE(m_pane.m_pageMove.IsWindowVisible());
    key(VK_RIGHT);
    EXPECT_EQ(m_pane.GetCurrentTab(), 1);
    EXPECT_TRUE(m_pane.m_pageMove.IsWindowVisible());
    key(VK_UP);
    key(VK_UP);
    // Up steps back like Left: from 1 it wraps to 5, and the second press reaches 4.
    EXPECT_EQ(m_pane.GetCurrentTab(), 4);
    key(VK_DOWN);
    EXPECT_EQ(m_pane.GetCurrentTab(), 5);
    // Added while the Slope page is current; the next key wraps from tab 5 to tab 1, and the Move
    // page must then show the centre, x = 10.
    AddSelected(0, 0, 20, 10);
    key(VK_RIGHT);
    EXPECT_EQ(Text(m_pane.m_pageMove, IDC_EDIT_X), CString(L"10.000")) << "a page shown reads the selection";
    // Other keys keep the page and what is typed on it.
    Type(m_pane.m_pageMove, IDC_EDIT_X, L"12");
    key('2');
    EXPECT_EQ(m_pane.GetCurrentTab(), 1);
    // Showing the page afresh would have put the centre's 10.000 back, so the kept 12 proves that
    // the key did not reload it.
    EXPECT_EQ(Text(m_pane.m_pageMove, IDC_EDIT_X), CString(L"12"));
    m_pane.ShowWindow(SW_HIDE);
}

TEST_F(DlgModifyChangeTest, EachPageAnswersItsOwnNoticeNumbersForWhicheverDocumentIsBound)
{
    const struct {
        int tab;
        UINT refresh, enable;
    } pages[] = {{1, 0x464, 0x4C8}, {2, 0x465, 0x4C9}, {3, 0x467, 0x4CA}, {4, 0x466, 0x4CB}, {5, 0x468, 0x4CC}};
    AddSelected(0, 0, 20, 10);
    for (const auto& p : pages) {
        CDlgModifyChangePage& page = *m_pane.GetPage(p.tab);
        EXPECT_EQ(page.GetRefreshMessage(), p.refresh) << p.tab;
        EXPECT_EQ(page.GetEnableMessage(), p.enable) << p.tab;
        // The last argument carries the state, 0 to disable and 1 to enable. SendMessage returns
        // after the page has handled it, so no pumping is needed.
        page.SendMessage(p.enable, 0, 0);
        EXPECT_FALSE(Enabled(page, IDC_BTN_APPLY)) << p.tab;
        page.SendMessage(p.enable, 0, 1);
        EXPECT_TRUE(Enabled(page, IDC_BTN_APPLY)) << p.tab;
        // Another page's number leaves this one alone.
        page.SendMessage(p.enable == 0x4C8 ? 0x4C9 : 0x4C8, 0, 0);
        EXPECT_TRUE(Enabled(page, IDC_BTN_APPLY)) << p.tab;
    }

    // A document bound later gets its notices through to every page.
    auto* other = new COrvCADDoc;
    CViewTestWindow win2(200, 200, other);
    // Disables the pages through the first document while it is still bound, so that the enabled
    // state seen later must come from the second one.
    m_doc->EnableTransformPages(0);
    Pump();
    EXPECT_FALSE(Enabled(m_pane.m_pageSlope, IDC_BTN_APPLY));
    m_pane.SetDocView(other, &win2.View());
    auto* r = new CRectangle(Gdiplus::RectF(100, 110, 10, 10));
    other->AddShape(std::unique_ptr<CBaseShape>(r));
    win2.View().m_bTrackerShown = 1;
    other->SelectShape(r, false);
    Pump();
    for (const auto& p : pages)
        EXPECT_TRUE(Enabled(*m_pane.GetPage(p.tab), IDC_BTN_APPLY)) << p.tab;
    // The second rectangle runs from x = 100 to 110, so its centre is at 105.
    EXPECT_EQ(Text(m_pane.m_pageMove, IDC_EDIT_X), CString(L"105.000"));
    // The same call that disabled the pages above must now have no effect, because the pane is
    // bound to the other document.
    m_doc->EnableTransformPages(0);
    Pump();
    EXPECT_TRUE(Enabled(m_pane.m_pageMove, IDC_BTN_APPLY)) << "the unbound document's notice goes nowhere";
}

// Ends the bound window in an inner scope, while the pane and both hooks are still alive, so the
// notices of the going view and document can unbind the pane and its pages.
TEST_F(DlgModifyChangeTest, ADocumentThatGoesLeavesThePaneUnbound)
{
    {
        auto* other = new COrvCADDoc;
        CViewTestWindow win2(200, 200, other);
        m_pane.SetDocView(other, &win2.View());
        auto* r = new CRectangle(Gdiplus::RectF(0, 10, 10, 10));
        other->AddShape(std::unique_ptr<CBaseShape>(r));
        win2.View().m_bTrackerShown = 1;
        other->SelectShape(r, false);
        Pump();
        ASSERT_TRUE(Enabled(m_pane.m_pageMove, IDC_BTN_APPLY));
    }  // the window takes its document along
    EXPECT_EQ(m_pane.GetDoc(), nullptr);
    for (int tab = 1; tab <= 5; ++tab) {
        EXPECT_EQ(m_pane.GetPage(tab)->GetDoc(), nullptr) << tab;
        EXPECT_FALSE(Enabled(*m_pane.GetPage(tab), IDC_BTN_APPLY)) << tab;
        // Called directly, as the disabled button offers no way in; with no document bound, both
        // calls must simply return.
        m_pane.GetPage(tab)->OnApply();
        m_pane.GetPage(tab)->OnApplyCopy();
    }
}

}  // namespace
