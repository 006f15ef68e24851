/*
 * Exercises a frame window on its own: creation is refused until a marking manager is set, and
 * rights, pen colours and documents are looked up with a neutral answer when nothing matches.
 * Tests that create the window call EnsureApplication, SetMarkMgr and LoadFrame in that order, and
 * share one manager. The rights and colour lookups work on a frame that was never created.
 */
#include "BaseFrame.h"

#include <gtest/gtest.h>

#include "BaseDoc.h"
#include "BaseMarkMgr.h"
#include "MDIChildWndEx.h"
#include "MarkMgr.h"
#include "MultiDocTemplate.h"
#include "View.h"
#include "WinApp.h"

namespace {

class CTestBaseFrame : public CBaseFrame {
public:
    void SetMarkMgr(CMarkMgr* mgr) { m_pMarkMgr = mgr; }
};

// The document template creates its view from the runtime class, so this needs the
// dynamic-creation macros and an OnDraw, even an empty one.
class CPlainView : public CView {
    DECLARE_DYNCREATE(CPlainView)
public:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(CPlainView, CView)

CMarkMgr& Manager()
{
    // Built on the first call, which comes after EnsureApplication in both tests using it, and
    // kept until the program ends, so it outlives every frame pointing to it.
    static CMarkMgr s_mgr;
    return s_mgr;
}

}  // namespace

TEST(BaseFrameTest, CreationNeedsTheMarkingManagerFirst)
{
    kvt::EnsureApplication();
    {
        CTestBaseFrame frame;
        EXPECT_FALSE(frame.LoadFrame(0));
        EXPECT_EQ(nullptr, frame.GetIniFilePtr());
    }
    CTestBaseFrame frame;
    frame.SetMarkMgr(&Manager());
    ASSERT_TRUE(frame.LoadFrame(0));
    EXPECT_EQ(nullptr, frame.GetActiveDoc());
    EXPECT_EQ(nullptr, frame.GetActiveView());
    EXPECT_TRUE(frame.GetAllDocs().empty());
    EXPECT_EQ(0, frame.GetZdcParIdx());
    // The frame's configuration objects are the manager's shared ones.
    EXPECT_EQ(&CBaseMarkMgr::InstanceOfIni(L"config/KvtCAD.cfg"), frame.GetIniFilePtr());
    EXPECT_EQ(&CBaseMarkMgr::InstanceOfIni(L"config/ZdcPar.cfg"), frame.GetIniZdcParPtr());
    frame.DestroyWindow();
}

TEST(BaseFrameTest, RightsComeFromTheRowOfTheLoggedInUser)
{
    CTestBaseFrame frame;
    EXPECT_FALSE(frame.IsHaveUserPower(0));  // no table yet
    frame.m_vecPower = {{L"1", L"1", L"1"}, {L"0", L"1", L""}};
    // Index 1 picks the second row: right 1 reads "1" and is granted, right 0 reads "0" and right
    // 2 an empty text. Row 0 would grant all three, so reading the wrong row fails here.
    frame.m_nUserIndex = 1;
    struct Case {
        int right;
        BOOL expected;
    } cases[] = {{-1, FALSE}, {0, FALSE}, {1, TRUE}, {2, FALSE}, {3, FALSE}, {9, FALSE}};
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, frame.IsHaveUserPower(c.right)) << c.right;
    frame.m_nUserIndex = 2;  // a row the table does not have
    EXPECT_FALSE(frame.IsHaveUserPower(1));
}

TEST(BaseFrameTest, PenColourComesFromTheActivePenList)
{
    CTestBaseFrame frame;
    EXPECT_EQ(0u, frame.GetPenColor(0));
    std::vector<tagPenPar> pens(2);
    pens[1].nColor = 0x0000FF;
    frame.m_pPenList = &pens;
    EXPECT_EQ(0x0000FFu, frame.GetPenColor(1));
    EXPECT_EQ(0u, frame.GetPenColor(2));
    EXPECT_EQ(0u, frame.GetPenColor(-1));
}

TEST(BaseFrameTest, StopMarkAndFontPreloadingAreSafeToUse)
{
    kvt::EnsureApplication();
    CTestBaseFrame frame;
    frame.StartPreloadFonts();
    frame.StartPreloadFonts();  // once only
    EXPECT_FALSE(frame.GetStopMark());
    frame.SetStopMark(true);
    EXPECT_TRUE(frame.GetStopMark());
    // The destructor waits for the preloading.
}

TEST(BaseFrameTest, DocumentsAreFoundByTheirNumber)
{
    kvt::EnsureApplication();
    CWinApp app(L"BaseFrameTest");
    auto frame = std::make_unique<CTestBaseFrame>();
    frame->SetMarkMgr(&Manager());
    ASSERT_TRUE(frame->LoadFrame(0));
    // Set before any document is opened, because MDI child windows are created inside the
    // application's main window.
    app.m_pMainWnd = frame.get();
    auto* tmpl =
        new CMultiDocTemplate(0, RUNTIME_CLASS(CBaseDoc), RUNTIME_CLASS(CMDIChildWndEx), RUNTIME_CLASS(CPlainView));
    app.AddDocTemplate(tmpl);  // the application owns it
    auto* first = dynamic_cast<CBaseDoc*>(tmpl->OpenDocumentFile(nullptr));
    auto* second = dynamic_cast<CBaseDoc*>(tmpl->OpenDocumentFile(nullptr));
    ASSERT_TRUE(first && second);
    first->m_nDocID = 1;
    second->m_nDocID = 2;
    second->SetPathName(L"/tmp/second.qdx", FALSE);
    EXPECT_EQ(2u, frame->GetAllDocs().size());
    EXPECT_EQ(second, frame->GetDocByDocID(2));
    EXPECT_EQ(first, frame->GetDocByDocID(1));
    EXPECT_EQ(nullptr, frame->GetDocByDocID(3));
    EXPECT_EQ(CString(L"/tmp/second.qdx"), frame->GetDocNameByDocID(2));
    EXPECT_EQ(CString(), frame->GetDocNameByDocID(3));
    // Documents close while their frame still exists. The pointer is cleared last because the
    // frame, declared after the application, is destroyed before it.
    app.CloseAllDocuments(TRUE);
    frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
}
