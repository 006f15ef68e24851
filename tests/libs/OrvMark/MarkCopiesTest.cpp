// A mark's job made of copies of the bound shapes off the UI thread: the
// documents go on being edited on the UI thread meanwhile, and the job is
// the drawing as it was when copied.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "BaseDoc.h"
#include "MarkClock.h"
#include "MarkDocEnv.h"
#include "MarkShapeBinding.h"
#include "MultiDocTemplate.h"
#include "Rectangle.h"
#include "SimCard.h"
#include "UiThread.h"
#include "WinApp.h"

namespace {

class MarkCopiesTest : public MarkDocEnv {
protected:
    static void SetUpTestSuite() { kvt::EnsureApplication(); }
    void TearDown() override
    {
        m_template->RemoveDocument(&m_doc);
        MarkDocEnv::TearDown();
    }
    // n squares of 0.1 mm, 160 to a row from x -25, y -25, 0.3 mm apart,
    // bound to the card (in its 110 mm field up to 25,000).
    void Open(int n)
    {
        std::vector<CBaseShape*> shapes;
        for (int i = 0; i < n; ++i)
            shapes.push_back(
                new CRectangle(Gdiplus::RectF(0.3f * float(i % 160) - 25, 0.3f * float(i / 160) - 25, 0.1f, 0.1f)));
        m_doc.AddShapes(shapes);
        Bind(m_doc, L"/d/parts.qdxx", m_doc.GetShapeList());
    }
    void MoveAll(float dx)
    {
        for (CBaseShape* s : m_doc.GetShapeList())
            s->Move(dx, 0);
    }
    double LaserMinX()
    {
        double x = 1e9;
        for (const tagMarkVector& v : m_mgr->GetSimCard(m_id)->GetLastVectors())
            if (v.bLaserOn)
                x = std::min(x, v.x);
        return x;
    }

    CBaseDoc m_doc;
};

}  // namespace

// A worker's mark takes its copies on the UI thread and makes its job of them
// on its own thread: the UI thread moves the drawing while the job is made,
// and the card marks the drawing as it was copied; the next mark takes it
// as it is then.
TEST_F(MarkCopiesTest, AWorkersMarkIsMadeOfCopiesWhileTheDrawingIsEdited)
{
    Open(3);
    std::mutex lock;
    std::condition_variable cond;
    bool building = false, moved = false, onUi = false;
    CBaseMarkMgr::SetShapeFlattener([&](CBaseShape* shape, std::vector<tagMarkPolyline>& paths, std::wstring& text) {
        {
            std::unique_lock<std::mutex> held(lock);
            onUi = onUi || kvt::IsUiThread();
            building = true;
            cond.wait_for(held, std::chrono::seconds(10), [&] { return moved; });
        }
        return FlattenMarkShape(shape, paths, text);
    });
    EXPECT_EQ(MarkFromWorker([&] {
                  std::lock_guard<std::mutex> held(lock);
                  if (building && !moved) {
                      MoveAll(10);
                      moved = true;
                      cond.notify_all();
                  }
              }),
              TRUE);
    EXPECT_TRUE(moved);
    EXPECT_FALSE(onUi) << "the job is made on the worker";
    EXPECT_NEAR(LaserMinX(), -25.0, 0.01) << "as copied";

    EXPECT_EQ(MarkFromWorker(), TRUE);
    EXPECT_NEAR(LaserMinX(), -15.0, 0.01) << "as it is when the next mark starts";
}

// A field check takes its copies on the documents' thread, several threads
// copying a big drawing at once, and runs on any thread while the drawing
// changes: it answers for the drawing as copied.
TEST_F(MarkCopiesTest, AFieldCheckRunsAsideOnCopiesOfABigDrawing)
{
    Open(25000);  // more than one thread copies
    CMarkMgr::tagFieldCheck check;
    tagFieldRefusal refusal;
    ASSERT_TRUE(m_mgr->TakeFieldCheck(m_id, nullptr, nullptr, check, refusal));
    ASSERT_TRUE(check.copy.pOwner);
    bool inField = false;
    std::thread aside([&] { inField = m_mgr->RunFieldCheck(check, refusal); });
    MoveAll(1000);  // out of the field, while the check runs
    aside.join();
    EXPECT_TRUE(inField) << "the drawing as copied lies in the field";
    const std::unordered_set<CBaseShape*> live(m_doc.GetShapeList().begin(), m_doc.GetShapeList().end());
    for (const tagDocShape& d : check.copy.docs)
        for (CBaseShape* s : d.vecShapes)
            ASSERT_EQ(live.count(s), 0u) << "copies";
    tagFieldRefusal now;
    EXPECT_FALSE(m_mgr->BoundDocsMayMark(m_id, nullptr, nullptr, now)) << "the drawing as it is now leaves it";
}
