#include <algorithm>
#include <functional>

#include "DocFixture.h"
#include "Fonts.h"
#include "SerialTextParts.h"
#include "ShapeArchive.h"

namespace {

class ArrayFixture : public DocFixture {
protected:
    // A 10 x 4 rectangle with its top-left corner at (0, 4), selected.
    CBaseShape* Source()
    {
        CBaseShape* s = Add(new CRectangle(Gdiplus::RectF(0, 4, 10, 4)));
        m_doc.SetSelection({s});
        return s;
    }
    // The top-left corners of the shapes after the first, in list order.
    std::vector<std::pair<float, float>> Corners() const
    {
        std::vector<std::pair<float, float>> out;
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        for (size_t i = 1; i < list.size(); ++i)
            out.emplace_back(list[i]->GetRectangle().X, list[i]->GetRectangle().Y);
        return out;
    }
    // A text whose serial number starts at 100 and steps by increment.
    CFonts* SerialText(int increment, int digits = 0)
    {
        VARTEXT_PAR vp;
        vp.nMode = 1;
        auto sn = std::make_unique<TEXT_SN_PAR>();
        sn->llStart = sn->llCurrent = 100;
        sn->nIncrement = increment;
        sn->nDigits = digits;
        vp.AddPart(std::move(sn));
        auto* t = new CFonts;
        t->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
        Add(t);
        m_doc.SetSelection({t});
        return t;
    }
    // The text's serial part (the part at index, a serial).
    static TEXT_SN_PAR Serial(CBaseShape* s, size_t index = 0)
    {
        tagFontsData d(*static_cast<CFonts*>(s));
        return dynamic_cast<TEXT_SN_PAR&>(*d.vp.vecParts.at(index));
    }
};

}  // namespace

// Cells of a 3 x 2 grid (spacing 20 across, -10 down) in the order the
// copies are made: rows first, columns first, and each serpentine.
TEST_F(ArrayFixture, GridCellOrder)
{
    using C = std::vector<std::pair<float, float>>;
    struct Case {
        int columnFirst, serpentine;
        C want;
    };
    const std::vector<Case> cases = {
        {0, 0, {{20, 4}, {40, 4}, {0, -6}, {20, -6}, {40, -6}}},
        {0, 1, {{20, 4}, {40, 4}, {40, -6}, {20, -6}, {0, -6}}},
        {1, 0, {{0, -6}, {20, 4}, {20, -6}, {40, 4}, {40, -6}}},
        {1, 1, {{0, -6}, {20, -6}, {20, 4}, {40, 4}, {40, -6}}},
    };
    for (const Case& c : cases) {
        m_doc.DeleteAllShapes();
        Source();
        ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 0, 3, 2, 20, -10, c.columnFirst, c.serpentine, L"", L""));
        EXPECT_EQ(Corners(), c.want) << c.columnFirst << c.serpentine;
    }
}

// Edge spacing adds the selection's size (taken away for a negative
// spacing); gap lists give each gap, the last one repeating.
TEST_F(ArrayFixture, EdgeSpacingAndGapLists)
{
    Source();
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 1, 2, 1, 2, 0, 0, 0, L"", L""));
    EXPECT_FLOAT_EQ(Corners().at(0).first, 12);
    m_doc.DeleteAllShapes();
    Source();
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 1, 2, 1, -2, 0, 0, 0, L"", L""));
    EXPECT_FLOAT_EQ(Corners().at(0).first, -12);
    m_doc.DeleteAllShapes();
    Source();
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 1, 5, 2, 0, 0, 0, 0, L"1,2", L"-3"));
    const std::vector<std::pair<float, float>> c = Corners();
    ASSERT_EQ(c.size(), 9u);
    // Gaps 1, 2, 2, 2 between 10-wide cells; rows 3 apart downwards (4 high).
    const float xs[] = {11, 23, 35, 47};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(c[size_t(i)].first, xs[i]);
    EXPECT_FLOAT_EQ(c[4].second, 4 - 7);
}

TEST_F(ArrayFixture, ParseNumberList)
{
    struct Case {
        int index;
        const wchar_t* list;
        const wchar_t* item;
        float value;
    };
    const std::vector<Case> cases = {
        {0, L"1.5,2", L"1.5", 1.5f}, {1, L"1.5,2", L"2", 2},   {5, L"1,2", L"2", 2}, {-1, L"1,2", L"", 0},
        {0, L",4", L",4", 0},        {0, L"abc,1", L"abc", 0}, {2, L"", L"", 0},
    };
    for (const Case& c : cases) {
        float v = -1;
        EXPECT_EQ(COrvCADDoc::ParseNumberList(c.index, c.list, v), CString(c.item)) << c.index;
        EXPECT_FLOAT_EQ(v, c.value) << c.index;
    }
}

// A circle array of 4 places 90 degrees apart: the source is the first
// place, three copies turned by 90, 180 and 270 degrees about the centre.
TEST_F(ArrayFixture, CircleTurnsCopiesAboutTheCentre)
{
    for (bool reverse : {false, true}) {
        m_doc.DeleteAllShapes();
        Source();  // centre (5, 2); radius 10 at 0 degrees: circle centre (-5, 2)
        ASSERT_EQ(0, m_doc.ArrayCopies(0, 0, reverse, 4, 10, 0, 90, 0));
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        ASSERT_EQ(list.size(), 4u);
        const float sign = reverse ? -1.f : 1.f;
        const float cx[] = {5, -5, -15, -5}, cy[] = {2, 2 + 10 * sign, 2, 2 - 10 * sign};
        for (size_t i = 0; i < 4; ++i) {
            const Gdiplus::RectF r = list[i]->GetRectangle();
            EXPECT_NEAR(r.X + r.Width / 2, cx[i], 1e-3) << i << reverse;
            EXPECT_NEAR(r.Y - r.Height / 2, cy[i], 1e-3) << i << reverse;
        }
        // Turned copies stand upright at 90 and 270 degrees.
        EXPECT_NEAR(list[1]->GetRectangle().Width, 4, 1e-3);
    }
}

// Serial numbers step per copy; the source then steps over every copy per mark.
TEST_F(ArrayFixture, SerialNumbersStepPerCopy)
{
    SerialText(1);
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 0, 2, 2, 30, 30, 0, 0, L"", L""));
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(list.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Serial(list[i]).llCurrent, 100 + long(i)) << i;
        EXPECT_EQ(Serial(list[i]).nIncrement, 4) << i;
        // A copy's second text field (saved with it) holds the value it steps to.
        if (i > 0) {
            EXPECT_EQ(Serial(list[i]).strText2, Serial(list[i]).strText) << i;
        }
    }
    m_doc.DeleteAllShapes();
    SerialText(1);
    ASSERT_EQ(0, m_doc.ArrayCopies(0, 0, false, 3, 10, 0, 120, 0));
    for (CBaseShape* s : m_doc.GetShapeVector())
        EXPECT_EQ(Serial(s).nIncrement, 3);
    EXPECT_EQ(Serial(m_doc.GetShapeVector()[2]).llCurrent, 102);
    // A serial of more digits than a number reads steps on from copy to copy.
    m_doc.DeleteAllShapes();
    SerialText(1, 30);
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 0, 3, 1, 30, 0, 0, 0, L"", L""));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Serial(m_doc.GetShapeVector()[i]).llCurrent, 100 + long(i)) << i;
        EXPECT_EQ(Serial(m_doc.GetShapeVector()[i]).strText.GetLength(), 30) << i;
    }
    // With the same text nothing steps.
    m_doc.DeleteAllShapes();
    SerialText(1);
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 1, 0, 3, 1, 30, 0, 0, 0, L"", L""));
    for (CBaseShape* s : m_doc.GetShapeVector()) {
        EXPECT_EQ(Serial(s).llCurrent, 100);
        EXPECT_EQ(Serial(s).nIncrement, 1);
    }
}

// Each stepped copy shows exactly what the same text laid out afresh shows:
// its text, its characters' points and its outline, for texts of one and two
// lines, turned, widened, spaced, bent round an arc and as a barcode.
TEST_F(ArrayFixture, SteppedCopiesMatchAFreshLayout)
{
    struct Case {
        const char* name;
        FONTS_PAR fp;
        const wchar_t* prefix;
        const wchar_t* vin;  // a VIN part after the serial, or none
    };
    FONTS_PAR turned;
    turned.dAngle = 30;
    turned.dWidthRatio = 0.8;
    turned.dCharSpace = 0.5;
    turned.bBold = 1;
    FONTS_PAR centred;
    centred.nAlign = 1;
    FONTS_PAR arc;
    arc.nTextKind = TEXT_KIND_ARC;
    arc.dArcRadius = 15;
    FONTS_PAR barcode;
    barcode.nTextKind = TEXT_KIND_BARCODE;
    const std::vector<Case> cases = {
        {"plain", FONTS_PAR(), L"A-", nullptr},      {"turned", turned, L"", L"1M8GDM9AXKP042788"},
        {"two lines", centred, L"LOT 7\n", nullptr}, {"arc", arc, L"N", nullptr},
        {"barcode", barcode, L"", nullptr},
    };
    for (const Case& c : cases) {
        m_doc.DeleteAllShapes();
        VARTEXT_PAR vp;
        vp.nMode = 1;
        auto fixed = std::make_unique<TEXT_FIXED_PAR>();
        fixed->strText = c.prefix;
        vp.AddPart(std::move(fixed));
        auto sn = std::make_unique<TEXT_SN_PAR>();
        sn->llStart = sn->llCurrent = 98;
        sn->nDigits = 4;
        vp.AddPart(std::move(sn));
        if (c.vin) {
            auto vin = std::make_unique<TEXT_CARVIN_PAR>();
            vin->strStart = vin->strText = c.vin;
            vp.AddPart(std::move(vin));
        }
        auto* t = new CFonts;
        t->SetFonts(L"", 0, L"DejaVu Sans", c.fp, CODEBAR_PAR(), vp);
        Add(t);
        m_doc.SetSelection({t});
        ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, 0, 0, 3, 2, 30, 30, 0, 0, L"", L"")) << c.name;
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        ASSERT_EQ(list.size(), 6u) << c.name;
        for (size_t i = 1; i < list.size(); ++i) {
            const auto* copy = static_cast<const CFonts*>(list[i]);
            std::wstring number = std::to_wstring(98 + i);
            number.insert(0, 4 - number.size(), L'0');
            const CString serial = CString(c.prefix) + CString(number);
            EXPECT_EQ(copy->GetShownText().Left(serial.GetLength()), serial) << c.name << i;
            EXPECT_EQ(copy->GetText(), copy->GetShownText()) << c.name << i;
            tagFontsData d(*copy);
            CFonts fresh;
            fresh.SetFonts(d.vp.GetText(1), d.value, d.font, d.fp, d.cp, d.vp);
            fresh.TransformBy(copy->GetPlacement());
            EXPECT_EQ(fresh.GetShownText(), copy->GetShownText()) << c.name << i;
            ASSERT_EQ(fresh.GetChars().size(), copy->GetChars().size()) << c.name << i;
            for (size_t k = 0; k < fresh.GetChars().size(); ++k) {
                const FONTSCHAR &a = fresh.GetChars()[k], &b = copy->GetChars()[k];
                EXPECT_EQ(a.Name, b.Name) << c.name << i << k;
                EXPECT_EQ(a.vecTypes, b.vecTypes) << c.name << i << k;
                ASSERT_EQ(a.vecPoints.size(), b.vecPoints.size()) << c.name << i << k;
                for (size_t j = 0; j < a.vecPoints.size(); ++j)
                    EXPECT_TRUE(a.vecPoints[j].x == b.vecPoints[j].x && a.vecPoints[j].y == b.vecPoints[j].y)
                        << c.name << i << k << j;
            }
            const QPainterPath pa = fresh.GetPath(), pb = copy->GetPath();
            ASSERT_EQ(pa.elementCount(), pb.elementCount()) << c.name << i;
            ASSERT_GT(pa.elementCount(), 0) << c.name << i;
            for (int j = 0; j < pa.elementCount(); ++j)
                EXPECT_TRUE(pa.elementAt(j) == pb.elementAt(j)) << c.name << i << " element " << j;
            EXPECT_EQ(pa.fillRule(), pb.fillRule()) << c.name << i;
        }
    }
}

// A second run on a linked source takes its copies away first; each run is
// one undo step; refused values and locked shapes change nothing.
TEST_F(ArrayFixture, RerunReplacesCopiesInOneStep)
{
    CBaseShape* original = Source();
    const Snapshot start = Take(m_doc);
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(1, 0, 0, 3, 1, 20, 0, 0, 0, L"", L""));
    ASSERT_EQ(m_doc.GetShapeVector().size(), 3u);
    CBaseShape* source = m_doc.GetShapeVector().front();
    EXPECT_EQ(source->m_vecLinkGUID.size(), 2u);
    EXPECT_EQ(source->GetArrayPar().nColumns, 3);
    const Snapshot first = Take(m_doc);
    ASSERT_EQ(m_doc.GetSelection(), std::vector<CBaseShape*>{source});
    ASSERT_EQ(0, m_doc.ArrayCopiesWithText(1, 0, 0, 2, 1, 20, 0, 0, 0, L"", L""));
    EXPECT_EQ(m_doc.GetShapeVector().size(), 2u);
    EXPECT_EQ(m_doc.GetShapeVector().front()->m_vecLinkGUID.size(), 1u);
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(first, Take(m_doc), "undo of the second run");
    ASSERT_TRUE(m_doc.OnEditUndo());
    ExpectSame(start, Take(m_doc), "undo of the first run");
    EXPECT_EQ(m_doc.GetShapeVector().front(), original);
    // The source came back as the shape list shows it: its flag agrees
    // with the selection the property pane reads.
    EXPECT_EQ(m_doc.GetSelection().empty(), !original->IsSelected());

    m_doc.SetSelection({original});
    for (int bad : {0, -1}) {
        EXPECT_EQ(-1, m_doc.ArrayCopiesWithText(0, 0, 0, bad, 2, 20, 0, 0, 0, L"", L""));
        EXPECT_EQ(-1, m_doc.ArrayCopiesWithText(0, 0, 0, 2, bad, 20, 0, 0, 0, L"", L""));
        EXPECT_EQ(-1, m_doc.ArrayCopies(0, 0, false, bad, 10, 0, 90, 0));
    }
    original->SetLock(true);
    m_doc.ArrayCopiesWithText(0, 0, 0, 3, 1, 20, 0, 0, 0, L"", L"");
    ExpectSame(start, Take(m_doc), "refused and locked");
    EXPECT_FALSE(m_doc.IsAbleToUndo());
}

// Array copies of a serial text ("SN" and the serial) against copies made one
// by one as the array first made them: each a clone of the source whose
// serial steps once from the text of the one before and is laid out afresh,
// in the cell the array's order gives. Texts, serial values and outlines
// agree exactly, for starts, steps both ways, increments, zero padding,
// widths that grow, wrap values and every order of the cells.
TEST_F(ArrayFixture, SteppedSerialsMatchCopiesMadeOneByOne)
{
    struct Case {
        long long start, step, reset;
        int increment, digits, columns, rows, columnFirst, serpentine;
    };
    const std::vector<Case> cases = {
        {1, 1, 0, 1, 6, 4, 3, 0, 0},    {98, 1, 103, 1, 3, 3, 4, 1, 0},  {500, -7, 0, 1, 0, 5, 2, 0, 1},
        {9, 2, 20, 3, 2, 3, 3, 1, 1},   {99998, 1, 0, 1, 0, 2, 3, 0, 0}, {3, -2, 0, 1, 4, 2, 3, 1, 0},
        {40, -5, 20, 2, 0, 4, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "start " << c.start << " step " << c.step << " reset " << c.reset
                                        << " increment " << c.increment << " digits " << c.digits << " " << c.columns
                                        << " x " << c.rows << " order " << c.columnFirst << c.serpentine);
        m_doc.DeleteAllShapes();
        const VARTEXT_PAR vp = kvttest::SerialTextParts(L"SN", c.start, c.digits, [&](TEXT_SN_PAR& sn) {
            sn.llStep = c.step;
            sn.llReset = c.reset;
            sn.nIncrement = c.increment;
        });
        auto* t = new CFonts;
        t->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), vp);
        Add(t);
        m_doc.SetSelection({t});
        ASSERT_EQ(0,
                  m_doc.ArrayCopiesWithText(0, 0, 0, c.columns, c.rows, 30, 20, c.columnFirst, c.serpentine, L"", L""));
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        const int cells = c.columns * c.rows;
        ASSERT_EQ(list.size(), size_t(cells));
        const auto* source = static_cast<const CFonts*>(list[0]);
        CString before = Serial(list[0], 1).strText;
        for (int i = 1; i < cells; ++i) {
            int col = c.columnFirst ? i / c.rows : i % c.columns, row = c.columnFirst ? i % c.rows : i / c.columns;
            if (c.serpentine && c.columnFirst && col % 2)
                row = c.rows - row - 1;
            if (c.serpentine && !c.columnFirst && row % 2)
                col = c.columns - col - 1;
            std::unique_ptr<CFonts> want(static_cast<CFonts*>(source->Clone()));
            tagFontsData d(*want);
            auto* part = static_cast<TEXT_SN_PAR*>(d.vp.vecParts[1].get());
            part->strText = before;
            part->strText2 = part->SnPlus(c.increment, true);
            want->SetFonts(d.vp.GetText(1), d.value, d.font, d.fp, d.cp, d.vp);
            want->Move(float(col * 30), float(row * 20));
            before = part->strText;

            const auto* copy = static_cast<const CFonts*>(list[size_t(i)]);
            const TEXT_SN_PAR got = Serial(list[size_t(i)], 1), expect = Serial(want.get(), 1);
            EXPECT_EQ(copy->GetShownText(), want->GetShownText()) << i;
            EXPECT_EQ(copy->GetText(), want->GetText()) << i;
            EXPECT_EQ(got.llCurrent, expect.llCurrent) << i;
            EXPECT_EQ(got.strText, expect.strText) << i;
            EXPECT_EQ(got.strText2, expect.strText2) << i;
            EXPECT_EQ(got.nIncrement, cells * c.increment) << i;
            ASSERT_EQ(copy->GetChars().size(), want->GetChars().size()) << i;
            for (size_t k = 0; k < want->GetChars().size(); ++k) {
                EXPECT_EQ(copy->GetChars()[k].Name, want->GetChars()[k].Name) << i << " char " << k;
                EXPECT_EQ(copy->GetChars()[k].vecTypes, want->GetChars()[k].vecTypes) << i << " char " << k;
                const auto &a = want->GetChars()[k].vecPoints, &b = copy->GetChars()[k].vecPoints;
                EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end(),
                                       [](tagPOINTF p, tagPOINTF q) { return p.x == q.x && p.y == q.y; }))
                    << i << " char " << k;
            }
            const QPainterPath pa = want->GetPath(), pb = copy->GetPath();
            ASSERT_EQ(pa.elementCount(), pb.elementCount()) << i;
            for (int j = 0; j < pa.elementCount(); ++j)
                EXPECT_TRUE(pa.elementAt(j) == pb.elementAt(j)) << i << " element " << j;
        }
    }
}

// Copies share their glyphs' outlines and points with each other and with
// their source: a copy edited after the array (stepped, turned, filled,
// moved) leaves every other text as it was, for copies keeping the text and
// copies stepping it.
TEST_F(ArrayFixture, EditedCopyLeavesTheOthersAlone)
{
    const auto saved = [](const CBaseShape* s) {
        CShapeArchiveOut out;
        EXPECT_TRUE(s->Save(out));
        return out.Buffer();
    };
    const std::vector<std::function<void(CFonts&)>> edits = {
        [](CFonts& t) { ASSERT_TRUE(t.UpdateToNextShape()); },
        [](CFonts& t) {
            tagFontsData d(t);
            d.fp.dAngle = 30;
            t.SetFonts(d.text, d.value, d.font, d.fp, d.cp, d.vp);
        },
        [](CFonts& t) {
            FILLED_PARS fill;
            fill.sets[0].bEnable = 1;
            fill.sets[0].dSpacing = 0.2;
            t.SetFontFill(fill, true, true);
        },
        [](CFonts& t) { t.Rotate(0, 0, 45); },
    };
    for (const int sameText : {0, 1}) {
        SCOPED_TRACE(sameText ? "same text" : "stepped");
        m_doc.DeleteAllShapes();
        SerialText(1, 6);
        ASSERT_EQ(0, m_doc.ArrayCopiesWithText(0, sameText, 0, 4, 1, 20, 0, 0, 0, L"", L""));
        const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
        ASSERT_EQ(list.size(), 4u);
        std::vector<std::string> before;
        for (CBaseShape* s : list) {
            ASSERT_EQ(static_cast<CFonts*>(s)->GetChars().size(), 6u);
            before.push_back(saved(s));
        }
        auto& edited = *static_cast<CFonts*>(list[2]);
        for (size_t e = 0; e < edits.size(); ++e) {
            edits[e](edited);
            for (size_t i = 0; i < list.size(); ++i) {
                if (i == 2)
                    continue;
                EXPECT_EQ(saved(list[i]), before[i]) << "edit " << e << " text " << i;
            }
        }
        EXPECT_NE(saved(&edited), before[2]);
    }
}
