// Texts: outlines of a known font, spacing and ratio, barcodes, variable texts.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <cstring>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include "Fonts.h"
#include "GlyphCache.h"
#include "SerialTextParts.h"
#include "ShapeArchive.h"

namespace {
class FontsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        EnsureGuiApp();
        QFontDatabase::addApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
    static std::unique_ptr<CFonts> Text(const CString& s, const FONTS_PAR& fp, const CODEBAR_PAR& cp = CODEBAR_PAR(),
                                        const VARTEXT_PAR& vp = VARTEXT_PAR())
    {
        auto t = std::make_unique<CFonts>();
        t->SetFonts(s, 0, L"DejaVu Sans", fp, cp, vp);
        return t;
    }
};
}  // namespace

TEST_F(FontsTest, CapitalHeightAndBaselineAreInMillimetres)
{
    FONTS_PAR fp;
    fp.dHeight = 10;
    auto t = Text(L"H", fp);
    ASSERT_TRUE(t->GetLastError().IsEmpty()) << t->GetLastError().GetString();
    const Gdiplus::RectF r = t->GetRectangle();
    EXPECT_NEAR(r.Height, 10, 0.2);       // an H is cap height tall
    EXPECT_NEAR(r.Y - r.Height, 0, 0.2);  // standing on the base line, y up
    EXPECT_TRUE(t->IsMe({r.X + 0.3f, r.Y - 5}));
    EXPECT_EQ(t->GetChars().size(), 1u);
}

TEST_F(FontsTest, WidthRatioAndCharacterSpacingWidenTheText)
{
    FONTS_PAR fp;
    fp.dHeight = 5;
    const float w1 = Text(L"HHHH", fp)->GetRectangle().Width;
    fp.dWidthRatio = 2;
    EXPECT_NEAR(Text(L"HHHH", fp)->GetRectangle().Width, 2 * w1, 0.1);
    fp.dWidthRatio = 1;
    fp.dCharSpace = 1;
    EXPECT_NEAR(Text(L"HHHH", fp)->GetRectangle().Width, w1 + 3, 0.05);
    fp.dCharSpace = 0;
    fp.dLineSpace = 2;
    const Gdiplus::RectF two = Text(L"H\nH", fp)->GetRectangle();
    EXPECT_GT(two.Height, 2 * 5 + 2 - 0.2);
}

TEST_F(FontsTest, OutlineFollowsTransformsAndFills)
{
    FONTS_PAR fp;
    fp.dHeight = 10;
    auto t = Text(L"O", fp);
    const Gdiplus::RectF r = t->GetRectangle();
    t->InitRefPoint(100, 50);
    EXPECT_NEAR(t->GetRectangle().X - r.X, 100, 0.01);
    FILLED_PARS par;
    par.sets[0].dSpacing = 0.5;
    ASSERT_TRUE(t->SetFontFill(par, true, true));
    std::vector<std::vector<tagPOINTF>> polys;
    t->GetFlattenPathPoints(polys, 0.05);
    size_t hatch = 0;
    for (const auto& p : polys)
        if (p.size() == 2)
            ++hatch;
    EXPECT_GT(hatch, 20u);
    std::unique_ptr<CFonts> clone(static_cast<CFonts*>(t->Clone()));
    EXPECT_NE(clone->GetBaseID(), t->GetBaseID());
    EXPECT_EQ(clone->GetText(), CString(L"O"));
}

TEST_F(FontsTest, BarcodeHasModulesOfTheGivenWidth)
{
    FONTS_PAR fp;
    fp.nTextKind = TEXT_KIND_BARCODE;
    CODEBAR_PAR cp;
    cp.nSymbology = 20;  // Code 128
    cp.dModuleWidth = 0.5;
    cp.dHeight = 8;
    auto t = Text(L"ABC123", fp, cp);
    ASSERT_TRUE(t->GetLastError().IsEmpty()) << t->GetLastError().GetString();
    const Gdiplus::RectF r = t->GetRectangle();
    EXPECT_NEAR(r.Height, 8, 0.01);
    // Code 128 of six characters (code set C for the digits) is tens of modules wide.
    EXPECT_GT(r.Width, 40 * 0.5);
    EXPECT_LT(r.Width, 120 * 0.5);
    const double w = r.Width;
    EXPECT_NEAR(std::fmod(w, 0.5), 0, 1e-3);
    EXPECT_FALSE(t->SetFontFill(FILLED_PARS(), true, true)) << "barcodes are never filled";

    cp.nSymbology = 58;  // QR code
    auto qr = Text(L"https://example.invalid/", fp, cp);
    ASSERT_TRUE(qr->GetLastError().IsEmpty());
    EXPECT_NEAR(qr->GetRectangle().Width, qr->GetRectangle().Height, 0.01);

    cp.nSymbology = 20;
    auto bad = Text(L"", fp, cp);
    EXPECT_FALSE(bad->GetLastError().IsEmpty());
}

// EAN and UPC carry zint's own quiet zones in the vector's width: the module
// must still come out as wide as set, first bar to last.
TEST_F(FontsTest, BarcodeBarsSpanTheirModules)
{
    struct Case {
        int symbology;
        const wchar_t* data;
        int modules;
    };
    const Case cases[] = {
        {20, L"123456789", 101},   // Code 128
        {13, L"123456789", 95},    // EAN-13
        {13, L"123", 95},          // short numbers stay EAN-13, not an add-on
        {13, L"1234567", 95},      // ... or an EAN-8
        {34, L"12345678901", 95},  // UPC-A
    };
    FONTS_PAR fp;
    fp.nTextKind = TEXT_KIND_BARCODE;
    for (const Case& c : cases) {
        CODEBAR_PAR cp;
        cp.nSymbology = c.symbology;
        cp.dModuleWidth = 0.25;
        cp.dHeight = 10;
        auto t = Text(c.data, fp, cp);
        ASSERT_TRUE(t->GetLastError().IsEmpty()) << c.symbology;
        EXPECT_NEAR(t->GetRectangle().Width, c.modules * 0.25, 1e-3) << c.symbology;
    }
}

TEST_F(FontsTest, SerialNumbersStepAndReset)
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    vp.AddPart(std::make_unique<TEXT_FIXED_PAR>())->strText = L"SN-";
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = sn->llCurrent = 8;
    sn->llStep = 1;
    sn->llReset = 10;
    sn->nDigits = 4;
    vp.AddPart(std::move(sn));
    struct Step {
        int mode;
        const wchar_t* expect;
    };
    EXPECT_EQ(vp.GetText(1), CString(L"SN-0008"));
    for (const Step& s : {Step{0, L"SN-0009"}, Step{0, L"SN-0010"}, Step{0, L"SN-0008"}, Step{1, L"SN-0008"},
                          Step{0, L"SN-0009"}, Step{2, L"SN-0008"}}) {
        vp.VarChangeSn(s.mode);
        EXPECT_EQ(vp.GetText(1), CString(s.expect));
    }
    auto date = std::make_unique<TEXT_DATE_PAR>();
    date->strFormat = L"%Y";
    VARTEXT_PAR d;
    d.AddPart(std::move(date));
    EXPECT_EQ(d.GetText(1).GetLength(), 4);
    // A variable text shows the items' text.
    FONTS_PAR fp;
    auto t = Text(L"ignored", fp, CODEBAR_PAR(), vp);
    EXPECT_EQ(t->GetChars().size(), 7u);
}

TEST_F(FontsTest, LinesAlignAgainstTheWidest)
{
    FONTS_PAR fp;
    fp.dHeight = 5;
    struct Case {
        int align;
        double expectShift;  // of the short line's left edge, in widths of the difference
    };
    for (const Case& c : {Case{0, 0}, Case{1, 0.5}, Case{2, 1}}) {
        fp.nAlign = c.align;
        auto two = Text(L"HHHH\r\nH", fp);
        ASSERT_EQ(two->GetChars().size(), 5u);
        auto wide = Text(L"HHHH", fp), narrow = Text(L"H", fp);
        const double diff = wide->GetRectangle().Width - narrow->GetRectangle().Width;
        const std::vector<tagPOINTF>& h = two->GetChars()[4].vecPoints;
        float left = h[0].x;
        for (const tagPOINTF& p : h)
            left = std::min(left, p.x);
        EXPECT_NEAR(left - narrow->GetRectangle().X, c.expectShift * diff, 0.05) << c.align;
    }
}

TEST_F(FontsTest, FillShapesAndDotsFollowTheText)
{
    FONTS_PAR fp;
    fp.dHeight = 10;
    auto t = Text(L"O", fp);
    FILLED_PARS par;
    par.sets[0].dSpacing = 0.5;
    ASSERT_TRUE(t->SetFontFill(par, true, true));
    ASSERT_EQ(t->GetFillShapes().size(), 1u);
    const size_t lines = t->GetFillShapes()[0]->GetHatchLines().size();
    EXPECT_GT(lines, 10u);
    std::unique_ptr<CFonts> copy(static_cast<CFonts*>(t->Clone()));
    ASSERT_EQ(copy->GetFillShapes().size(), 1u);
    EXPECT_NE(copy->GetFillShapes()[0], t->GetFillShapes()[0]);
    copy->Move(50, 0);
    EXPECT_GT(copy->GetFillShapes()[0]->GetHatchLines()[0].first().x(), 40);
    EXPECT_LT(t->GetFillShapes()[0]->GetHatchLines()[0].first().x(), 20);
    t->DeleteFill();
    EXPECT_TRUE(t->GetFillShapes().empty());

    fp.nTextKind = TEXT_KIND_DOTMATRIX;
    auto dots = Text(L"H", fp);
    std::vector<std::vector<tagPOINTF>> polys;
    dots->GetFlattenPathPoints(polys, 0.1);
    ASSERT_GT(polys.size(), 10u);
    for (const auto& p : polys)
        EXPECT_EQ(p.size(), 1u);
    EXPECT_FALSE(dots->SetFontFill(par, true, true)) << "dot texts are never filled";
}

TEST_F(FontsTest, ArcTextsStandOnTheirCircle)
{
    FONTS_PAR fp;
    fp.dHeight = 3;
    fp.nTextKind = TEXT_KIND_ARC;
    fp.dArcRadius = 20;
    fp.dArcAngle = 90;
    auto t = Text(L"HHHHHH", fp);
    ASSERT_EQ(t->GetChars().size(), 6u);
    // Every glyph point lies between the circle and the circle plus the text height.
    for (const FONTSCHAR& c : t->GetChars())
        for (const tagPOINTF& p : c.vecPoints) {
            const double d = std::hypot(p.x, p.y);
            EXPECT_GT(d, 20 - 0.05);
            EXPECT_LT(d, 23 + 0.05);
        }
    // Centred on the top: symmetric about the y axis.
    const Gdiplus::RectF r = t->GetRectangle();
    EXPECT_NEAR(r.X + r.Width / 2, 0, 0.2);
    ASSERT_TRUE(t->SetArcPath({5, 5}, 10, 270));  // now at the bottom of a circle about (5, 5)
    tagPOINTF c;
    double radius, angle;
    ASSERT_TRUE(t->GetArcPath(c, radius, angle));
    EXPECT_EQ(radius, 10);
    for (const FONTSCHAR& ch : t->GetChars())
        for (const tagPOINTF& p : ch.vecPoints) {
            const QPointF q = t->GetPlacement().map(QPointF(p.x, p.y));
            const double d = std::hypot(q.x() - 5, q.y() - 5);
            EXPECT_GT(d, 10 - 0.05);
            EXPECT_LT(d, 13 + 0.05);
            EXPECT_LT(q.y(), 5);  // below the centre
        }
    EXPECT_FALSE(t->SetArcPath({0, 0}, -1, 0));
}

TEST_F(FontsTest, BarcodeWithItsTextUnderTheBars)
{
    FONTS_PAR fp;
    fp.nTextKind = TEXT_KIND_BARCODE;
    CODEBAR_PAR cp;
    cp.dModuleWidth = 0.3;
    cp.dHeight = 6;
    auto bare = Text(L"12345678", fp, cp);
    cp.bShowText = 1;
    auto shown = Text(L"12345678", fp, cp);
    ASSERT_TRUE(shown->GetLastError().IsEmpty());
    EXPECT_GT(shown->GetRectangle().Height, bare->GetRectangle().Height + 0.5);
    EXPECT_NEAR(shown->GetRectangle().Width, bare->GetRectangle().Width, 0.5);
}

TEST_F(FontsTest, NextMarkStepsTheSerialInPlace)
{
    VARTEXT_PAR vp;
    vp.nMode = 1;
    auto sn = std::make_unique<TEXT_SN_PAR>();
    sn->llStart = sn->llCurrent = 1;
    sn->nDigits = 2;
    vp.AddPart(std::move(sn));
    FONTS_PAR fp;
    auto t = Text(L"", fp, CODEBAR_PAR(), vp);
    t->InitRefPoint(30, 40);
    const Gdiplus::RectF before = t->GetRectangle();
    ASSERT_TRUE(t->UpdateToNextShape());
    CString text, font;
    int n = 0;
    CODEBAR_PAR cp;
    VARTEXT_PAR now;
    t->GetFonts(text, n, font, fp, cp, now);
    EXPECT_EQ(now.GetText(1), CString(L"02"));
    const Gdiplus::RectF after = t->GetRectangle();
    EXPECT_NEAR(after.X, before.X, 0.5);  // laid out again where it stood
    EXPECT_NEAR(after.Y - after.Height, before.Y - before.Height, 0.5);
    EXPECT_FALSE(Text(L"plain", fp)->UpdateToNextShape());
}

// Placed glyphs are kept by character and both transforms: a kept outline
// must be the one mapping the glyph gives, for each transform on its own.
TEST_F(FontsTest, PlacedGlyphsMatchMappingTheGlyph)
{
    const auto face = CGlyphCache::Instance().Face("DejaVu Sans", 200, false, false);
    QTransform turn;
    turn.rotate(30);
    const QTransform scale = QTransform::fromScale(0.05, -0.05);
    const struct {
        wchar_t ch;
        QTransform onLine, t;
    } cases[] = {
        {L'0', scale, QTransform()},
        {L'0', scale * QTransform::fromTranslate(3, 0), QTransform()},
        {L'0', scale * QTransform::fromTranslate(3, 0), QTransform::fromTranslate(0, -7)},
        {L'0', scale, turn},
        {L'8', scale, turn},
        {L' ', scale, turn},
    };
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& c : cases) {
            const QPainterPath want = c.t.map(c.onLine.map(face->Glyph(c.ch).path));
            const auto placed = face->Placed(c.ch, c.onLine, c.t);
            const QPainterPath& got = placed->path;
            FONTSCHAR chr;
            chr.FromPath(want);
            EXPECT_EQ(chr.vecTypes, placed->chr.vecTypes);
            ASSERT_EQ(chr.vecPoints.size(), placed->chr.vecPoints.size());
            for (size_t i = 0; i < chr.vecPoints.size(); ++i)
                EXPECT_TRUE(chr.vecPoints[i].x == placed->chr.vecPoints[i].x &&
                            chr.vecPoints[i].y == placed->chr.vecPoints[i].y);
            ASSERT_EQ(want.elementCount(), got.elementCount());
            for (int i = 0; i < want.elementCount(); ++i) {
                EXPECT_EQ(want.elementAt(i).x, got.elementAt(i).x) << pass << " " << char(c.ch) << " " << i;
                EXPECT_EQ(want.elementAt(i).y, got.elementAt(i).y) << pass << " " << char(c.ch) << " " << i;
            }
        }
    // Found by the numbers of a straight line: the glyph those transforms place.
    for (const double x : {0.0, 3.0, 5.5})
        for (const wchar_t ch : {L'0', L'8', L'0'}) {
            const auto onLine = face->PlacedOnLine(ch, 0.07, 0.05, x, 1.5, -7);
            const auto placed = face->Placed(ch, QTransform::fromScale(0.07, -0.05) * QTransform::fromTranslate(x, 0),
                                             QTransform::fromTranslate(1.5, -7));
            EXPECT_EQ(onLine, placed) << char(ch) << " at " << x;
        }
}

// A text laid out from kept glyphs holds them and joins its outline when
// asked: the outline placed (GetPath, mapped in place) must be the joined
// one mapped as QTransform maps a path, and a text read back from its saved
// outline must give the same outline, bit for bit, for Latin, Chinese and
// mixed lines, styles, spacing, alignment, arcs, turned texts and stepped
// serials, under each kind of placement.
TEST_F(FontsTest, OutlineFromKeptGlyphsIsTheJoinedOutline)
{
    const auto same = [](const QPainterPath& a, const QPainterPath& b) {
        if (a.elementCount() != b.elementCount() || a.fillRule() != b.fillRule())
            return false;
        for (int i = 0; i < a.elementCount(); ++i) {
            const QPainterPath::Element x = a.elementAt(i), y = b.elementAt(i);
            if (x.type != y.type || std::memcmp(&x.x, &y.x, sizeof x.x) || std::memcmp(&x.y, &y.y, sizeof x.y))
                return false;
        }
        return true;
    };
    QTransform shear, turn, project;
    shear.shear(0.3, 0);
    turn.rotate(33);
    turn.scale(1.5, 0.7);
    project.setMatrix(1, 0, 0.001, 0, 1, 0.002, 5, 5, 1);
    const QTransform placements[] = {
        QTransform(), QTransform::fromTranslate(3.25, -7.5), QTransform::fromScale(2, -0.5), turn, shear, project};
    struct Case {
        const wchar_t *font, *text;
        double height, ratio, charSpace, lineSpace, angle;
        int bold, italic, align, kind;
    };
    const Case cases[] = {
        {L"DejaVu Sans", L"000001", 5, 1, 0, 0, 0, 0, 0, 0, 0},
        {L"DejaVu Sans", L"Ag 9\nwide line\r\nx", 2.5, 0.7, 0.4, 1, 0, 1, 0, 1, 0},
        {L"DejaVu Serif", L"Serif 12", 10, 1.4, 0, 0, 0, 0, 1, 2, 0},
        {L"WenQuanYi Micro Hei", L"批号 LOT-07 中文", 4, 1, 0.2, 0, 0, 1, 1, 0, 0},
        {L"WenQuanYi Micro Hei", L"汉字\n混排 Mixed", 6, 1, 0, 2, 0, 0, 0, 1, 0},
        {L"DejaVu Sans", L"arc text", 3, 1, 0, 0, 0, 0, 0, 0, TEXT_KIND_ARC},
        {L"DejaVu Sans", L"turned", 5, 1.2, 0.3, 0, 30, 0, 1, 0, 0},
        {L"DejaVu Sans", L"", 5, 1, 0, 0, 0, 0, 0, 0, 0},
        {L"DejaVu Sans", L"  \n ", 5, 1, 0, 0, 0, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromWCharArray(c.text).toStdString());
        FONTS_PAR fp;
        fp.dHeight = c.height;
        fp.dWidthRatio = c.ratio;
        fp.dCharSpace = c.charSpace;
        fp.dLineSpace = c.lineSpace;
        fp.dAngle = c.angle;
        fp.bBold = c.bold;
        fp.bItalic = c.italic;
        fp.nAlign = c.align;
        fp.nTextKind = c.kind;
        fp.dArcRadius = 20;
        fp.dArcAngle = 60;
        std::vector<std::unique_ptr<CFonts>> texts;
        auto t = std::make_unique<CFonts>();
        t->SetFonts(c.text, 0, c.font, fp, CODEBAR_PAR(), VARTEXT_PAR());
        texts.push_back(std::move(t));
        // A serial stepped in place against one laid out at that value.
        const VARTEXT_PAR vp = kvttest::SerialTextParts(c.text, 8, 3);
        auto stepped = std::make_unique<CFonts>();
        stepped->SetFonts(L"", 0, c.font, fp, CODEBAR_PAR(), vp);
        ASSERT_TRUE(stepped->UpdateToNextShape());
        auto fresh = std::make_unique<CFonts>();
        fresh->SetFonts(L"", 0, c.font, fp, CODEBAR_PAR(), kvttest::SerialTextParts(c.text, 9, 3));
        ASSERT_EQ(stepped->GetShownText(), fresh->GetShownText());
        EXPECT_TRUE(same(stepped->GetPath(), fresh->GetPath()));
        texts.push_back(std::move(stepped));
        for (const auto& text : texts)
            for (const QTransform& at : placements) {
                std::unique_ptr<CFonts> placed(static_cast<CFonts*>(text->Clone()));
                placed->TransformBy(at);
                const QPainterPath local = placed->GetPath();
                // As the base class places an outline: the joined one mapped.
                EXPECT_TRUE(same(local, at.map(text->GetPath()))) << at.type();
                if (!at.isAffine())
                    continue;  // files keep affine placements only
                CShapeArchiveOut out;
                ASSERT_TRUE(placed->Save(out));
                CShapeArchiveIn in(out.Data(), out.Size());
                CFonts read;
                ASSERT_TRUE(read.Read(in));
                EXPECT_TRUE(same(local, read.GetPath())) << at.type();
                CShapeArchiveOut again;
                ASSERT_TRUE(read.Save(again));
                EXPECT_EQ(again.Buffer(), out.Buffer()) << at.type();
            }
    }
    // Past its bound the face starts afresh: a text keeps its glyphs, and
    // laid out again it gives the same outline.
    auto kept = Text(L"0123", FONTS_PAR());
    const QPainterPath before = kept->GetPath();
    for (size_t i = 0; i < CGlyphCache::MAX_PLACED + 10; ++i) {
        FONTS_PAR fp;
        fp.dCharSpace = 0.001 * double(i + 1);
        Text(L"07", fp);
    }
    EXPECT_TRUE(same(before, kept->GetPath()));
    EXPECT_TRUE(same(before, Text(L"0123", FONTS_PAR())->GetPath()));
}

// A stepped text (an array copy) waits for its layout until its outline is
// asked for. Edited before that (settings changed without a rebuild,
// cloned, moved, filled, stepped on), it must show what a text laid out at
// once shows after the same edit (outline, characters, fill), bit for bit;
// asked for by several threads at once (drawing, marking, saving), it is
// laid out once and each gets that outline.
TEST_F(FontsTest, WaitingLayoutIsTheLayoutMadeAtOnce)
{
    const auto shown = [](const CFonts& t) {
        CShapeArchiveOut out;
        out.Path(t.GetPath());
        for (const FONTSCHAR& c : t.GetChars()) {
            out.Text(c.Name);
            out.Path(c.ToPath());
        }
        for (const CFilledShape* f : t.GetFillShapes())
            for (const QPolygonF& line : f->GetHatchLines())
                for (const QPointF& p : line) {
                    out.F64(p.x());
                    out.F64(p.y());
                }
        return out.Buffer();
    };
    // A serial text stepped in place to 4711; with layNow, its outline is
    // asked for at once.
    const auto stepped = [&](bool layNow) {
        auto t = Text(L"", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"N", 1, 6));
        t->EditVarParts([](VARTEXT_PAR& vp) {
            auto& sn = static_cast<TEXT_SN_PAR&>(*vp.vecParts[1]);
            sn.llCurrent = 4711;
            sn.strText = sn.strText2 = sn.Format(sn.llCurrent);
            return vp.vecParts[0]->strText + sn.strText;
        });
        if (layNow)
            t->GetRectangle();
        return t;
    };
    FILLED_PARS fill;
    fill.sets[0].bEnable = 1;
    fill.sets[0].dSpacing = 0.2;
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<CFonts>(CFonts&)>>> edits = {
        {"settings kept",
         [](CFonts& t) {
             tagFontsData d(t);
             d.fp.dAngle = 30;
             d.fp.dHeight = 7;
             t.SetFonts(d.text, d.value, d.font, d.fp, d.cp, d.vp, 0, 0);
             return nullptr;
         }},
        {"cloned", [](CFonts& t) { return std::unique_ptr<CFonts>(static_cast<CFonts*>(t.Clone())); }},
        {"moved",
         [](CFonts& t) {
             t.Move(3.5, -2);
             t.Rotate(1, 1, 20);
             return nullptr;
         }},
        {"filled",
         [&](CFonts& t) {
             t.SetFontFill(fill, true, true);
             return nullptr;
         }},
        {"stepped on",
         [](CFonts& t) {
             t.UpdateToNextShape();
             return nullptr;
         }},
    };
    for (const auto& [name, edit] : edits) {
        auto want = stepped(true), got = stepped(false);
        const auto wantMade = edit(*want), gotMade = edit(*got);
        EXPECT_EQ(shown(*got), shown(*want)) << name;
        if (wantMade) {
            EXPECT_EQ(shown(*gotMade), shown(*wantMade)) << name;
        }
    }
    const std::string want = shown(*stepped(true));
    for (int round = 0; round < 20; ++round) {
        const auto t = stepped(false);
        std::vector<std::string> got(4);
        // The readers start together, so that they ask for the outline at once.
        std::latch start(4);
        const std::vector<std::function<std::string()>> reads = {
            [&] { return shown(*t); },
            [&] { return shown(*std::unique_ptr<CFonts>(static_cast<CFonts*>(t->Clone()))); },
            [&] {
                CShapeArchiveOut out;
                EXPECT_TRUE(t->Save(out));
                return shown(*t);
            },
            [&] {
                t->GetChars();
                return shown(*t);
            },
        };
        std::vector<std::thread> readers;
        for (size_t i = 0; i < reads.size(); ++i)
            readers.emplace_back([&, i] {
                start.arrive_and_wait();
                got[i] = reads[i]();
            });
        for (std::thread& r : readers)
            r.join();
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], want) << round << " reader " << i;
    }
}
