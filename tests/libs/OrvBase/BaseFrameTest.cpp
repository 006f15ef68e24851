#include "BaseFrame.h"

#include <gtest/gtest.h>

#include "BaseMarkMgr.h"
#include "MarkMgr.h"
#include "WinApp.h"

namespace {

class CTestBaseFrame : public CBaseFrame {
public:
    void SetMarkMgr(CMarkMgr* mgr) { m_pMarkMgr = mgr; }
};

CMarkMgr& Manager()
{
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
