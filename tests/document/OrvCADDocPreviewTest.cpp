// The marking-path preview's points: one path index per polyline in marking
// order, texts and fills taken apart as marked, hatch angles stepping from
// one preview to the next.
#include <map>

#include "BaseView.h"
#include "DocFixture.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"

namespace {

// Points per path index, in order of first appearance.
std::vector<std::pair<int, size_t>> Runs(const std::vector<tagPreviewPoint>& pts)
{
    std::vector<std::pair<int, size_t>> runs;
    for (const tagPreviewPoint& p : pts) {
        if (runs.empty() || runs.back().first != p.path)
            runs.push_back({p.path, 0});
        ++runs.back().second;
    }
    return runs;
}

size_t FlatCount(const CBaseShape* s)
{
    std::vector<std::vector<tagPOINTF>> polys;
    s->GetFlattenPathPoints(polys, 0.01);
    size_t n = 0;
    for (const auto& p : polys)
        n += p.size();
    return n;
}

CFilledShape* NewFilled(const Gdiplus::RectF& r, int outline, double angle, double step)
{
    auto* f = new CFilledShape;
    f->AddChild(new CRectangle(r));
    FILLED_PARS par;
    par.nOutline = outline;
    par.sets[0].dSpacing = 1;
    par.sets[0].dAngle = angle;
    par.sets[0].nAngleStepOption = step != 0;
    par.sets[0].dAngleStep = step;
    f->SetParam(par);
    f->DoFill(0);
    return f;
}

CFonts* NewText(const CString& text)
{
    auto* t = new CFonts;
    FONTS_PAR fp;
    t->SetFonts(text, 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    return t;
}

class PreviewFixture : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        COrvCADDoc::PreviewAngleStepping() = 0;
    }
    std::vector<tagPreviewPoint> Build()
    {
        std::vector<tagPreviewPoint> pts{{7, 1, 1, 0}};  // emptied first
        EXPECT_EQ(0, m_doc.BuildPreviewPaths(pts));
        return pts;
    }
};

TEST_F(PreviewFixture, EachPolylineHasItsOwnIndexInMarkingOrder)
{
    CBaseShape* a = Add(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    auto* group = new CGroupShape;
    for (int i = 0; i < 3; ++i)
        group->AddChild(new CCircle(float(30 + 10 * i), 0, 3));
    Add(group);
    CBaseShape* b = Add(new CRectangle(Gdiplus::RectF(50, 10, 5, 5)));
    const auto runs = Runs(Build());
    ASSERT_EQ(5u, runs.size());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(i, runs[size_t(i)].first);
    EXPECT_EQ(FlatCount(a), runs[0].second);
    EXPECT_EQ(FlatCount(group->GetChild(1)), runs[2].second);
    EXPECT_EQ(FlatCount(b), runs[4].second);

    // Without a view the points are the drawing's millimetres.
    const auto pts = Build();
    EXPECT_FLOAT_EQ(0.f, pts.front().x);
    EXPECT_EQ(0, pts.front().reserved);
}

TEST_F(PreviewFixture, ShownSelectionPreviewsOnlyItInDevicePixels)
{
    auto* doc = new COrvCADDoc;  // ends with its last view
    CBaseView view;
    view.SetClientSize(200, 100);
    view.m_fZoomScale = 2;
    doc->AddView(&view);
    doc->AddShape(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 10, 10)));
    auto* second = new CRectangle(Gdiplus::RectF(20, 10, 10, 10));
    doc->AddShape(std::unique_ptr<CBaseShape>(second));
    second->SetSelectFlag(1);
    view.m_bTrackerShown = 1;
    std::vector<tagPreviewPoint> pts;
    doc->BuildPreviewPaths(pts);
    ASSERT_FALSE(pts.empty());
    for (const tagPreviewPoint& p : pts)
        EXPECT_EQ(0, p.path);
    const CPoint dp = view.LP2DP(tagPOINTF{20, 10});
    bool found = false;
    for (const tagPreviewPoint& p : pts)
        found = found || (std::abs(p.x - float(dp.x)) < 0.51f && std::abs(p.y - float(dp.y)) < 0.51f);
    EXPECT_TRUE(found) << "the corner (20, 10) at device " << dp.x << "," << dp.y;
    view.m_bTrackerShown = 0;
    doc->BuildPreviewPaths(pts);
    EXPECT_EQ(1, pts.back().path);
}

TEST_F(PreviewFixture, TextsAndFillsComeApartAsMarked)
{
    // A text: one index per stroke, never joined.
    CFonts* text = NewText(L"II");
    Add(text);
    std::vector<std::vector<tagPOINTF>> strokes;
    text->GetFlattenPathArrays(strokes, 0.1);
    EXPECT_EQ(strokes.size(), Runs(Build()).size());

    // Dots: one single-point path per dot.
    text->m_nMatrixPoints = 1;
    std::vector<tagPOINTF> dots;
    text->GetMatricPoints(dots);
    ASSERT_FALSE(dots.empty());
    const auto dotRuns = Runs(Build());
    ASSERT_EQ(dots.size(), dotRuns.size());
    for (const auto& r : dotRuns)
        EXPECT_EQ(1u, r.second);
    // Taking a shape out of the list hands it back to the caller.
    ASSERT_TRUE(m_doc.DeleteShapeByUUID(text->GetBaseID()));
    delete text;

    // A filled shape without its outline: only the hatch lines; with it, the
    // closed outline first (its end joined to its start).
    CFilledShape* f = NewFilled(Gdiplus::RectF(0, 10, 10, 10), 0, 0, 0);
    Add(f);
    const auto hatchOnly = Runs(Build());
    EXPECT_EQ(f->GetHatchLines().size(), hatchOnly.size());
    FILLED_PARS par = f->GetParam();
    par.nOutline = 1;
    f->SetParam(par);
    const auto pts = Build();
    EXPECT_EQ(f->GetHatchLines().size() + 1, Runs(pts).size());
    EXPECT_FLOAT_EQ(pts.front().x, pts[Runs(pts)[0].second - 1].x);

    // A child captioned "edge" is never previewed.
    f->GetChild(0)->SetCaption(L"edge");
    EXPECT_EQ(f->GetHatchLines().size(), Runs(Build()).size());
}

TEST_F(PreviewFixture, HatchAnglesStepFromTheSecondPreviewOn)
{
    CFilledShape* f = NewFilled(Gdiplus::RectF(0, 10, 10, 10), 0, 355, 10);
    Add(f);
    Build();
    EXPECT_DOUBLE_EQ(355, f->GetParam().sets[0].dAngle);
    EXPECT_EQ(1, COrvCADDoc::PreviewAngleStepping());
    Build();
    EXPECT_NEAR(5, f->GetParam().sets[0].dAngle, 1e-9);
    // A locked shape keeps its angle.
    f->m_nAngleLock = 1;
    Build();
    EXPECT_NEAR(5, f->GetParam().sets[0].dAngle, 1e-9);
}

}  // namespace
