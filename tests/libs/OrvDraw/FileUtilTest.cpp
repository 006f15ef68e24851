// Document file: every kind round trip, and damaged files refused whole.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <tuple>

#include <zlib.h>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "CoreTestFolder.h"
#include "Crc32.h"
#include "DrawingReadAhead.h"
#include "EarlierDrawing.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "PenParRange.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ResetVarTxt.h"
#include "ShapeArchive.h"

namespace {

using kvttest::Restamped;

struct Owned {
    std::vector<CBaseShape*> v;
    ~Owned()
    {
        for (CBaseShape* s : v)
            delete s;
    }
};

std::vector<std::unique_ptr<CBaseShape>> EveryKind()
{
    std::vector<std::unique_ptr<CBaseShape>> v;
    v.emplace_back(new CPolyLine({{0, 0}, {5, 1}, {3, 7}}, true));
    auto rect = std::make_unique<CRectangle>(Gdiplus::RectF(1, 9, 8, 4));
    const int r[4] = {10, 20, 30, 40};
    rect->SetRound(r);
    rect->Rotate(0, 0, 17);
    v.push_back(std::move(rect));
    v.emplace_back(new CCircle(3, 3, 2));
    v.emplace_back(new CEllipseArc(Gdiplus::RectF(0, 4, 6, 4), 30, 250));
    QPainterPath p;
    p.moveTo(0, 0);
    p.cubicTo(1, 5, 4, 5, 6, 0);
    v.emplace_back(new CBezierCurve(p));
    v.emplace_back(new CPolygon(Gdiplus::RectF(0, 6, 6, 6), 6, 0.5));
    v.emplace_back(new CPoints({{1, 1}, {2, 2}, {3, 1}}));
    auto g = std::make_unique<CGroupShape>();
    g->AddChild(new CCircle(10, 10, 1));
    auto inner = std::make_unique<CGroupShape>();
    inner->AddChild(new CPolyLine({{0, 0}, {1, 1}}, false));
    g->AddChild(inner.release());
    v.push_back(std::move(g));
    auto comb = std::make_unique<CCombineShape>();
    comb->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    comb->AddChild(new CCircle(5, 5, 2));
    v.push_back(std::move(comb));
    auto text = std::make_unique<CFonts>();
    FONTS_PAR fp;
    fp.dHeight = 4;
    VARTEXT_PAR vp;
    text->SetFonts(L"Ab1", 3, L"DejaVu Sans", fp, CODEBAR_PAR(), vp);
    v.push_back(std::move(text));
    auto pic = std::make_unique<CPicture>();
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(QColor(10, 20, 30));
    pic->SetImage(img, Gdiplus::RectF(0, 5, 6, 4));
    v.push_back(std::move(pic));
    auto filled = std::make_unique<CFilledShape>();
    filled->AddChild(new CRectangle(Gdiplus::RectF(0, 10, 10, 10)));
    FILLED_PARS fill;
    fill.sets[0].dSpacing = 0.7;
    fill.sets[1].bEnable = 1;
    fill.sets[1].dAngle = 45;
    filled->SetParam(fill);
    filled->DoFill(0);
    v.push_back(std::move(filled));
    for (size_t i = 0; i < v.size(); ++i) {
        v[i]->SetPen((unsigned char)(i % 4));
        v[i]->SetCaption(CString(L"shape ") + CString(std::to_wstring(i).c_str()));
        v[i]->m_vecLinkGUID = {CBaseShape::MakeGUID()};
    }
    v[0]->SetLock(true);
    v[1]->m_bReverseOrder = 1;
    return v;
}

// "parts|shown": the text a variable text's parts make now, and the one it shows.
CString PartsAndShownText(const CFonts& t)
{
    tagFontsData d(t);
    return d.vp.GetText(1) + L"|" + d.text;
}

// A mark's serial steps: the text's serial goes steps further, as marking does.
void StepSerial(CFonts& t, int steps)
{
    tagFontsData d(t);
    for (int i = 0; i < steps; ++i)
        d.vp.VarChangeSn(0);
    t.SetFonts(d.vp.GetText(1), d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
}

class FileUtilTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApp(); }
    CString Path(const char* name) const { return CString(dir.filePath(name).toStdWString().c_str()); }
    QByteArray Save(const std::vector<std::unique_ptr<CBaseShape>>& shapes)
    {
        std::vector<CBaseShape*> raw;
        for (auto& s : shapes)
            raw.push_back(s.get());
        CDocParam par;
        tagPenPar pens[2];
        pens[1].fSpeed = 1234;
        pens[1].strName = L"Stift";
        par.SetPenList(pens, 2);
        EXPECT_TRUE(CFileUtil::SaveQdx(Path("a.qdxx"), par, raw));
        QFile f(dir.filePath("a.qdxx"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // shapes are not saved over a.qdxx: the save fails saying a shape would
    // be left out, and the file stays as it was.
    void ExpectNotWritten(const std::vector<std::unique_ptr<CBaseShape>>& shapes)
    {
        const QByteArray old = Save(EveryKind());
        std::vector<CBaseShape*> raw;
        for (auto& s : shapes)
            raw.push_back(s.get());
        EXPECT_FALSE(CFileUtil::SaveQdx(Path("a.qdxx"), CDocParam(), raw));
        EXPECT_EQ(
            0, CFileUtil::GetLastError().Find(L"the document cannot be saved, as opening it would leave a shape out"))
            << CFileUtil::GetLastError().GetString();
        QFile f(dir.filePath("a.qdxx"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(old, f.readAll());
    }
    void WriteFile(const char* name, const QByteArray& bytes)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(FileUtilTest, EveryKindRoundTrips)
{
    const auto shapes = EveryKind();
    Save(shapes);
    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(loaded.v.size(), shapes.size() + 1);
    auto* par = dynamic_cast<CDocParamShape*>(loaded.v[0]);
    ASSERT_TRUE(par);
    ASSERT_EQ(par->m_param.GetPenList().size(), 2u);
    EXPECT_EQ(par->m_param.GetPenList()[1].fSpeed, 1234);
    EXPECT_EQ(par->m_param.GetPenList()[1].strName, CString(L"Stift"));
    for (size_t i = 0; i < shapes.size(); ++i) {
        const CBaseShape* a = shapes[i].get();
        const CBaseShape* b = loaded.v[i + 1];
        EXPECT_EQ(b->GetShapeKind(), a->GetShapeKind()) << i;
        EXPECT_EQ(b->GetBaseID(), a->GetBaseID()) << i;
        EXPECT_EQ(b->GetCaption(), a->GetCaption()) << i;
        EXPECT_EQ(b->GetPenIndex(), a->GetPenIndex()) << i;
        EXPECT_EQ(b->IsLocked(), a->IsLocked()) << i;
        EXPECT_EQ(b->m_vecLinkGUID, a->m_vecLinkGUID) << i;
        EXPECT_EQ(b->m_bReverseOrder, a->m_bReverseOrder) << i;
        const Gdiplus::RectF ra = a->GetRectangle(), rb = b->GetRectangle();
        EXPECT_NEAR(rb.X, ra.X, 1e-4) << i;
        EXPECT_NEAR(rb.Y, ra.Y, 1e-4) << i;
        EXPECT_NEAR(rb.Width, ra.Width, 1e-4) << i;
        std::vector<std::vector<tagPOINTF>> pa, pb;
        a->GetFlattenPathPoints(pa, 0.01);
        b->GetFlattenPathPoints(pb, 0.01);
        EXPECT_EQ(pa.size(), pb.size()) << i;
    }
    auto* pic = dynamic_cast<CPicture*>(loaded.v[11]);
    ASSERT_TRUE(pic);
    EXPECT_EQ(pic->GetImage().pixelColor(1, 1), QColor(10, 20, 30));
    auto* text = dynamic_cast<CFonts*>(loaded.v[10]);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), CString(L"Ab1"));
}

// A drawing read on another thread (a host's open) is taken by the one load
// of its path on this thread: not read again (the file may be gone by
// then), its shapes told this thread's document and view, and measured
// where it was read for the open's fit. A failed read fails the load with
// the read's reason; a later load reads the file itself.
TEST_F(FileUtilTest, ADrawingReadAheadIsTakenByTheLoadOnThisThread)
{
    const auto shapes = EveryKind();
    Save(shapes);
    CDrawingReadAhead read(Path("a.qdxx")), missing(Path("none.qdxx"));
    std::thread([&] {
        read.Read();
        missing.Read();
    }).join();
    ASSERT_TRUE(read.Succeeded()) << read.GetError().GetString();
    EXPECT_FALSE(missing.Succeeded());
    ASSERT_TRUE(QFile::remove(dir.filePath("a.qdxx")));
    int doc = 0, view = 0;  // stand-ins the shapes are told, never used
    auto* pDoc = reinterpret_cast<CBaseDoc*>(&doc);
    auto* pView = reinterpret_cast<CBaseView*>(&view);
    CDrawingReadAhead::CScope offered(read), offeredMissing(missing);
    Owned loaded;
    int leftOut = -1;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, pDoc, pView, &leftOut))
        << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(loaded.v.size(), shapes.size() + 1);
    EXPECT_EQ(leftOut, 0);
    for (size_t i = 0; i < shapes.size(); ++i) {
        EXPECT_EQ(loaded.v[i + 1]->GetBaseID(), shapes[i]->GetBaseID()) << i;
        EXPECT_EQ(loaded.v[i + 1]->GetShapeDoc(), pDoc) << i;
        EXPECT_EQ(loaded.v[i + 1]->GetShapeView(), pView) << i;
    }
    Gdiplus::RectF bounds;
    ASSERT_TRUE(CDrawingReadAhead::TakeBounds(bounds));
    const Gdiplus::RectF all = CFileUtil::CalcShapesRectf({loaded.v.begin() + 1, loaded.v.end()});
    EXPECT_EQ(std::tuple(bounds.X, bounds.Y, bounds.Width, bounds.Height),
              std::tuple(all.X, all.Y, all.Width, all.Height));
    EXPECT_FALSE(CDrawingReadAhead::TakeBounds(bounds)) << "forgotten once asked";

    Owned none;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("none.qdxx"), none.v, nullptr, nullptr, &leftOut));
    EXPECT_EQ(CFileUtil::GetLastError(), missing.GetError());
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), none.v, nullptr, nullptr, &leftOut)) << "taken once";
    EXPECT_TRUE(none.v.empty());
}

// A file's pens reach the card only within the pen dialog's range: each value
// out of it is corrected, the pen keeps the rest, and one line of the run log
// names the file. A file whose pens hold, at the very bounds, is saved back
// byte for byte.
TEST_F(FileUtilTest, PensOutOfRangeAreCorrectedOnceAndPensInRangeKeptExactly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const tagPenPar fresh;
    struct Case {
        const char* what;
        void (*spoil)(tagPenPar&, float nan, float inf);
        double (*read)(const tagPenPar&);
        double expected;
    };
    const auto speed = [](const tagPenPar& p) { return double(p.fSpeed); };
    const auto power = [](const tagPenPar& p) { return double(p.fPower); };
    const auto freq = [](const tagPenPar& p) { return double(p.fFreq); };
    const auto width = [](const tagPenPar& p) { return double(p.nPulseWidth); };
    const auto loops = [](const tagPenPar& p) { return double(p.nLoop); };
    const Case cases[] = {
        {"speed NaN", [](tagPenPar& p, float n, float) { p.fSpeed = n; }, speed, fresh.fSpeed},
        {"speed inf", [](tagPenPar& p, float, float i) { p.fSpeed = i; }, speed, fresh.fSpeed},
        {"speed 0", [](tagPenPar& p, float, float) { p.fSpeed = 0; }, speed, fresh.fSpeed},
        {"speed -5", [](tagPenPar& p, float, float) { p.fSpeed = -5; }, speed, fresh.fSpeed},
        {"speed 0.5", [](tagPenPar& p, float, float) { p.fSpeed = 0.5f; }, speed, 1},
        {"speed 1e9", [](tagPenPar& p, float, float) { p.fSpeed = 1e9f; }, speed, 20000},
        {"power 150", [](tagPenPar& p, float, float) { p.fPower = 150; }, power, 100},
        {"power -3", [](tagPenPar& p, float, float) { p.fPower = -3; }, power, 0},
        {"power -inf", [](tagPenPar& p, float, float i) { p.fPower = -i; }, power, fresh.fPower},
        {"frequency 0", [](tagPenPar& p, float, float) { p.fFreq = 0; }, freq, fresh.fFreq},
        {"frequency 1e6", [](tagPenPar& p, float, float) { p.fFreq = 1e6f; }, freq, 4000},
        {"frequency NaN", [](tagPenPar& p, float n, float) { p.fFreq = n; }, freq, fresh.fFreq},
        {"pulse width 0", [](tagPenPar& p, float, float) { p.nPulseWidth = 0; }, width, 1},
        {"pulse width -7", [](tagPenPar& p, float, float) { p.nPulseWidth = -7; }, width, 1},
        {"pulse width 100000", [](tagPenPar& p, float, float) { p.nPulseWidth = 100000; }, width, 65535},
        {"passes 2^31-1", [](tagPenPar& p, float, float) { p.nLoop = 0x7fffffff; }, loops, 10000},
        {"passes 0", [](tagPenPar& p, float, float) { p.nLoop = 0; }, loops, 1},
        {"passes -1", [](tagPenPar& p, float, float) { p.nLoop = -1; }, loops, 1},
    };
    std::vector<tagPenPar> pens(std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        pens[i].strName = L"kept";
        pens[i].nColor = 0x123456;
        pens[i].nEnable = 0;
        cases[i].spoil(pens[i], nan, inf);
    }
    pens.back().fSpeed = 777.25f;  // holds: stays as it is
    CDocParam par;
    par.SetPenList(pens.data(), int(pens.size()));
    CRectangle rect(Gdiplus::RectF(0, 5, 5, 5));
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("out-of-range.qdxx"), par, {&rect}));
    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("out-of-range.qdxx"), loaded.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();
    const auto* doc = dynamic_cast<CDocParamShape*>(loaded.v[0]);
    ASSERT_TRUE(doc);
    const std::vector<tagPenPar>& got = doc->m_param.GetPenList();
    ASSERT_EQ(got.size(), pens.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].read(got[i]), cases[i].expected) << cases[i].what;
        EXPECT_TRUE(PenParRange::IsValid(got[i])) << cases[i].what;
        EXPECT_EQ(got[i].strName, CString(L"kept")) << cases[i].what;
        EXPECT_EQ(got[i].nColor, 0x123456u) << cases[i].what;
        EXPECT_EQ(got[i].nEnable, 0) << cases[i].what;
    }
    EXPECT_EQ(got.back().fSpeed, 777.25f);
    const std::string log = coretest::ReadWholeRunLog();
    const std::string name = kvt::WideToUtf8Str(Path("out-of-range.qdxx").str());
    size_t lines = 0;
    for (size_t at = log.find(name); at != std::string::npos; at = log.find(name, at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
    EXPECT_NE(log.find("pen 0: speed"), std::string::npos) << log;

    tagPenPar edge[3];
    edge[0].fSpeed = 20000;
    edge[0].fPower = 100;
    edge[0].fFreq = 4000;
    edge[0].nPulseWidth = 65535;
    edge[0].nLoop = 10000;
    edge[1].fSpeed = 1;
    edge[1].fPower = 0;
    edge[1].fFreq = 1;
    edge[2].fSpeed = 1234.567f;
    edge[2].fFreq = 33.3f;
    edge[2].nEnable = 0;
    edge[2].strName = L"Stift";
    CDocParam inRange;
    inRange.SetPenList(edge, 3);
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("in-range.qdxx"), inRange, {&rect}));
    Owned again;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("in-range.qdxx"), again.v, nullptr, nullptr));
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("resaved.qdxx"), static_cast<CDocParamShape*>(again.v[0])->m_param,
                                   {again.v.begin() + 1, again.v.end()}));
    QFile a(dir.filePath("in-range.qdxx")), b(dir.filePath("resaved.qdxx"));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_EQ(coretest::ReadWholeRunLog().find("in-range.qdxx"), std::string::npos);
}

// Control elements keep their kind, place and values; a value out of range
// refuses the file whole.
// A drawing of many pieces' worth, with a record larger than a piece, is the
// header and then every record end to end, as one buffer would have it, and
// reads back whole.
TEST_F(FileUtilTest, LargeDrawingIsOneStreamOfRecordsBehindItsHeader)
{
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    for (int i = 0; i < 12000; ++i) {
        if (i % 2)
            shapes.emplace_back(new CCircle(float(i % 100), float(i / 100), 0.5f));
        else
            shapes.emplace_back(new CRectangle(Gdiplus::RectF(float(i % 100), float(i / 100), 0.5f, 0.5f)));
        shapes.back()->SetCaption(CString(std::wstring(size_t(i % 37), L'x').c_str()));
        if (i == 5000) {
            std::vector<tagPOINTF> pts(100000);
            for (size_t k = 0; k < pts.size(); ++k)
                pts[k] = {float(k % 300), float(k / 300)};
            shapes.emplace_back(new CPolyLine(pts, false));
        }
    }
    const QByteArray file = Save(shapes);

    CShapeArchiveOut body;
    CDocParamShape dp;
    tagPenPar pens[2];
    pens[1].fSpeed = 1234;
    pens[1].strName = L"Stift";
    dp.m_param.SetPenList(pens, 2);
    CFileUtil::WriteShape(body, dp);
    for (auto& s : shapes)
        CFileUtil::WriteShape(body, *s);
    ASSERT_GT(body.Size(), size_t(2) << 20);
    CShapeArchiveOut head;
    head.Append("KVTQDX\0\1", 8);
    head.U32(QDX_VERSION);
    head.U32(uint32_t(shapes.size() + 1));
    head.U64(body.Size());
    head.U32(uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(body.Data()), body.Size())));
    const std::string expect = head.Buffer() + body.Buffer();
    ASSERT_EQ(size_t(file.size()), expect.size());
    EXPECT_TRUE(std::memcmp(file.constData(), expect.data(), expect.size()) == 0);

    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr));
    EXPECT_EQ(loaded.v.size(), shapes.size() + 1);
}

// A large drawing is read in pieces: damage in a later piece, a record that
// crosses pieces included, is told as in one buffer, the checksum first.
TEST_F(FileUtilTest, DamageInALaterPieceIsToldAfterTheChecksum)
{
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    for (int i = 0; i < 16000; ++i) {
        shapes.emplace_back(new CRectangle(Gdiplus::RectF(float(i % 100), float(i / 100), 0.5f, 0.5f)));
        if (i == 3000) {
            std::vector<tagPOINTF> pts(100000, tagPOINTF{1, 2});
            shapes.emplace_back(new CPolyLine(pts, false));  // larger than a piece
        }
    }
    const QByteArray good = Save(shapes);
    // Record starts; the damage goes to records past 1.5 MB, the long one's
    // successor, and the one that ends the file.
    std::vector<int> starts;
    for (int at = 28; at < good.size();) {
        starts.push_back(at);
        uint32_t len = 0;
        std::memcpy(&len, good.constData() + at + 2, 4);
        at += 6 + int(len);
    }
    const int late = *std::lower_bound(starts.begin(), starts.end(), 1500 << 10);
    const int afterLong = starts[3000 + 3];  // parameters, 3001 rectangles, the polyline
    ASSERT_GT(afterLong - starts[3000 + 2], 512 << 10);
    auto kind = [&](int at, uint16_t k) {
        QByteArray b = good;
        std::memcpy(b.data() + at, &k, 2);
        return b;
    };
    auto shorter = [&](int at) {
        QByteArray b = good;
        uint32_t len = 0;
        std::memcpy(&len, b.constData() + at + 2, 4);
        --len;
        std::memcpy(b.data() + at + 2, &len, 4);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray bytes;
        const wchar_t* error;
    };
    const std::vector<Case> cases = {
        {"flipped byte, late", kind(late + 10, 0x5555), L"the file is damaged (checksum)"},
        {"unknown kind, late", Restamped(kind(late, 99)), L"the file is damaged: a record of an unknown kind"},
        {"unknown kind, late, unstamped", kind(late, 99), L"the file is damaged (checksum)"},
        {"unknown kind after the long record", Restamped(kind(afterLong, 99)),
         L"the file is damaged: a record of an unknown kind"},
        {"length one short, late", Restamped(shorter(late)),
         L"the file is damaged: a record's length does not match its contents"},
        {"length one short, last", Restamped(shorter(starts.back())),
         L"the file is damaged: a record's length does not match its contents"},
        {"last record cut", Restamped(good.left(good.size() - 3)),
         L"the file is damaged: a record is longer than the file"},
        {"extra record", Restamped(good + good.mid(starts.back())), L"the file has data after its last record"},
    };
    for (const Case& c : cases) {
        WriteFile("bad.qdx", c.bytes);
        Owned out;
        out.v.push_back(new CCircle(0, 0, 1));
        EXPECT_FALSE(CFileUtil::LoadQdx(Path("bad.qdx"), out.v, nullptr, nullptr)) << c.what;
        EXPECT_EQ(out.v.size(), 1u) << c.what;
        EXPECT_EQ(CFileUtil::GetLastError(), CString(c.error))
            << c.what << ": " << CFileUtil::GetLastError().GetString();
    }
}

// A write that fails in a later piece of a large drawing (a full disk, as
// root sees one too: the file size limit) fails the save, keeps the old file
// and leaves no half-written one beside it.
TEST_F(FileUtilTest, LargeDrawingThatCannotBeWrittenKeepsTheOldFile)
{
    std::vector<std::unique_ptr<CBaseShape>> one;
    one.emplace_back(new CCircle(1, 1, 1));
    const QByteArray old = Save(one);
    std::vector<CBaseShape*> many;
    for (int i = 0; i < 20000; ++i)
        many.push_back(new CRectangle(Gdiplus::RectF(float(i % 100), float(i / 100), 0.5f, 0.5f)));
    Owned owned{many};
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = rlim_t(1500) << 10;  // within the third piece
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool ok = CFileUtil::SaveQdx(Path("a.qdxx"), CDocParam(), many);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(ok);
    QFile f(dir.filePath("a.qdxx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(old, f.readAll());
    EXPECT_EQ(QStringList{"a.qdxx"}, QDir(dir.path()).entryList(QDir::Files));
}

TEST_F(FileUtilTest, ElementsRoundTripAndOutOfRangeValuesAreRefused)
{
    std::vector<std::unique_ptr<CBaseShape>> v;
    const int kinds[] = {CAD_SHAPE_DELAY, CAD_SHAPE_INPUT, CAD_SHAPE_OUTPUT, CAD_SHAPE_ENCODER, CAD_SHAPE_EXTAXIS};
    for (int i = 0; i < 5; ++i) {
        auto e = std::make_unique<CElementShape>(kinds[i], tagPOINTF{float(i), -3});
        e->SetPort(i + 1);
        e->SetLevel(i % 2);
        e->SetValue(100 + i);
        v.push_back(std::move(e));
    }
    Save(v);
    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(loaded.v.size(), 6u);
    for (int i = 0; i < 5; ++i) {
        auto* e = dynamic_cast<CElementShape*>(loaded.v[i + 1]);
        ASSERT_TRUE(e) << i;
        EXPECT_EQ(e->GetShapeKind(), kinds[i]);
        EXPECT_FALSE(e->IsRealShape());
        EXPECT_EQ(e->GetPosition().x, float(i));
        EXPECT_EQ(e->GetPort(), i + 1);
        EXPECT_EQ(e->GetLevel(), i % 2);
        EXPECT_EQ(e->GetValue(), 100 + i);
    }
    static_cast<CElementShape*>(v[2].get())->SetPort(99);
    Save(v);
    Owned bad;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), bad.v, nullptr, nullptr));
    EXPECT_TRUE(bad.v.empty());
}

// Array sources keep their grid or circle and copies their same-text flag;
// a file of the version before (no array byte) still opens; an array value
// that is not a number is never written, and a file holding one is refused
// whole by a plain load.
TEST_F(FileUtilTest, ArrayValuesRoundTripAndOlderFilesStillRead)
{
    std::vector<std::unique_ptr<CBaseShape>> v;
    v.emplace_back(new CRectangle(Gdiplus::RectF(0, 4, 10, 4)));
    v.emplace_back(new CCircle(3, 3, 2));
    v.emplace_back(new CPolyLine({{0, 0}, {1, 1}}, false));
    v.emplace_back(new CCircle(9, 9, 1));
    CBaseShape::tagArrayPar grid;
    grid.nKind = 0;
    grid.bSameText = 1;
    grid.nColumns = 3;
    grid.nRows = 2;
    grid.fSpaceX = 12.5f;
    grid.fSpaceY = -7;
    grid.bColumnFirst = grid.bSerpentine = grid.bEdgeSpace = 1;
    CBaseShape::tagArrayPar circle;
    circle.nKind = 1;
    circle.nCount = 6;
    circle.fRadius = 25;
    circle.fStartAngle = 10;
    circle.fStepAngle = 60;
    circle.bReverse = circle.bKeepOrientation = 1;
    v[0]->SetArrayPar(grid);
    v[1]->SetArrayPar(circle);
    v[2]->m_nSameText = 1;
    const QByteArray saved = Save(v);
    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(loaded.v.size(), 5u);
    auto same = [](const CBaseShape::tagArrayPar& a, const CBaseShape::tagArrayPar& b) {
        auto tie = [](const CBaseShape::tagArrayPar& p) {
            return std::tie(p.nKind, p.bSameText, p.bColumnFirst, p.bSerpentine, p.nColumns, p.nRows, p.fSpaceX,
                            p.fSpaceY, p.bEdgeSpace, p.bReverse, p.nCount, p.fRadius, p.fStartAngle, p.fStepAngle,
                            p.bKeepOrientation);
        };
        return tie(a) == tie(b);
    };
    EXPECT_TRUE(same(grid, loaded.v[1]->GetArrayPar()));
    EXPECT_TRUE(same(circle, loaded.v[2]->GetArrayPar()));
    EXPECT_EQ(1, loaded.v[3]->m_nSameText);
    EXPECT_FALSE(loaded.v[4]->HasArrayPar());
    EXPECT_EQ(0, loaded.v[4]->m_nSameText);

    // The same plain circle as the version before wrote it: the shape
    // records' base without its array byte (at 76 with no caption and no
    // links); the document parameters (kind 21) have no base.
    std::vector<std::unique_ptr<CBaseShape>> plain;
    plain.emplace_back(new CCircle(9, 9, 1));
    QByteArray old = Save(plain);
    const uint32_t four = 4;
    std::memcpy(old.data() + 8, &four, 4);
    for (int at = 28; at < old.size();) {
        uint32_t len = 0;
        std::memcpy(&len, old.constData() + at + 2, 4);
        if (old[at] == char(CAD_SHAPE_DOCPARAM)) {
            at += 6 + int(len);
            continue;
        }
        ASSERT_EQ(0, old[at + 6 + 76]) << "no array here";
        old.remove(at + 6 + 76, 1);
        --len;
        std::memcpy(old.data() + at + 2, &len, 4);
        at += 6 + int(len);
    }
    WriteFile("old.qdx", Restamped(old));
    Owned older;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("old.qdx"), older.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();
    ASSERT_EQ(older.v.size(), 2u);
    EXPECT_NEAR(older.v[1]->GetRectangle().Width, 2, 1e-4);
    EXPECT_FALSE(older.v[1]->HasArrayPar());

    CBaseShape::tagArrayPar nan = v[1]->GetArrayPar();
    nan.fRadius = std::nanf("");
    v[1]->SetArrayPar(nan);
    ExpectNotWritten(v);
    const QByteArray held = kvttest::Replaced<float>(saved, 25.0f, std::nanf(""));
    ASSERT_FALSE(held.isEmpty());
    WriteFile("a.qdxx", Restamped(held));
    Owned bad;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), bad.v, nullptr, nullptr));
    EXPECT_TRUE(bad.v.empty());
}

TEST_F(FileUtilTest, DamagedFilesAreRefusedWhole)
{
    const QByteArray good = Save(EveryKind());
    ASSERT_GT(good.size(), 100);
    auto patched = [&](int at, char v) {
        QByteArray b = good;
        b[at] = v;
        return b;
    };
    QByteArray badCount = good;
    const uint32_t huge = 0xFFFFFFFFu;
    std::memcpy(badCount.data() + 12, &huge, 4);
    QByteArray badKind = good;
    badKind[28] = char(99);  // first record of an unknown kind
    QByteArray badLen = good;
    const uint32_t len = 0x7FFFFFFF;
    std::memcpy(badLen.data() + 30, &len, 4);
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"empty", QByteArray()},
        {"foreign", QByteArray("PK\x03\x04 not a drawing at all, but long enough for a header")},
        {"truncated header", good.left(20)},
        {"truncated body", good.left(good.size() - 7)},
        {"extra bytes", good + QByteArray("xx")},
        {"flipped byte", patched(good.size() / 2, char(good[good.size() / 2] ^ 0x55))},
        {"newer version", patched(8, 9)},
        {"record count out of range", badCount},
        {"unknown record kind", Restamped(badKind)},
        {"record longer than file", Restamped(badLen)},
        {"body cut with fixed sizes", Restamped(good.left(good.size() - 40))},
    };
    for (const Case& c : cases) {
        WriteFile("bad.qdx", c.bytes);
        Owned out;
        out.v.push_back(new CCircle(0, 0, 1));  // what the caller had stays
        EXPECT_FALSE(CFileUtil::LoadQdx(Path("bad.qdx"), out.v, nullptr, nullptr)) << c.what;
        EXPECT_EQ(out.v.size(), 1u) << c.what;
        EXPECT_FALSE(CFileUtil::GetLastError().IsEmpty()) << c.what;
    }
    Owned none;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("missing.qdx"), none.v, nullptr, nullptr));
}

TEST_F(FileUtilTest, EveryTruncationIsRefused)
{
    // Short documents: each cut (with the header fixed up) must fail cleanly.
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    shapes.emplace_back(new CPolyLine({{0, 0}, {1, 1}}, false));
    auto g = std::make_unique<CGroupShape>();
    g->AddChild(new CCircle(1, 1, 1));
    shapes.push_back(std::move(g));
    const QByteArray good = Save(shapes);
    for (int cut = 29; cut < good.size(); ++cut) {
        WriteFile("cut.qdx", Restamped(good.left(cut)));
        Owned out;
        EXPECT_FALSE(CFileUtil::LoadQdx(Path("cut.qdx"), out.v, nullptr, nullptr)) << cut;
        EXPECT_TRUE(out.v.empty()) << cut;
    }
}

TEST_F(FileUtilTest, FailedSaveKeepsTheOldFile)
{
    const QByteArray first = Save(EveryKind());
    std::vector<CBaseShape*> none;
    EXPECT_FALSE(CFileUtil::SaveQdx(Path("no-such-folder/x.qdxx"), CDocParam(), none));
    QFile f(dir.filePath("a.qdxx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
}

TEST_F(FileUtilTest, DeepNestingIsBounded)
{
    // 200 nested groups: the file is refused rather than the stack overrun.
    auto root = std::make_unique<CGroupShape>();
    CGroupShape* cur = root.get();
    for (int i = 0; i < 200; ++i) {
        auto* next = new CGroupShape();
        cur->AddChild(next);
        cur = next;
    }
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    shapes.push_back(std::move(root));
    Save(shapes);
    Owned out;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), out.v, nullptr, nullptr));
    EXPECT_TRUE(out.v.empty());
}

TEST(FileUtilListTest, ListConversionsKeepOrder)
{
    struct List {  // the shape of a pointer list
        std::vector<void*> items;
        size_t GetHeadPosition() const { return items.empty() ? 0 : 1; }
        void* GetNext(size_t& pos) const
        {
            void* p = items[pos - 1];
            pos = pos < items.size() ? pos + 1 : 0;
            return p;
        }
        void RemoveAll() { items.clear(); }
        void AddTail(void* p) { items.push_back(p); }
    };
    CCircle a(0, 0, 1), b(1, 1, 1);
    List l;
    CFileUtil::VecToPList({&a, &b}, l);
    std::vector<CBaseShape*> v;
    CFileUtil::PListToVec(l, v);
    EXPECT_EQ(v, std::vector<CBaseShape*>({&a, &b}));
}

TEST_F(FileUtilTest, RandomDamageBehindAValidChecksumNeverCrashes)
{
    // Bytes flipped inside the records, checksum restamped: every load either
    // succeeds whole or fails whole (AddressSanitizer watches the readers).
    const QByteArray good = Save(EveryKind());
    std::mt19937 gen(12345);
    int refused = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray b = good;
        const int flips = 1 + int(gen() % 4);
        for (int k = 0; k < flips; ++k) {
            const int at = 28 + int(gen() % uint32_t(b.size() - 28));
            b[at] = char(gen());
        }
        WriteFile("fuzz.qdx", Restamped(b));
        Owned out;
        if (!CFileUtil::LoadQdx(Path("fuzz.qdx"), out.v, nullptr, nullptr)) {
            EXPECT_TRUE(out.v.empty());
            ++refused;
        } else {
            EXPECT_EQ(out.v.size(), good.isEmpty() ? 0u : 13u);
        }
    }
    EXPECT_GT(refused, 0);
}

TEST_F(FileUtilTest, SerialsContinueFromTheStoreAfterAnUnsavedRun)
{
    CResetVarTxt* store = CResetVarTxt::Instance();
    store->SetStorePath(Path("VarCurValue.dat"));
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"SN";
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = sn->llCurrent = 5;
    vp.AddPart(std::move(sn));
    auto* text = new CFonts();
    text->SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
    std::vector<std::unique_ptr<CBaseShape>> doc;
    doc.push_back(std::make_unique<CGroupShape>());
    static_cast<CGroupShape*>(doc[0].get())->AddChild(text);  // group members count too
    Save(doc);                                                // the file holds 5

    // Two marks step the serial; the document is not saved again.
    const auto stepAndStore = [&](int steps) {
        StepSerial(*text, steps);
        store->SaveVarCurValue({doc[0].get()}, Path("a.qdxx"));
    };
    stepAndStore(2);
    EXPECT_EQ(store->GetSavedCount(), 1);
    // Lines another program spoilt are passed over.
    QFile f(dir.filePath("VarCurValue.dat"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("garbage\n0 0 0\n{not-a-guid} 1 99\n");
    f.close();

    const auto loadedText = [&]() -> CString {
        Owned loaded;
        EXPECT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr));
        auto* g = loaded.v.size() == 2 ? dynamic_cast<CGroupShape*>(loaded.v[1]) : nullptr;
        auto* t = g ? dynamic_cast<CFonts*>(g->GetChild(0)) : nullptr;
        return t ? PartsAndShownText(*t) : CString(L"?");
    };
    EXPECT_EQ(loadedText(), CString(L"SN7|SN7"));
    stepAndStore(1);
    EXPECT_EQ(loadedText(), CString(L"SN8|SN8"));

    // A store that cannot be written changes nothing and breaks nothing.
    store->SetStorePath(Path("missing/VarCurValue.dat"));
    stepAndStore(1);
    EXPECT_EQ(loadedText(), CString(L"SN5|SN5"));
    store->SetStorePath(L"");
}

TEST_F(FileUtilTest, LoadBudgetRefusesHatchAndPictureBombsWhole)
{
    // Hatch lines are rebuilt on load: each shape here stays under the cap of
    // one set, but together they pass the document's budget.
    std::vector<std::unique_ptr<CBaseShape>> shapes;
    const uint64_t perShape = 190000;
    const int count = int(CShapeArchiveIn::kBudgetLines / perShape) + 1;
    for (int i = 0; i < count; ++i) {
        auto filled = std::make_unique<CFilledShape>();
        filled->AddChild(new CRectangle(Gdiplus::RectF(0, 100, 1, 100)));
        FILLED_PARS fill;
        fill.sets[0].dSpacing = 100.0 / double(perShape);
        filled->SetParam(fill);
        shapes.push_back(std::move(filled));
    }
    Save(shapes);
    {
        Owned out;
        EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), out.v, nullptr, nullptr));
        EXPECT_TRUE(out.v.empty()) << "nothing half-loaded";
        EXPECT_EQ(0, CFileUtil::GetLastError().Find(L"the document is too large to load"))
            << CFileUtil::GetLastError().GetString();
    }
    // Two of them load, hatched.
    shapes.resize(2);
    Save(shapes);
    {
        Owned out;
        ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), out.v, nullptr, nullptr));
        std::vector<tagPathData> fill;
        static_cast<CFilledShape*>(out.v[1])->GetFillPath(fill);
        ASSERT_EQ(1u, fill.size());
        EXPECT_GT(fill[0].vecPolys.size(), perShape - 2);
    }

    // A picture whose header asks for more pixels than the budget is refused
    // before anything is decoded.
    shapes.clear();
    auto pic = std::make_unique<CPicture>();
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::white);
    pic->SetImage(img, Gdiplus::RectF(0, 4, 4, 4));
    shapes.push_back(std::move(pic));
    QByteArray bytes = Save(shapes);
    const int ihdr = bytes.indexOf("IHDR");
    ASSERT_GT(ihdr, 0);
    const uint32_t side = 13000;  // 169 million pixels
    for (int k = 0; k < 2; ++k) {
        const uint32_t be = (side >> 24) | ((side >> 8) & 0xFF00) | ((side << 8) & 0xFF0000) | (side << 24);
        std::memcpy(bytes.data() + ihdr + 4 + 4 * k, &be, 4);
    }
    const uint32_t crc = QdxCrc32(bytes.constData() + ihdr, 4 + 13);  // PNG uses the same CRC-32
    const uint32_t crcBe = (crc >> 24) | ((crc >> 8) & 0xFF00) | ((crc << 8) & 0xFF0000) | (crc << 24);
    std::memcpy(bytes.data() + ihdr + 4 + 13, &crcBe, 4);
    WriteFile("b.qdxx", Restamped(bytes));
    Owned out;
    EXPECT_FALSE(CFileUtil::LoadQdx(Path("b.qdxx"), out.v, nullptr, nullptr));
    EXPECT_TRUE(out.v.empty());
    EXPECT_NE(CFileUtil::GetLastError().Find(L"pictures"), -1) << CFileUtil::GetLastError().GetString();
}

// A picture whose size is no number is a damaged record, as any other
// shape's: the file is refused whole by a plain load rather than NaN put
// into the drawing, and no such file is written.
TEST_F(FileUtilTest, PictureSizeThatIsNoNumberIsRefused)
{
    auto picture = [](float width) {
        std::vector<std::unique_ptr<CBaseShape>> v;
        auto pic = std::make_unique<CPicture>();
        QImage img(2, 2, QImage::Format_ARGB32);
        img.fill(Qt::black);
        pic->SetImage(img, Gdiplus::RectF(0, 4, width, 4));
        v.push_back(std::move(pic));
        return v;
    };
    const QByteArray saved = Save(picture(kvttest::kMarker));
    for (const float bad : {std::nanf(""), INFINITY}) {
        ExpectNotWritten(picture(bad));
        const QByteArray held = kvttest::Replaced<double>(saved, kvttest::kMarker, bad);
        ASSERT_FALSE(held.isEmpty());
        WriteFile("a.qdxx", Restamped(held));
        Owned out;
        EXPECT_FALSE(CFileUtil::LoadQdx(Path("a.qdxx"), out.v, nullptr, nullptr)) << bad;
        EXPECT_TRUE(out.v.empty());
    }
}

// A drawing file holding a shape that no view shows and no mark takes (a
// polygon of radius 1e39 as an earlier version saved it, a line 20 km out, a
// value that is no number) opens with that shape left out and counted, the
// others kept in order; a plain load keeps what is far and refuses what is no
// number, as before. Such a shape is never written: the save fails.
TEST_F(FileUtilTest, ShapesNoViewShowsAreLeftOutOnOpenAndNeverWritten)
{
    for (const kvttest::tagEarlierShape& bad : kvttest::EarlierShapes()) {
        SCOPED_TRACE(bad.name);
        ASSERT_TRUE(kvttest::WriteEarlierDrawing(dir.filePath("old.qdxx"), bad));
        Owned opened;
        int leftOut = -1;
        ASSERT_TRUE(CFileUtil::LoadQdx(Path("old.qdxx"), opened.v, nullptr, nullptr, &leftOut))
            << CFileUtil::GetLastError().GetString();
        EXPECT_EQ(1, leftOut);
        std::vector<CString> kept;
        for (size_t i = 1; i < opened.v.size(); ++i) {
            kept.push_back(opened.v[i]->GetCaption());
            const Gdiplus::RectF r = opened.v[i]->GetRectangle();
            EXPECT_TRUE(std::isfinite(r.X) && std::isfinite(r.Y) && std::isfinite(r.Width) && std::isfinite(r.Height));
        }
        EXPECT_EQ(std::vector<CString>({L"kept 1", L"kept 2"}), kept);
        Owned plain;
        EXPECT_EQ(!bad.bNoNumber, CFileUtil::LoadQdx(Path("old.qdxx"), plain.v, nullptr, nullptr));
        EXPECT_EQ(bad.bNoNumber ? 0u : 4u, plain.v.size());

        std::vector<std::unique_ptr<CBaseShape>> v;
        v.emplace_back(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
        v.emplace_back(bad.make(bad.value));
        ExpectNotWritten(v);
    }
}

// Pictures a load could not hold are not saved: a scan of one bit a pixel
// fits in memory, yet its pixels would make the saved file refused on
// opening. The save fails and the old file stays.
TEST_F(FileUtilTest, PicturesALoadCouldNotHoldAreNotSaved)
{
    const QByteArray old = Save(EveryKind());
    const auto picture = [] {
        QImage img(10000, 8000, QImage::Format_Mono);  // 80 million pixels, 10 MB
        img.fill(0);
        auto pic = std::make_unique<CPicture>();
        pic->SetImage(img, Gdiplus::RectF(0, 80, 100, 80));
        return pic;
    };
    std::vector<std::unique_ptr<CBaseShape>> one;
    one.push_back(picture());
    std::vector<CBaseShape*> raw{one[0].get()};
    ASSERT_TRUE(CFileUtil::SaveQdx(Path("one.qdxx"), CDocParam(), raw)) << CFileUtil::GetLastError().GetString();
    Owned loaded;
    EXPECT_TRUE(CFileUtil::LoadQdx(Path("one.qdxx"), loaded.v, nullptr, nullptr))
        << CFileUtil::GetLastError().GetString();

    // The second inside a group: 160 million together.
    auto group = std::make_unique<CGroupShape>();
    group->AddChild(picture().release());
    raw.push_back(group.get());
    EXPECT_FALSE(CFileUtil::SaveQdx(Path("a.qdxx"), CDocParam(), raw));
    EXPECT_EQ(0, CFileUtil::GetLastError().Find(L"the document is too large to save"))
        << CFileUtil::GetLastError().GetString();
    QFile f(dir.filePath("a.qdxx"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(old, f.readAll());
    EXPECT_EQ(QStringList({"a.qdxx", "one.qdxx"}), QDir(dir.path()).entryList(QDir::Files));
}

// What a load would refuse is never saved: a text, a list or an outline over
// the reader's bounds fails the save with the reason, and the old file stays
// as it was and opens.
TEST_F(FileUtilTest, WhatALoadWouldRefuseIsNotSaved)
{
    const QByteArray old = Save(EveryKind());
    const struct {
        const char* name;
        std::function<void(std::vector<std::unique_ptr<CBaseShape>>&, CDocParam&)> make;
    } cases[] = {
        {"a caption of 1 Mi + 1 characters",
         [](auto& shapes, CDocParam&) {
             shapes.push_back(std::make_unique<CRectangle>(Gdiplus::RectF(0, 10, 10, 10)));
             shapes.back()->SetCaption(CString(L'c', (1 << 20) + 1));
         }},
        {"257 pens",
         [](auto&, CDocParam& par) {
             std::vector<tagPenPar> pens(257);
             par.SetPenList(pens.data(), int(pens.size()));
         }},
        {"a polygon with 100001 changes",
         [](auto& shapes, CDocParam&) {
             auto polygon = std::make_unique<CPolygon>();
             for (int i = 0; i <= 100000; ++i)
                 polygon->AddModify(SHAPE_MODIFY());
             shapes.push_back(std::move(polygon));
         }},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<CBaseShape>> shapes;
        CDocParam par;
        c.make(shapes, par);
        std::vector<CBaseShape*> raw;
        for (auto& s : shapes)
            raw.push_back(s.get());
        EXPECT_FALSE(CFileUtil::SaveQdx(Path("a.qdxx"), par, raw)) << c.name;
        EXPECT_EQ(0, CFileUtil::GetLastError().Find(L"the document cannot be saved, as opening it would fail"))
            << c.name << ": " << CFileUtil::GetLastError().GetString();
        QFile f(dir.filePath("a.qdxx"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(old, f.readAll()) << c.name;
        Owned loaded;
        EXPECT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr)) << c.name;
    }
    EXPECT_EQ(QStringList({"a.qdxx"}), QDir(dir.path()).entryList(QDir::Files)) << "no temporary file left";
}

// The checksum is the standard CRC-32 at any length and start, short tails
// and unaligned bodies included (files written elsewhere must check).
TEST(FileUtilChecksumTest, StandardCrc32)
{
    std::string pattern(1003, '\0');
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = char((i * 7 + 3) & 0xFF);
    const struct {
        std::string bytes;
        uint32_t crc;
    } cases[] = {
        {"", 0},
        {"123456789", 0xCBF43926u},
        {pattern.substr(0, 5), 0xFCC83142u},
        {pattern, 0x25A60A70u},
        {pattern.substr(3), 0xCF563A97u},
    };
    for (const auto& c : cases) {
        // Copied one byte in, so the body starts off an 8-byte boundary too.
        const std::string shifted = "x" + c.bytes;
        EXPECT_EQ(QdxCrc32(c.bytes.data(), c.bytes.size()), c.crc) << c.bytes.size();
        EXPECT_EQ(QdxCrc32(shifted.data() + 1, c.bytes.size()), c.crc) << c.bytes.size();
    }
}

// Every way of the checksum this processor has gives zlib's values at every
// length around its block and lane sizes, from unaligned starts, from any
// running value and in pieces.
TEST(FileUtilChecksumTest, SameValuesAsZlibInEveryCase)
{
    std::vector<unsigned char> bytes((1 << 20) + 64);
    std::mt19937 gen(7);
    for (unsigned char& b : bytes)
        b = uint8_t(gen());
    auto zlib = [&](uint32_t seed, size_t at, size_t n) { return uint32_t(crc32_z(seed, bytes.data() + at, n)); };
    const size_t lengths[] = {0, 1, 15, 16, 17, 63, 64, 65, 255, 256, 257, 271, 511, 512, 1000, 4099, (1 << 20) + 13};
    const uint32_t seeds[] = {0, 1, 0xFFFFFFFFu, 0xCBF43926u};
    for (const Crc32Path path : {Crc32Path::Tables, Crc32Path::Folded, Crc32Path::WideFolded}) {
        if (!Crc32HasPath(path)) {
            std::printf("this processor lacks checksum way %d: not compared\n", int(path));
            continue;
        }
        for (size_t n : lengths)
            for (size_t at : {0, 1, 3, 8, 15})
                for (uint32_t seed : seeds) {
                    const unsigned char* p = bytes.data() + at;
                    ASSERT_EQ(Crc32UpdateBy(path, seed, p, n), zlib(seed, at, n))
                        << "way " << int(path) << ", " << n << " bytes at " << at << " from " << seed;
                    // In two pieces, the first of them unaligned in length.
                    const size_t cut = std::min(n, n / 3 + 1);
                    ASSERT_EQ(Crc32UpdateBy(path, Crc32UpdateBy(path, seed, p, cut), p + cut, n - cut),
                              zlib(seed, at, n))
                        << "way " << int(path) << ", " << n << " bytes in two";
                }
    }
    // The document checksum is the value from zero, the fastest way.
    EXPECT_EQ(QdxCrc32(reinterpret_cast<const char*>(bytes.data()) + 5, 70000), zlib(0, 5, 70000));
}

// Loaded shapes keep the identifiers of the file, members of containers too;
// shapes made afterwards, also after a load refused at an unknown record
// kind, still take fresh ones of their own.
TEST_F(FileUtilTest, LoadedShapesKeepTheirIdentifiersAndNewOnesTakeFreshOnes)
{
    const auto shapes = EveryKind();
    const QByteArray good = Save(shapes);
    Owned loaded;
    ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr));
    auto* group = dynamic_cast<CGroupShape*>(loaded.v[8]);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->GetChild(0)->GetBaseID(), static_cast<CGroupShape*>(shapes[7].get())->GetChild(0)->GetBaseID());
    EXPECT_NE(loaded.v[0]->GetBaseID(), GUID{}) << "the document parameters read none";

    QByteArray badKind = good;
    badKind[28] = char(99);
    WriteFile("bad.qdx", Restamped(badKind));
    Owned refused;
    ASSERT_FALSE(CFileUtil::LoadQdx(Path("bad.qdx"), refused.v, nullptr, nullptr));
    const CRectangle a(Gdiplus::RectF(0, 1, 1, 1)), b(Gdiplus::RectF(0, 1, 1, 1));
    EXPECT_NE(a.GetBaseID(), GUID{});
    EXPECT_NE(b.GetBaseID(), GUID{});
    EXPECT_NE(a.GetBaseID(), b.GetBaseID());
    for (const CBaseShape* s : loaded.v)
        EXPECT_NE(s->GetBaseID(), a.GetBaseID());
}

// A variable text in any container continues from the store after a load.
TEST_F(FileUtilTest, SerialsContinueInsideEveryContainer)
{
    CResetVarTxt* store = CResetVarTxt::Instance();
    store->SetStorePath(Path("VarCurValue.dat"));
    const auto makeText = [] {
        VARTEXT_PAR vp;
        vp.nMode = 1;
        auto sn = std::make_unique<TEXT_SN_PAR>();
        sn->llStart = sn->llCurrent = 5;
        vp.AddPart(std::move(sn));
        auto* text = new CFonts();
        text->SetFonts(vp.GetText(1), 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
        return text;
    };
    const auto serialOf = [](const CBaseShape* s) -> CString {
        // The text is the container's first member, one or two levels down.
        while (s && s->GetShapeKind() != CAD_SHAPE_TEXT) {
            auto* g = dynamic_cast<const CGroupShape*>(s);
            s = g && g->GetChildCount() ? g->GetChild(0) : nullptr;
        }
        return s ? PartsAndShownText(*static_cast<const CFonts*>(s)) : CString(L"?");
    };
    // Containers from the outside in; the text goes into the innermost.
    const std::vector<std::pair<const char*, std::vector<int>>> containers = {
        {"group", {CAD_SHAPE_GROUP}},
        {"combined", {CAD_SHAPE_COMBINE}},
        {"filled", {CAD_SHAPE_FILLED}},
        {"group in a filled shape", {CAD_SHAPE_FILLED, CAD_SHAPE_GROUP}},
    };
    const auto wrap = [](const std::vector<int>& kinds, CFonts* text) {
        CBaseShape* inner = text;
        for (auto k = kinds.rbegin(); k != kinds.rend(); ++k) {
            auto* g = static_cast<CGroupShape*>(CFileUtil::CreateShape(*k));
            g->AddChild(inner);
            inner = g;
        }
        return inner;
    };
    for (const auto& [what, kinds] : containers) {
        CFonts* text = makeText();
        std::vector<std::unique_ptr<CBaseShape>> doc;
        doc.emplace_back(wrap(kinds, text));
        Save(doc);  // the file holds 5
        StepSerial(*text, 2);
        store->SaveVarCurValue({doc[0].get()}, Path("a.qdxx"));
        Owned loaded;
        ASSERT_TRUE(CFileUtil::LoadQdx(Path("a.qdxx"), loaded.v, nullptr, nullptr)) << what;
        ASSERT_EQ(loaded.v.size(), 2u) << what;
        EXPECT_EQ(serialOf(loaded.v[1]), CString(L"7|7")) << what;
    }
    store->SetStorePath(L"");
}

// Records written into room made ahead read back as the same bytes appended
// one by one would, also when the bytes are looked at midway and writing
// goes on, and across many times the first room.
TEST(FileUtilArchiveTest, WritesMatchPlainAppends)
{
    CShapeArchiveOut ar;
    std::string expect;
    const auto put = [&](uint32_t v) {
        ar.U32(v);
        expect.append(reinterpret_cast<const char*>(&v), 4);
    };
    ar.U8(7);
    expect.push_back(char(7));
    EXPECT_EQ(ar.Buffer(), expect);
    const size_t lenAt = ar.Size();
    put(0);
    for (uint32_t i = 0; i < 100000; ++i)
        put(i * 2654435761u);
    EXPECT_EQ(ar.Buffer().size(), expect.size());
    ar.Bytes("tail");
    expect += std::string("\x04\0\0\0tail", 8);
    const uint32_t len = 4242;
    ar.PatchU32(lenAt, len);
    std::memcpy(&expect[lenAt], &len, 4);
    ar.PatchU32(ar.Size() - 3, 1);  // past the end: ignored
    EXPECT_EQ(ar.Size(), expect.size());
    EXPECT_TRUE(ar.Buffer() == expect);
}
