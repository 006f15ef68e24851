#include <gtest/gtest.h>

#include <future>
#include <set>

#include "FilledShape.h"
#include "MarkClock.h"
#include "MarkShapeBinding.h"
#include "MarkTestEnv.h"
#include "Rectangle.h"
#include "SimCard.h"

namespace {

class MarkShapeBindingTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        InstallMarkShapeBinding();
    }
};

TEST_F(MarkShapeBindingTest, ARectangleIsMarkedAlongItsOutline)
{
    WriteSim(1);
    CMarkMgr mgr;
    int connected = 0;
    ASSERT_EQ(mgr.InitDevices(connected), 1);
    const CString id = mgr.GetAllDevices()[0].strDevID;
    CRectangle rect(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f));  // top-based: y 0..10
    rect.SetPen(2);
    ASSERT_NE(mgr.AssocDocToDev(L"/d/r.qdx", id), 0);
    {
        CMarkAdaptor* ad = mgr.GetAdaptorById(id);
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        ad->m_vecDocShape[0].vecShapes = {&rect};
    }
    auto done = std::async(std::launch::async, [&] { return mgr.markByDevId(id); });
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        CMarkClock::Advance(20);
    ASSERT_EQ(done.get(), TRUE);
    std::set<std::pair<int, int>> corners;
    for (const tagMarkVector& v : mgr.GetSimCard(id)->GetLastVectors()) {
        if (!v.bLaserOn)
            continue;
        EXPECT_EQ(v.nPen, 2);
        EXPECT_GE(v.x, -1e-3);
        EXPECT_LE(v.x, 20 + 1e-3);
        EXPECT_GE(v.y, -1e-3);
        EXPECT_LE(v.y, 10 + 1e-3);
        corners.insert({static_cast<int>(std::lround(v.x)), static_cast<int>(std::lround(v.y))});
    }
    EXPECT_TRUE(corners.count({0, 0}) && corners.count({20, 0}) && corners.count({20, 10}) && corners.count({0, 10}));
}

TEST_F(MarkShapeBindingTest, DoFillPutsTheFilledShapeFirst)
{
    CMarkMgr mgr;
    CRectangle rect(Gdiplus::RectF(0.0f, 10.0f, 10.0f, 10.0f));
    std::vector<CBaseShape*> io = {&rect};
    std::vector<CBaseShape*> shapes = {&rect};
    FILLED_PARS par;
    ASSERT_TRUE(mgr.DoFill(par, io, shapes, L"r"));
    ASSERT_EQ(io.size(), 2u);
    std::unique_ptr<CBaseShape> filled(io[0]);
    ASSERT_EQ(filled->GetShapeKind(), CAD_SHAPE_FILLED);
    EXPECT_FALSE(static_cast<CFilledShape*>(filled.get())->GetHatchLines().empty());
    EXPECT_EQ(io[1], &rect);
}

}  // namespace
