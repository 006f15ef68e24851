#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "ElementShape.h"
#include "FileLineTextParts.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "MarkClock.h"
#include "MarkShapeBinding.h"
#include "MarkTestEnv.h"
#include "Rectangle.h"
#include "ResetVarTxt.h"
#include "SerialTextParts.h"
#include "SimCard.h"
#include "UiThread.h"

namespace {

// Texts lay out with fonts, which need a running Qt application.
void EnsureGuiApplication()
{
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

class MarkShapeBindingTest : public MarkTestEnv {
protected:
    void SetUp() override
    {
        MarkTestEnv::SetUp();
        InstallMarkShapeBinding();
    }
    // The shapes as the one document doc of the first simulated card; the card's id.
    CString BindToFirstCard(CMarkMgr& mgr, const wchar_t* doc, const std::vector<CBaseShape*>& shapes)
    {
        WriteSim(1);
        int connected = 0;
        EXPECT_EQ(mgr.InitDevices(connected), 1);
        const CString id = mgr.GetAllDevices()[0].strDevID;
        EXPECT_NE(mgr.AssocDocToDev(doc, id), 0);
        CMarkAdaptor* ad = mgr.GetAdaptorById(id);
        std::lock_guard<std::mutex> lock(ad->m_mtxDoc);
        ad->m_vecDocShape[0].vecShapes = shapes;
        return id;
    }
    // Starts a continuous mark of the card's documents; true when it started.
    static bool StartContinuous(CMarkMgr& mgr, const CString& id)
    {
        tagDevDocs dd;
        dd.strDevID = id;
        dd.vecDocShapes = mgr.BackupAllDocFromDev(id);
        tagMarkCtlData ctl;
        ctl.nContinuous = 1;
        return mgr.DoMark({dd}, &ctl, nullptr, false);
    }
    // The shapes as the one document of the first simulated card, marked
    // once with the clock driven; the card's id.
    CString MarkOnce(CMarkMgr& mgr, const std::vector<CBaseShape*>& shapes)
    {
        const CString id = BindToFirstCard(mgr, L"/d/r.qdx", shapes);
        auto done = std::async(std::launch::async, [&] { return mgr.markByDevId(id); });
        EXPECT_EQ(Await(done, 20), TRUE);
        return id;
    }
};

TEST_F(MarkShapeBindingTest, ARectangleIsMarkedAlongItsOutline)
{
    CMarkMgr mgr;
    CRectangle rect(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f));  // top-based: y 0..10
    rect.SetPen(2);
    const CString id = MarkOnce(mgr, {&rect});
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

// An output element of the document sets the card's output when its turn comes.
TEST_F(MarkShapeBindingTest, AnOutputElementSetsTheCardsOutput)
{
    CMarkMgr mgr;
    CRectangle rect(Gdiplus::RectF(0.0f, 10.0f, 20.0f, 10.0f));
    CElementShape out(CAD_SHAPE_OUTPUT, {30, 0});
    out.SetPort(6);
    const CString id = MarkOnce(mgr, {&rect, &out});
    EXPECT_EQ(mgr.GetSimCard(id)->GetOutPorts() & 0x40, 0x40);
}

// A continuous run marks what as many single marks would: a serial number
// steps on every pass and its next value is kept for the next run, a fixed
// text goes on as one job without the documents being taken again, and the
// stop ends the run in the pass it reaches.
TEST_F(MarkShapeBindingTest, AContinuousRunMarksWhatAsManySingleMarksWould)
{
    EnsureGuiApplication();
    const auto serial = [](int n) {
        CString s;
        s.Format(L"SN%03d", n);
        return std::wstring(s.GetString());
    };
    for (const bool stepping : {true, false}) {
        SCOPED_TRACE(stepping ? "serial number" : "fixed text");
        CMarkMgr mgr;
        CFonts text;
        if (stepping)
            text.SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"SN", 98, 3));
        else
            text.SetFonts(L"SN098", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
        ASSERT_EQ(text.GetShownText(), CString(L"SN098"));
        const CString id = BindToFirstCard(mgr, L"/d/serial.qdx", {&text});
        std::atomic<int> taken{0};
        mgr.SetBoundShapesSource([&](bool) {
            ++taken;
            return true;
        });
        ASSERT_TRUE(StartContinuous(mgr, id));
        ASSERT_TRUE(WaitFor([&] {
            CMarkClock::Advance(5);
            kvt::PumpMessages();  // the runner takes the documents' next values here
            return mgr.GetMarkCount(id) >= 4;
        }));
        mgr.StopMark(id, 1);
        // The clock stands still: only the stop ends the pass under way.
        ASSERT_TRUE(WaitFor(
            [&] {
                kvt::PumpMessages();
                tagMarkerState st;
                return mgr.GetMarkState(id, st) && st.nState == MARK_STATE_CANCELLED;
            },
            2000));
        const std::vector<std::vector<std::wstring>> passes = mgr.GetSimCard(id)->GetPassTexts();
        const size_t done = size_t(mgr.GetMarkCount(id));
        ASSERT_GE(passes.size(), done);
        ASSERT_LE(passes.size(), done + 1);  // a pass the stop cut short
        for (size_t k = 0; k < passes.size(); ++k)
            EXPECT_EQ(passes[k], std::vector<std::wstring>{serial(stepping ? 98 + int(k) : 98)}) << "pass " << k;
        EXPECT_EQ(std::wstring(text.GetShownText().GetString()), serial(stepping ? 98 + int(passes.size()) : 98));
        EXPECT_EQ(taken > 0, stepping);
        if (!stepping)
            continue;
        EXPECT_EQ(mgr.GetAdaptorById(id)->GetLastMarkTexts(), passes[done - 1]) << "every finished pass is told";
        // What the next run starts from: the value after the last pass.
        CFonts again;
        again.SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"SN", 98, 3));
        again.SetBaseID(text.GetBaseID());
        ASSERT_EQ(CResetVarTxt::Instance()->RestoreVarCurValue({&again}, L"/d/serial.qdx"), 1);
        EXPECT_EQ(again.GetShownText(), text.GetShownText());
    }
}

// A continuous run whose text takes the lines of a file marks every line
// once and ends as failed, its reason kept, when the file has no line left:
// a part without its number is never marked, and the run is no user stop.
TEST_F(MarkShapeBindingTest, AContinuousRunEndsAsFailedWhenItsTextFileRunsOut)
{
    EnsureGuiApplication();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lots.txt");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("A\nB\nC\n");
    }
    CMarkMgr mgr;
    CFonts text;
    text.SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(),
                  kvttest::FileLineTextParts(L"LOT-", CString(path.toStdWString()), L"1"));
    const CString id = BindToFirstCard(mgr, L"/d/lots.qdx", {&text});
    mgr.SetBoundShapesSource([](bool) { return true; });
    ASSERT_TRUE(StartContinuous(mgr, id));
    tagMarkerState st;
    ASSERT_TRUE(WaitFor([&] {
        CMarkClock::Advance(5);
        kvt::PumpMessages();
        // Until the run has ended (it starts out preparing).
        return mgr.GetMarkState(id, st) &&
               (st.nState == MARK_STATE_FINISHED || st.nState == MARK_STATE_CANCELLED || st.nState == MARK_STATE_ERROR);
    }));
    EXPECT_EQ(MARK_STATE_ERROR, st.nState);
    const std::vector<std::vector<std::wstring>> expected = {{L"LOT-A"}, {L"LOT-B"}, {L"LOT-C"}};
    EXPECT_EQ(expected, mgr.GetSimCard(id)->GetPassTexts());
    EXPECT_EQ(3, mgr.GetMarkCount(id));
    tagFieldRefusal why;
    EXPECT_TRUE(mgr.TakeFieldRefusal(id, why)) << "the reason is kept for the card";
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

namespace {

TEST_F(MarkShapeBindingTest, APenIsStoredIntoTheDocumentFile)
{
    const CString path = CString((Folder() + "/pens.qdx").c_str());
    CDocParam param;
    std::vector<tagPenPar> pens(2);
    param.SetPenList(pens.data(), 2);
    CRectangle rect(Gdiplus::RectF(0.0f, 10.0f, 10.0f, 10.0f));
    ASSERT_TRUE(CFileUtil::SaveQdx(path, param, {&rect}));

    CMarkMgr mgr;
    ASSERT_TRUE(mgr.TcpSaveFilePenParList(path, 1, 0xFF, 321.0f, 55.0f, 30.0f, 7));
    EXPECT_FALSE(mgr.TcpSaveFilePenParList(path, 2, 0, 1, 1, 1, 1));
    EXPECT_FALSE(mgr.TcpSaveFilePenParList(CString((Folder() + "/none.qdx").c_str()), 0, 0, 1, 1, 1, 1));

    std::vector<CBaseShape*> vec;
    ASSERT_TRUE(CFileUtil::LoadQdx(path, vec, nullptr, nullptr));
    std::vector<std::unique_ptr<CBaseShape>> owned(vec.begin(), vec.end());
    ASSERT_EQ(vec.size(), 2u);
    const std::vector<tagPenPar>& back = static_cast<CDocParamShape*>(vec[0])->m_param.GetPenList();
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].fSpeed, 321.0f);
    EXPECT_EQ(back[1].fPower, 55.0f);
    EXPECT_EQ(back[1].fFreq, 30.0f);
    EXPECT_EQ(back[1].nPulseWidth, 7);
    EXPECT_EQ(back[1].nColor, 0xFFu);
    EXPECT_EQ(back[0].fSpeed, pens[0].fSpeed);
}

}  // namespace
