// The vector-file readers on files the tests write: known geometry, damaged
// files, and random mutations of each good file.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <thread>

#include "CodePage.h"
#include "GroupShape.h"
#include "PackedIllustrator.h"
#include "ParserAIFile.h"
#include "PolyLine.h"
#include "TestSupport.h"
#include "VectorLimits.h"
#include "VectorReaders.h"

namespace {

CString Write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString p = dir.filePath(name);
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    f.close();
    return CString(p.toStdWString().c_str());
}

// Reads by the file's extension, through the readers' registry.
std::unique_ptr<CGroupShape> Read(const CString& path, bool inch = false)
{
    tagVectorReadOptions options;
    options.bDxfInch = inch;
    return std::unique_ptr<CGroupShape>(LoadVectorFileCore(path, options));
}

// Reads the file, expecting it read (reason empty) or refused with a reason
// beginning so; what it read.
std::unique_ptr<CGroupShape> ReadOrRefused(const CString& path, const QString& reason)
{
    SetVectorReadError(CString());
    auto g = Read(path);
    const QString why = QString::fromStdWString(GetVectorReadError().GetString());
    if (reason.isEmpty()) {
        EXPECT_TRUE(g) << why.toStdString();
    } else {
        EXPECT_FALSE(g);
        EXPECT_TRUE(why.startsWith(reason)) << why.toStdString();
    }
    return g;
}

void ExpectBounds(const CBaseShape& s, float l, float t, float r, float b, float tol = 0.01f)
{
    const Gdiplus::RectF rc = s.GetRectangle();
    EXPECT_NEAR(rc.X, l, tol);
    EXPECT_NEAR(rc.Y, t, tol);
    EXPECT_NEAR(rc.X + rc.Width, r, tol);
    EXPECT_NEAR(rc.Y - rc.Height, b, tol);
}

QByteArray Dxf(const QByteArray& entities, const QByteArray& blocks = {})
{
    QByteArray d = "0\nSECTION\n2\nHEADER\n0\nENDSEC\n";
    if (!blocks.isEmpty())
        d += "0\nSECTION\n2\nBLOCKS\n" + blocks + "0\nENDSEC\n";
    return d + "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

const QByteArray kDxfGood =
    Dxf("0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n10\n21\n0\n31\n0\n"
        "0\nCIRCLE\n8\n0\n10\n20\n20\n0\n30\n0\n40\n5\n"
        "0\nARC\n8\n0\n10\n0\n20\n20\n30\n0\n40\n5\n50\n0\n51\n180\n"
        "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n-10\n42\n1\n10\n10\n20\n-10\n"
        "0\nINSERT\n8\n0\n2\nSQ\n10\n100\n20\n100\n30\n0\n41\n2\n42\n2\n",
        "0\nBLOCK\n8\n0\n2\nSQ\n70\n0\n10\n0\n20\n0\n30\n0\n"
        "0\nLWPOLYLINE\n8\n0\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n"
        "0\nENDBLK\n");

const QByteArray kSvgGood =
    "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100mm' "
    "height='50mm' viewBox='0 0 100 50'><defs><rect id='r' width='20' height='10' fill='none' stroke='black'/>"
    "</defs><use xlink:href='#r' x='10' y='10'/><g transform='translate(50,0)'><circle cx='10' cy='40' r='5' "
    "fill='black'/></g></svg>";

const QByteArray kPltGood = "IN;SP1;PU0,0;PD400,0,400,400;PU;PA800,800;CI200;LBtext\x03;PR;PU;";
const QByteArray kGerberGood =
    "G04 test*\n%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,1*%\n%ADD11R,2X1*%\nD10*\nX0Y0D02*\nX100000Y0D01*\n"
    "Y50000D01*\nD11*\nX200000Y0D03*\nG36*\nX0Y100000D02*\nX10000Y100000D01*\nX10000Y110000D01*\nG37*\nM02*\n";
const QByteArray kTextGood = "; outline\n[first]\nP0=0,0\n10,0\n10 5\n0,0\n\n20\t20\n30,20,1\n";
const QByteArray kAiGood =
    "%!PS-Adobe-3.0\n%%Creator: test\n/m {moveto} def\n%%EndProlog\n0 0 m\n720 0 L\n"
    "720 72 l\nS\n0 100 m\n10 110 20 110 30 100 c\nN\n(text) pop\n";

}  // namespace

class VectorReaderTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApp(); }
    QTemporaryDir dir;
};

TEST_F(VectorReaderTest, DxfEntitiesBlocksAndUnits)
{
    const CString p = Write(dir, "a.dxf", kDxfGood);
    auto g = Read(p);
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 5u);
    ExpectBounds(*g->GetChild(0), 0, 0, 10, 0);
    ExpectBounds(*g->GetChild(1), 15, 5, 25, -5);
    ExpectBounds(*g->GetChild(2), -5, 25, 5, 20);
    // A half-circle bulge from (0,-10) to (10,-10) bows below the chord.
    ExpectBounds(*g->GetChild(3), 0, -10, 10, -15);
    // The unit square of the block, doubled, placed at (100, 100).
    ExpectBounds(*g->GetChild(4), 100, 102, 102, 100);
    auto inch = Read(p, true);
    ASSERT_TRUE(inch);
    ExpectBounds(*inch->GetChild(0), 0, 0, 254, 0, 0.05f);
}

// A big drawing: figures and the blocks placed between them come out in the
// file's order, however their points are stored while the file is read.
TEST_F(VectorReaderTest, DxfBigDrawingsKeepTheirOrder)
{
    QByteArray entities, block;
    for (int k = 0; k < 300; ++k)
        block += "0\nLINE\n8\n0\n10\n0\n20\n" + QByteArray::number(k) + "\n11\n1\n21\n" + QByteArray::number(k) + "\n";
    for (int i = 0; i < 600; ++i) {
        const QByteArray x = QByteArray::number(i);
        entities += "0\nLINE\n8\n0\n10\n" + x + "\n20\n0\n11\n" + x + "\n21\n1\n";
        if (i % 100 == 99)
            entities += "0\nINSERT\n8\n0\n2\nB\n10\n" + QByteArray::number(1000 + i) + "\n20\n0\n41\n2\n42\n2\n";
    }
    auto g = Read(
        Write(dir, "big.dxf", Dxf(entities, "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n" + block + "0\nENDBLK\n")));
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 600u + 6u * 300u);
    size_t at = 0;
    for (int i = 0; i < 600; ++i) {
        ExpectBounds(*g->GetChild(at++), float(i), 1, float(i), 0);
        if (i % 100 == 99)
            for (int k = 0; k < 300; ++k)
                ExpectBounds(*g->GetChild(at++), float(1000 + i), float(2 * k), float(1002 + i), float(2 * k));
    }

    // Texts one after another: each outline is its own (a short text after a
    // long one is short), and a text of blanks draws nothing.
    auto t = Read(Write(dir, "texts.dxf",
                        Dxf("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n10\n1\nWWWWWW\n"
                            "0\nTEXT\n8\n0\n10\n0\n20\n100\n40\n10\n1\nI\n"
                            "0\nTEXT\n8\n0\n10\n0\n20\n200\n40\n10\n1\n   \n")));
    ASSERT_TRUE(t) << GetVectorReadError().GetString();
    float wide = 0, narrow = 0;
    for (size_t i = 0; i < t->GetChildCount(); ++i) {
        const Gdiplus::RectF rc = t->GetChild(i)->GetRectangle();
        EXPECT_LT(rc.Y, 150) << "the blank text drew something";
        float& right = rc.Y > 50 ? narrow : wide;
        right = std::max(right, rc.X + rc.Width);
    }
    EXPECT_GT(wide, 40);
    EXPECT_GT(narrow, 0);
    EXPECT_LT(narrow, 10);
}

// An insert places its block as the file last defines it, wherever the
// definition stands: after the insert, or again after a first one, with
// the figures around the insert in the file's order and units.
TEST_F(VectorReaderTest, DxfInsertsPlaceTheBlocksLastDefinition)
{
    auto section = [](const char* name, const QByteArray& body) {
        return QByteArray("0\nSECTION\n2\n") + name + "\n" + body + "0\nENDSEC\n";
    };
    auto block = [](const QByteArray& line) {
        return "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n" + line + "0\nENDBLK\n";
    };
    const QByteArray across = "10\n0\n20\n0\n11\n1\n21\n0\n", up = "10\n0\n20\n0\n11\n0\n21\n1\n";
    const QByteArray entities = section("ENTITIES",
                                        "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n"
                                        "0\nINSERT\n8\n0\n2\nB\n10\n100\n20\n0\n"
                                        "0\nLINE\n8\n0\n10\n0\n20\n5\n11\n10\n21\n5\n");
    const struct {
        const char* name;
        QByteArray bytes;
        float right, top;  // of the placed block
    } cases[] = {
        {"late.dxf", entities + section("BLOCKS", block(across)), 101, 0},
        {"again.dxf", section("BLOCKS", block(across)) + entities + section("BLOCKS", block(up)), 100, 1},
        {"once.dxf", section("BLOCKS", block(up)) + entities, 100, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool inch : {false, true}) {
            const float k = inch ? 25.4f : 1.0f;
            auto g = Read(Write(dir, c.name, c.bytes + "0\nEOF\n"), inch);
            ASSERT_TRUE(g) << GetVectorReadError().GetString();
            ASSERT_EQ(g->GetChildCount(), 3u);
            ExpectBounds(*g->GetChild(0), 0, 0, 10 * k, 0, 0.05f);
            ExpectBounds(*g->GetChild(1), 100 * k, c.top * k, c.right * k, 0, 0.05f);
            ExpectBounds(*g->GetChild(2), 0, 5 * k, 10 * k, 5 * k, 0.05f);
        }
    }
}

// Each extension has one reader, found by the final extension with case
// ignored; the dialogs' patterns list every extension once.
TEST_F(VectorReaderTest, OneReaderPerExtensionByTheFinalExtension)
{
    std::set<std::wstring> seen;
    for (const tagVectorReader& r : GetVectorReaders()) {
        EXPECT_TRUE(r.pfnRead);
        EXPECT_FALSE(r.strNameKey.empty());
        for (const std::wstring& ext : r.vecExts) {
            EXPECT_TRUE(seen.insert(ext).second) << "twice: " << kvt::WideToUtf8Str(ext);
            EXPECT_EQ(FindVectorReader(CString((L"/a/B" + ext).c_str())), &r);
        }
    }
    EXPECT_EQ(GetVectorFilePatterns().str(),
              L"*.plt;*.svg;*.dxf;*.ai;*.cs;*.gbr;*.gbx;*.274x;*.di;*.gbl;*.gbo;*.gbs;"
              L"*.gko;*.gtl;*.gto;*.gts;*.txt");
    const struct {
        const wchar_t* path;
        const wchar_t* ext;  // of the reader found; null: none
    } cases[] = {
        {L"/a/LOGO.DXF", L".dxf"},  {L"/a.dxf/logo.Svg", L".svg"}, {L"/a/board.GTL", L".gtl"}, {L"/a/x.csv", nullptr},
        {L"/a/b.dxf.bak", nullptr}, {L"/a.dir/file", nullptr},     {L"/a/dxf", nullptr},       {L"", nullptr}};
    for (const auto& c : cases) {
        const tagVectorReader* r = FindVectorReader(c.path);
        if (!c.ext)
            EXPECT_EQ(r, nullptr) << kvt::WideToUtf8Str(c.path);
        else
            EXPECT_TRUE(r && std::find(r->vecExts.begin(), r->vecExts.end(), c.ext) != r->vecExts.end())
                << kvt::WideToUtf8Str(c.path);
    }
    EXPECT_FALSE(AddVectorReader(
        {{L"dxf"},
         L"K",
         [](const CString&, const tagVectorReadOptions&) { return static_cast<CGroupShape*>(nullptr); }}))
        << "an extension starts with its dot";
    EXPECT_FALSE(AddVectorReader({{L".new"}, L"K", nullptr}));
    EXPECT_FALSE(Read(Write(dir, "a.xyz", "0,0\n1,1\n")));
}

TEST_F(VectorReaderTest, SvgInMillimetresYUp)
{
    auto g = Read(Write(dir, "a.svg", kSvgGood));
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 2u);
    ExpectBounds(*g->GetChild(0), 10, -10, 30, -20);
    ExpectBounds(*g->GetChild(1), 55, -35, 65, -45);
}

// Each point of a figure lands where its transform sends it, for every kind
// of transform (a move, a scale, a turn, a slant, a full matrix, nested).
TEST_F(VectorReaderTest, SvgFiguresFollowTheirTransforms)
{
    const struct {
        const char* attribute;
        QTransform t;  // as the attribute maps user units
    } cases[] = {
        {"translate(7 -3)", QTransform::fromTranslate(7, -3)},
        {"scale(2 0.5)", QTransform::fromScale(2, 0.5)},
        {"rotate(30)", QTransform().rotate(30)},
        {"skewX(20)", QTransform(1, 0, std::tan(20 * M_PI / 180), 1, 0, 0)},
        {"matrix(0.9 0.2 -0.3 1.1 3 4)", QTransform(0.9, 0.2, -0.3, 1.1, 3, 4)},
        {"translate(5 6) rotate(-45) scale(1.5)", QTransform().translate(5, 6).rotate(-45).scale(1.5, 1.5)},
    };
    const QPointF pts[] = {{10, 5}, {20, 5}, {20, 15}, {13.25, 31.5}};
    QByteArray d = "M";
    for (const QPointF& p : pts)
        d += " " + QByteArray::number(p.x()) + " " + QByteArray::number(p.y());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        const QByteArray svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='50mm' "
            "viewBox='0 0 100 50'><g transform='" +
            QByteArray(c.attribute) + "'><path d='" + d + "' stroke='black' fill='none'/></g></svg>";
        auto g = Read(Write(dir, "t.svg", svg));
        ASSERT_TRUE(g) << GetVectorReadError().GetString();
        ASSERT_EQ(g->GetChildCount(), 1u);
        auto* pl = dynamic_cast<CPolyLine*>(g->GetChild(0));
        ASSERT_TRUE(pl);
        ASSERT_EQ(pl->GetPoints().size(), std::size(pts));
        for (size_t i = 0; i < std::size(pts); ++i) {
            // A view box unit is a millimetre here, and y points up.
            const QPointF want = c.t.map(pts[i]);
            EXPECT_NEAR(pl->GetPoints()[i].x, want.x(), 1e-4) << i;
            EXPECT_NEAR(pl->GetPoints()[i].y, -want.y(), 1e-4) << i;
        }
    }
}

// A figure both filled and stroked is one shape (its outline would
// otherwise be marked twice); figures that only look alike stay apart.
TEST_F(VectorReaderTest, SvgFilledAndStrokedFiguresAreOneShape)
{
    const QByteArray both = "fill='red' stroke='black'";
    const struct {
        const char* name;
        QByteArray body;
        size_t shapes;
    } cases[] = {
        {"path", "<path d='M1 1 L 10 1 L 10 10 Z' " + both + "/>", 1},
        {"rect", "<rect x='20' y='20' width='5' height='5' " + both + "/>", 1},
        {"round rect", "<rect x='20' y='20' width='5' height='5' rx='1' " + both + "/>", 1},
        {"circle", "<circle cx='10' cy='10' r='4' " + both + "/>", 1},
        {"polygon", "<polygon points='60,10 70,10 65,20' " + both + "/>", 1},
        {"group style", "<g " + both + "><path d='M1 1 L 10 1 L 10 10 Z'/><circle cx='30' cy='10' r='4'/></g>", 2},
        {"placed twice",
         "<defs><path id='p' d='M1 1 L 10 1 L 10 10 Z' " + both + "/></defs><use href='#p'/><use href='#p' x='20'/>",
         2},
        {"placed twice alike",
         "<defs><path id='p' d='M1 1 L 10 1 L 10 10 Z' " + both + "/></defs><use href='#p'/><use href='#p'/>", 2},
        {"fill only", "<path d='M1 1 L 10 1 L 10 10 Z' fill='red'/>", 1},
        {"stroke only", "<path d='M1 1 L 10 1 L 10 10 Z' fill='none' stroke='black'/>", 1},
        {"filled then stroked elsewhere",
         "<path d='M1 1 L 10 1 L 10 10 Z' fill='red'/><path d='M1 1 L 10 1 L 10 12 Z' fill='none' stroke='black'/>", 2},
        {"filled, then stroked by the next",
         "<path d='M1 1 L 10 1 L 10 10 Z' fill='red'/><path d='M1 1 L 10 1 L 10 10 Z' fill='none' stroke='black'/>", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray svg =
            "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='50mm' "
            "viewBox='0 0 100 50'>" +
            c.body + "</svg>";
        auto g = Read(Write(dir, "f.svg", svg));
        ASSERT_TRUE(g) << GetVectorReadError().GetString();
        EXPECT_EQ(g->GetChildCount(), c.shapes);
    }
}

// An SVG file is checked from its bytes when its form is plain and through
// the XML reader otherwise: either way references are followed alike, text
// that only looks like markup counts for nothing, and a fault of form is
// refused.
TEST_F(VectorReaderTest, SvgChecksAgreeWhateverTheFilesForm)
{
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100mm' "
        "height='50mm' viewBox='0 0 100 50'>";
    const QByteArray rect = "<rect x='1' y='1' width='5' height='5' stroke='black' fill='none'/>";
    const QByteArray self = "<g id='a'><use xlink:href='#a'/></g>";
    const struct {
        const char* name;
        QByteArray bytes;
        int shapes;  // -1: refused
    } cases[] = {
        {"comment.svg", head + "<!-- " + self + " -->" + rect + "</svg>", 1},
        {"cdata.svg", head + "<desc><![CDATA[" + self + "]]></desc>" + rect + "</svg>", 1},
        {"pi.svg", "<?xml version='1.0' encoding='UTF-8'?>\n<?xml-stylesheet href='a.css'?>" + head + rect + "</svg>",
         1},
        {"doctype.svg", "<!DOCTYPE svg>" + head + rect + "</svg>", 1},
        {"spaced.svg", head + "<g id='a'><use\n  xlink:href = \"#a\"\t/></g></svg>", -1},
        {"prefixed.svg",
         "<s:svg xmlns:s='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'><s:g id='a'>"
         "<s:use xlink:href='#a'/></s:g></s:svg>",
         -1},
        {"self-doctype.svg", "<!DOCTYPE svg>" + head + self + "</svg>", -1},
        {"entity.svg", head + rect + "&nope;</svg>", -1},
        {"entity-image.svg", head + "<image width='1' height='1' xlink:href='a.png'/>" + rect + "&nope;</svg>", -1},
        {"cdata-end.svg", head + rect + "]]></svg>", -1},
        {"comment-dashes.svg", head + "<!-- a -- b -->" + rect + "</svg>", -1},
        {"control.svg", head + rect + "\x01</svg>", -1},
        {"scope.svg", head + "<g xmlns:k='urn:k'/><k:g/>" + rect + "</svg>", -1},
        {"twice.svg", head + rect + "</svg><svg/>", -1},
        {"crossed.svg", head + "<g><desc></g></desc>" + rect + "</svg>", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVectorReadError(CString());
        auto g = Read(Write(dir, c.name, c.bytes));
        if (c.shapes < 0) {
            EXPECT_FALSE(g);
            EXPECT_FALSE(GetVectorReadError().IsEmpty());
        } else {
            ASSERT_TRUE(g) << GetVectorReadError().GetString();
            EXPECT_EQ(g->GetChildCount(), size_t(c.shapes));
        }
    }
}

// Every element of every shape of a drawing, in millimetres.
std::vector<std::vector<QPainterPath::Element>> ShapeElements(const CGroupShape& g)
{
    std::vector<std::vector<QPainterPath::Element>> out;
    for (size_t i = 0; i < g.GetChildCount(); ++i) {
        const QPainterPath p = g.GetChild(i)->GetPath();
        out.emplace_back();
        for (int e = 0; e < p.elementCount(); ++e)
            out.back().push_back(p.elementAt(e));
    }
    return out;
}

// Qt Svg keeps the first 32,767 elements of a path's data and drops the rest
// with a warning: a longer path is read whole, however its data comes (the
// file's bytes or the XML reader, drawn once or placed by uses), into the
// shapes the same figures make as paths Qt reads itself.
TEST_F(VectorReaderTest, SvgPathsOfAnyLengthOpenWhole)
{
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='100mm' height='20mm' viewBox='0 0 100 20'>";
    // A zigzag of 60,000 segments 60 mm wide; two figures of 60,000 curves.
    const QByteArray zigzag = "M0 5l" + QByteArray(".001 .1 .001-.1 ").repeated(30000);
    const QByteArray curves = "M0 2c" + QByteArray(".0003 .5 .0007-.5 .001 0 ").repeated(60000) + "M0 8s" +
                              QByteArray(".0005 .5 .001 0 ").repeated(60000);
    const QByteArray stroke = "' fill='none' stroke='black'/>";
    const struct {
        const char* name;
        QByteArray bytes;
        std::vector<size_t> elements;  // of each shape
        double width;                  // of the drawing, mm
    } cases[] = {
        {"zigzag.svg", head + "<path d='" + zigzag + stroke + "</svg>", {60001}, 60},
        {"curves.svg", head + "<path d='" + curves + stroke + "</svg>", {180001, 180001}, 60},
        {"doctype.svg", "<!DOCTYPE svg>" + head + "<path d='" + zigzag + stroke + "</svg>", {60001}, 60},
        {"used.svg",
         head + "<defs><path id='z' d='" + zigzag + stroke +
             "</defs><use xlink:href='#z'/><use href='#z' x='30'/></svg>",
         {60001, 60001},
         90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto g = Read(Write(dir, c.name, c.bytes));
        ASSERT_TRUE(g) << GetVectorReadError().GetString();
        const auto shapes = ShapeElements(*g);
        ASSERT_EQ(shapes.size(), c.elements.size());
        for (size_t i = 0; i < shapes.size(); ++i)
            EXPECT_EQ(shapes[i].size(), c.elements[i]) << i;
        EXPECT_NEAR(g->GetRectangle().Width, c.width, 0.01);
    }

    // Every command, relative and absolute, with implied repeats and numbers
    // run together, in figures 60 mm apart: one path of 3,000 figures, or
    // 3,000 paths of one figure, which Qt reads itself.
    const QByteArray figure =
        "c1,-2 3-2 4 0s2 2 3 0q1-2 2 0t2 0 2 0l1 1 1-1h-2v3H2.5V4.5"
        "a2 1 30 1 1 3-1 1.5 1.5 0 011.5 1.5A1 1 0 0 0 4 5zm1 0l.5.5-.5.5z"
        "C1 1 2 2 3 3S4 4 5 5Q6 6 7 7T8 8 9 9L1e1 1.5e-0 12 2E0Z";
    QByteArray one = head + "<path d='", many = head;
    for (int i = 0; i < 3000; ++i) {
        const QByteArray start = "M" + QByteArray::number(i % 3 * 30) + " " + QByteArray::number(i % 7) + " ";
        one += start + figure;
        many += "<path d='" + start + figure + stroke;
    }
    one += stroke + "</svg>";
    many += "</svg>";
    auto whole = Read(Write(dir, "one.svg", one));
    auto pieces = Read(Write(dir, "many.svg", many));
    ASSERT_TRUE(whole && pieces) << GetVectorReadError().GetString();
    const auto a = ShapeElements(*whole), b = ShapeElements(*pieces);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 3000u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "shape " << i;
        for (size_t e = 0; e < a[i].size(); ++e) {
            EXPECT_EQ(a[i][e].type, b[i][e].type) << "shape " << i << " element " << e;
            EXPECT_NEAR(a[i][e].x, b[i][e].x, 1e-4) << "shape " << i << " element " << e;
            EXPECT_NEAR(a[i][e].y, b[i][e].y, 1e-4) << "shape " << i << " element " << e;
        }
    }
}

// What Qt Svg would leave out of a drawing, saying so only in a warning,
// refuses the file: path data it would read up to a damage (however long the
// path, through the file's bytes or the XML reader) and an element of the
// file placed by a use that Qt cannot draw (a symbol). What it skips without
// losing anything still reads: a letter that is no command, with no numbers
// after it, and a use of an element the file does not hold.
TEST_F(VectorReaderTest, SvgThatQtWouldReadInPartIsRefused)
{
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='100mm' height='20mm' viewBox='0 0 100 20'>";
    const QByteArray rect = "<rect x='1' y='1' width='5' height='5' stroke='black' fill='none'/>";
    const QByteArray lines = "M0 5h" + QByteArray(".001 ").repeated(20000);
    auto path = [](const QByteArray& d) { return "<path d='" + d + "' fill='none' stroke='black'/>"; };
    const QByteArray symbol = "<defs><symbol id='s'>" + rect + "</symbol></defs>";
    const QString damaged = QStringLiteral("the data of a path is damaged");
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;  // empty: read
    } cases[] = {
        {"odd.svg", head + path("M0 0 L10 0 5 L20 20") + "</svg>", damaged},
        {"short-curve.svg", head + path("M0 0 c1 1 2 2") + "</svg>", damaged},
        {"no-command.svg", head + path("M0 0 L1 1 X 3 3 L5 5") + "</svg>", damaged},
        {"long-odd.svg", head + path(lines + "L5") + "</svg>", damaged},
        {"doctype-long-odd.svg", "<!DOCTYPE svg>" + head + path(lines + "L5") + "</svg>", damaged},
        {"symbol.svg", head + symbol + "<use xlink:href='#s' x='10'/>" + rect + "</svg>",
         QStringLiteral("the file places an element the SVG reader cannot draw (#s")},
        {"letter.svg", head + path("M0 0 L1 1 X L5 5") + "</svg>", {}},
        {"long-letter.svg", head + path(lines + "X v2") + "</svg>", {}},
        {"unused-symbol.svg", head + symbol + rect + "</svg>", {}},
        {"dangling.svg", head + "<use xlink:href='#nothing'/>" + rect + "</svg>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReadOrRefused(Write(dir, c.name, c.bytes), c.reason);
    }
}

// Qt Svg draws what a use places one call deeper than the use and follows a
// chain of gradients one call per link; the check before it followed uses
// one call per link too. Chains of a hundred thousand ended the program out
// of stack, however laid out: uses each placing the next, a cycle through
// groups, a chain whose ids are given again to empty groups after it (Qt
// follows the elements it knew when it met each use), gradients each taking
// their colours from the next. Elements nested deeper than the readers'
// bound, counting what uses place one level below the use, and longer
// chains of gradients are refused naming the bound; a drawing at it reads.
TEST_F(VectorReaderTest, SvgChainsOfReferencesEndAtTheNestingBound)
{
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='100mm' height='20mm' viewBox='0 0 100 20'>";
    const QByteArray rect = "<rect x='1' y='1' width='5' height='5' stroke='black' fill='none'/>";
    const auto n = [](int i) { return QByteArray::number(i); };
    // A use of the first of n uses, each placing the next, the last a group:
    // the group's rect lies n + 4 levels deep (the root, the use, the n uses).
    const auto uses = [&](int count) {
        QByteArray b = head + "<use xlink:href='#u0'/><defs>";
        for (int i = 0; i < count; ++i)
            b += "<use id='u" + n(i) + "' xlink:href='#u" + n(i + 1) + "'/>";
        return b + "<g id='u" + n(count) + "'>" + rect + "</g></defs></svg>";
    };
    const auto cycle = [&](int count) {
        QByteArray b = head + "<use xlink:href='#c0'/><defs>";
        for (int i = 0; i < count; ++i)
            b += "<g id='c" + n(i) + "'><use xlink:href='#c" + n((i + 1) % count) + "'/></g>";
        return b + "</defs>" + rect + "</svg>";
    };
    const auto shadowed = [&](int count) {
        QByteArray b = head + "<defs><g id='s0'>" + rect + "</g>";
        for (int i = 1; i <= count; ++i)
            b += "<use id='s" + n(i) + "' xlink:href='#s" + n(i - 1) + "'/>";
        b += "</defs><use xlink:href='#s" + n(count) + "'/><defs>";
        for (int i = 0; i <= count; ++i)
            b += "<g id='s" + n(i) + "'/>";
        return b + "</defs></svg>";
    };
    // A rect filled by the first of n gradients, each taking its colours
    // from the next.
    const auto gradients = [&](int count) {
        QByteArray b = head + "<defs>";
        for (int i = 0; i + 1 < count; ++i)
            b += "<linearGradient id='g" + n(i) + "' xlink:href='#g" + n(i + 1) + "'/>";
        b += "<linearGradient id='g" + n(count - 1) + "'><stop offset='0' stop-color='red'/></linearGradient>";
        return b + "</defs><rect width='5' height='5' fill='url(#g0)'/></svg>";
    };
    const QString deep = QStringLiteral("the file nests its elements more than %1 levels deep").arg(VECTOR_MAX_DEPTH);
    const QString chain =
        QStringLiteral("a gradient of the file takes its colours through a chain of more than %1 gradients")
            .arg(VECTOR_MAX_DEPTH);
    const struct {
        const char* name;
        QByteArray bytes;
        QString reason;  // empty: read
    } cases[] = {
        {"uses-at-bound.svg", uses(VECTOR_MAX_DEPTH - 4), {}},
        {"uses-past-bound.svg", uses(VECTOR_MAX_DEPTH - 3), deep},
        {"doctype-uses.svg", "<!DOCTYPE svg>" + uses(VECTOR_MAX_DEPTH - 3), deep},
        {"uses.svg", uses(200000), deep},
        {"cycle.svg", cycle(150000), deep},
        {"shadowed.svg", shadowed(100000), deep},
        {"gradients-at-bound.svg", gradients(VECTOR_MAX_DEPTH), {}},
        {"gradients-past-bound.svg", gradients(VECTOR_MAX_DEPTH + 1), chain},
        {"gradients.svg", gradients(100000), chain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto g = ReadOrRefused(Write(dir, c.name, c.bytes), c.reason);
        if (g) {
            EXPECT_EQ(g->GetChildCount(), 1u);
        }
    }
}

// What Qt Svg draws other than the file shows, saying nothing (no warning,
// at most a debug message no one sees), refuses the file naming what is not
// read, whether the file is read from its bytes or through the XML reader
// (a document type): uses it leaves out past its bound on nested uses,
// markers, clips and masks it ignores (a laser would mark the whole shape),
// shapes in a clipPath, mask, marker, pattern or symbol that it draws where
// they stand, text it leaves out or sets on one line, content of other
// formats, an svg within another. What draws the same reads: references to
// nothing or "none", such elements unused or within defs, a text of one line
// as editors write it, a foreignObject a switch offers text beside, and
// fewer nested uses than Qt's bound. A shape filled or stroked with a
// pattern (Qt paints nothing with one) reads as one filled or stroked plainly.
TEST_F(VectorReaderTest, SvgThatQtWouldDrawOtherwiseIsRefused)
{
    const QByteArray head =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
        "width='100mm' height='100mm' viewBox='0 0 100 100'>";
    const QByteArray rect = "<rect x='1' y='1' width='5' height='5' stroke='black' fill='none'/>";
    const QByteArray line = "<path d='M10 10 L50 50' stroke='black' fill='none'";
    // A use placing a group four uses deep that places n uses of a rect.
    const auto nestedUses = [](int n) {
        QByteArray b = "<defs><rect id='r' width='1' height='1' stroke='black' fill='none'/><g id='l4'>";
        for (int i = 0; i < n; ++i)
            b += "<use xlink:href='#r' x='" + QByteArray::number(i * 0.1) + "'/>";
        b += "</g>";
        for (int level = 3; level >= 1; --level)
            b += "<g id='l" + QByteArray::number(level) + "'><use xlink:href='#l" + QByteArray::number(level + 1) +
                 "'/></g>";
        return b + "</defs><use xlink:href='#l1'/></svg>";
    };
    const QByteArray marker = "<defs><marker id='m'><path d='M0 0 L5 2 L0 4z'/></marker></defs>";
    const QByteArray clip = "<defs><clipPath id='c'><rect width='3' height='3'/></clipPath></defs>";
    const QByteArray mask = "<defs><mask id='k'><rect width='3' height='3' fill='white'/></mask></defs>";
    const QByteArray text = "<text x='10' y='20' font-size='5'>";
    const QString usesLeftOut =
        QStringLiteral("a use of the file places more than 256 other uses, some nested 4 or more");
    const QString markers = QStringLiteral("the file draws markers");
    const QString clips = QStringLiteral("the file clips shapes");
    const QString masks = QStringLiteral("the file masks shapes");
    const QString unplaced = QStringLiteral("the file holds shapes in a clipPath, mask, marker, pattern or symbol");
    const QString textLeftOut = QStringLiteral("the file holds text the SVG reader leaves out");
    const QString textParts = QStringLiteral("the file places lines or letters of a text");
    const QString foreign = QStringLiteral("the file holds content of another format");
    const QString nestedSvg = QStringLiteral("the file holds an svg element within another");
    const QByteArray pattern =
        "<defs><pattern id='p' width='2' height='2' patternUnits='userSpaceOnUse'><circle "
        "cx='1' cy='1' r='.5'/></pattern></defs>";
    const struct {
        const char* name;
        QByteArray body;  // after the head
        QString reason;   // empty: read, into the shapes of like or this many
        size_t shapes;
        QByteArray like;
    } cases[] = {
        {"uses-past-qt.svg", nestedUses(300), usesLeftOut, 0, {}},
        {"uses-within-qt.svg", nestedUses(200), {}, 200, {}},
        {"marker-end.svg", marker + line + " marker-end='url(#m)'/></svg>", markers, 0, {}},
        {"marker-style.svg",
         marker + line + " style='stroke-width:1;marker-start:url(\"#m\")'/></svg>",
         markers,
         0,
         {}},
        {"marker-css.svg", "<style>path{marker-mid:url(#m)}</style>" + marker + line + "/></svg>", markers, 0, {}},
        {"marker-none.svg", marker + line + " marker-end='none' marker-start='url(#nothing)'/></svg>", {}, 1, {}},
        {"clip-path.svg", clip + "<g clip-path='url(#c)'>" + rect + "</g></svg>", clips, 0, {}},
        {"clip-style.svg", clip + "<g style='clip-path: url(#c)'>" + rect + "</g></svg>", clips, 0, {}},
        {"clip-css.svg", "<style><![CDATA[.a { clip-path:url(#c) }]]></style>" + clip + rect + "</svg>", clips, 0, {}},
        {"clip-nothing.svg", clip + "<g clip-path='url(#k)'>" + rect + "</g></svg>", {}, 1, {}},
        {"mask.svg", mask + "<rect width='9' height='9' mask='url(#k)'/></svg>", masks, 0, {}},
        {"unused-defs.svg", marker + clip + mask + rect + "</svg>", {}, 1, {}},
        {"used-defs.svg",
         "<defs><g id='p'><path d='M1 1 L5 5' stroke='black' marker-end='url(#m)'/></g></defs>" + marker +
             "<use xlink:href='#p'/></svg>",
         markers,
         0,
         {}},
        {"unused-in-defs.svg",
         "<defs><g id='p'><path d='M1 1 L5 5' stroke='black' marker-end='url(#m)'/></g></defs>" + marker + rect +
             "</svg>",
         {},
         1,
         {}},
        {"clip-outside-defs.svg",
         "<clipPath id='c'><rect width='30' height='30'/></clipPath>" + rect + "</svg>",
         unplaced,
         0,
         {}},
        {"symbol-outside-defs.svg", "<symbol id='s'>" + rect + "</symbol></svg>", unplaced, 0, {}},
        {"used-group-in-defs.svg",
         "<defs><g id='g'><pattern id='p'>" + rect + "</pattern></g></defs><use xlink:href='#g'/>" + rect + "</svg>",
         unplaced,
         0,
         {}},
        {"pattern-fill.svg",
         pattern + "<rect width='9' height='9' style='fill:url(#p)'/></svg>",
         {},
         0,
         "<rect width='9' height='9'/></svg>"},
        {"pattern-stroke.svg",
         "<g stroke='url(#p) red'><path d='M1 1 L5 5'/></g>" + pattern + "</svg>",
         {},
         0,
         "<path d='M1 1 L5 5' stroke='red'/></svg>"},
        {"text-path.svg",
         "<defs><path id='tp' d='M10 50 Q50 10 90 50'/></defs>" + text +
             "<textPath xlink:href='#tp'>Along</textPath></text></svg>",
         textLeftOut,
         0,
         {}},
        {"tref.svg",
         "<defs><text id='t'>Ref</text></defs>" + text + "<tref xlink:href='#t'/></text></svg>",
         textLeftOut,
         0,
         {}},
        {"flowed.svg",
         "<flowRoot><flowRegion><rect width='50' height='20'/></flowRegion><flowPara>Flowed</flowPara></flowRoot>"
         "</svg>",
         textLeftOut,
         0,
         {}},
        {"lines.svg",
         text + "<tspan x='10' y='20'>One</tspan><tspan x='10' y='30'>Two</tspan></text></svg>",
         textParts,
         0,
         {}},
        {"shifted.svg", text + "A<tspan dy='-2'>2</tspan></text></svg>", textParts, 0, {}},
        {"letters.svg", "<text x='10 20 30' y='20' font-size='5'>ABC</text></svg>", textParts, 0, {}},
        {"late-line.svg", text + "A <tspan x='10' y='20'>B</tspan></text></svg>", textParts, 0, {}},
        {"one-line.svg",
         text + "\n <tspan x='10' y='20.0'>One</tspan><tspan>Two</tspan></text></svg>",
         {},
         0,
         text + "OneTwo</text></svg>"},
        {"foreign.svg",
         "<foreignObject width='50' height='20'><p xmlns='http://www.w3.org/1999/xhtml'>Hi</p></foreignObject>" + rect +
             "</svg>",
         foreign,
         0,
         {}},
        {"foreign-in-switch.svg",
         "<switch><foreignObject width='50' height='20' "
         "requiredFeatures='http://www.w3.org/TR/SVG11/feature#Extensibility'><p "
         "xmlns='http://www.w3.org/1999/xhtml'>Hi</p></foreignObject>" +
             text + "Hi</text></switch></svg>",
         {},
         0,
         text + "Hi</text></svg>"},
        {"nested-svg.svg",
         "<svg x='10' y='10' width='20' height='20'>" + rect + "</svg>" + rect + "</svg>",
         nestedSvg,
         0,
         {}},
    };
    for (const auto& c : cases) {
        for (const QByteArray& form : {QByteArray(), QByteArray("<!DOCTYPE svg>")}) {
            SCOPED_TRACE(std::string(c.name) + (form.isEmpty() ? "" : " through the XML reader"));
            const auto g = ReadOrRefused(Write(dir, c.name, form + head + c.body), c.reason);
            if (!g)
                continue;
            if (c.like.isEmpty()) {
                EXPECT_EQ(g->GetChildCount(), c.shapes);
                continue;
            }
            const auto like = Read(Write(dir, "like.svg", head + c.like));
            ASSERT_TRUE(like);
            EXPECT_EQ(g->GetChildCount(), like->GetChildCount());
            ExpectBounds(*g, like->GetRectangle().X, like->GetRectangle().Y,
                         like->GetRectangle().X + like->GetRectangle().Width,
                         like->GetRectangle().Y - like->GetRectangle().Height);
        }
    }
}

TEST_F(VectorReaderTest, PltDrawsAndCircles)
{
    auto g = Read(Write(dir, "a.plt", kPltGood));
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 2u);
    ExpectBounds(*g->GetChild(0), 0, 10, 10, 0);
    ExpectBounds(*g->GetChild(1), 15, 25, 25, 15);
    auto* pl = dynamic_cast<CPolyLine*>(g->GetChild(0));
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->GetPoints().size(), 3u);
}

TEST_F(VectorReaderTest, GerberDrawsFlashesAndRegions)
{
    auto g = Read(Write(dir, "a.gbr", kGerberGood));
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 3u);
    ExpectBounds(*g->GetChild(0), 0, 5, 10, 0);
    ExpectBounds(*g->GetChild(1), 19, 0.5f, 21, -0.5f);
    ExpectBounds(*g->GetChild(2), 0, 11, 1, 10);
    EXPECT_TRUE(dynamic_cast<CPolyLine*>(g->GetChild(2))->IsClosed());
}

TEST_F(VectorReaderTest, CoordinateTextIsReadAndNeverWritten)
{
    const CString p = Write(dir, "a.txt", kTextGood);
    const QString qp = QString::fromWCharArray(p.GetString());
    QFile::setPermissions(qp, QFileDevice::ReadOwner);
    auto g = Read(p);
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    ASSERT_EQ(g->GetChildCount(), 2u);
    auto* a = dynamic_cast<CPolyLine*>(g->GetChild(0));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsClosed());
    EXPECT_EQ(a->GetPoints().size(), 3u);
    ExpectBounds(*g->GetChild(1), 20, 20, 30, 20);
    g.reset();
    QFile f(qp);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kTextGood);
}

TEST_F(VectorReaderTest, IllustratorPostScriptAndPdf)
{
    CParserAIFile ai;
    ASSERT_TRUE(ai.ParseAI(Write(dir, "old.ai", kAiGood))) << GetVectorReadError().GetString();
    std::vector<tagAIPT> pts;
    ai.GetAiPoint(pts);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_TRUE(pts[0].bNew);
    EXPECT_EQ(pts[0].cOp, 'L');
    EXPECT_FALSE(pts[1].bNew);
    EXPECT_FLOAT_EQ(pts[1].pt[1].x, 720);
    EXPECT_FLOAT_EQ(pts[1].pt[1].y, 72);
    EXPECT_TRUE(pts[2].bNew);
    EXPECT_EQ(pts[2].cOp, 'c');
    EXPECT_FLOAT_EQ(pts[2].pt[3].x, 30);

    // A PDF-based file: one line drawn by Qt's PDF writer on an A4 page.
    const QString pdf = dir.filePath("new.ai");
    {
        QPdfWriter w(pdf);
        w.setResolution(72);
        QPainter painter(&w);
        painter.drawLine(QPointF(100, 100), QPointF(300, 100));
    }
    CParserAIFile ai2;
    ASSERT_TRUE(ai2.ParseAI(CString(pdf.toStdWString().c_str()))) << GetVectorReadError().GetString();
    ai2.GetAiPoint(pts);
    ASSERT_FALSE(pts.empty());
    const tagAIPT& l = pts.front();
    EXPECT_EQ(l.cOp, 'L');
    EXPECT_NEAR(std::fabs(l.pt[1].x - l.pt[0].x), 200, 0.5);
    EXPECT_NEAR(l.pt[0].y, l.pt[1].y, 0.01);
}

// Every reader refuses what it cannot read, with a reason, and keeps nothing.
TEST_F(VectorReaderTest, DamagedFilesAreRefused)
{
    QByteArray nested = "<svg xmlns='http://www.w3.org/2000/svg'>";
    for (int i = 0; i < 200; ++i)
        nested += "<g>";
    nested += "<rect width='1' height='1'/>";
    for (int i = 0; i < 200; ++i)
        nested += "</g>";
    nested += "</svg>";
    QByteArray bomb =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'>"
        "<defs><g id='a0'><rect width='1' height='1'/></g>";
    for (int i = 1; i < 30; ++i)
        bomb += QByteArray("<g id='a") + QByteArray::number(i) + "'><use xlink:href='#a" + QByteArray::number(i - 1) +
                "'/><use xlink:href='#a" + QByteArray::number(i - 1) + "'/></g>";
    bomb += "</defs><use xlink:href='#a29'/></svg>";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty.dxf", ""},
        {"nothing.dxf", Dxf("")},
        {"count.dxf", Dxf("0\nLWPOLYLINE\n8\n0\n90\n2000000000\n70\n0\n10\n0\n20\n0\n")},
        {"nan.dxf", Dxf("0\nLINE\n8\n0\n10\nnan\n20\n0\n11\n1\n21\n0\n")},
        {"huge.dxf", Dxf("0\nLINE\n8\n0\n10\n1e300\n20\n0\n11\n1\n21\n0\n")},
        {"loop.dxf",
         Dxf("0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n",
             "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nINSERT\n8\n0\n2\nB\n10\n1\n20\n0\n0\nENDBLK\n")},
        {"text.svg", "not xml at all"},
        {"cut.svg", kSvgGood.left(kSvgGood.size() / 2)},
        {"deep.svg", nested},
        {"self.svg",
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'><g id='a'>"
         "<use xlink:href='#a'/></g></svg>"},
        {"bomb.svg", bomb},
        {"huge.svg", "<svg xmlns='http://www.w3.org/2000/svg'><path d='M0 0 L1e30 0' stroke='black'/></svg>"},
        {"empty.plt", ""},
        {"nan.plt", "IN;PD nan,5;"},
        {"odd.plt", "IN;PD100,100,5;"},
        {"big.plt", "IN;PD1e300,0;"},
        {"empty.gbr", ""},
        {"noformat.gbr", "X100Y100D02*X200Y100D01*M02*"},
        {"open.gbr", "%FSLAX24Y24*%MOMM*"},
        {"region.gbr", "%FSLAX24Y24*%\n%MOMM*%\nG36*\nX0Y0D02*\nX100Y0D01*\n"},
        {"huge.gbr", "%FSLAX99Y99*%\n%MOMM*%\nX1Y1D02*\n"},
        {"bad.txt", "0,0\n1,abc\n"},
        {"nan.txt", "0,0\nnan,1\n"},
        {"empty.txt", "; nothing\n"},
        {"empty.ai", ""},
        {"nan.ai", "%!PS-Adobe-3.0\n0 0 m\n1e300 0 l\nS\n"},
        // Each number in range, the transforms they make not.
        {"far.ai", "%!PS-Adobe-3.0\n1e7 0 0 1e7 0 0 cm\n0 0 m\n1000 0 l\nS\n"},
        {"inf.ai", "%!PS-Adobe-3.0\n" + QByteArray("1e5 0 0 1e5 0 0 cm\n").repeated(70) + "0 0 m\n1 0 l\nS\n"},
        {"pdf.ai", "%PDF-1.4\ngarbage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVectorReadError(CString());
        EXPECT_FALSE(Read(Write(dir, c.name, c.bytes)));
        EXPECT_FALSE(GetVectorReadError().IsEmpty());
    }
    // A missing file is refused the same way.
    EXPECT_FALSE(Read(L"/nonexistent/x.dxf"));
}

using kvttest::Deflated;
using kvttest::StreamObject;

// A PDF-based Illustrator file of one page whose content, a line and then
// blanks, is packed with Flate and unpacks to unpacked bytes.
QByteArray PackedPdf(size_t unpacked)
{
    return kvttest::PackedIllustrator("0 0 m 100 0 l S\n", unpacked);
}

// The same page with its page tree packed in an object stream (and a
// cross-reference stream naming it) that unpacks to unpacked bytes.
QByteArray ObjectStreamPdf(size_t unpacked)
{
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";
    const std::string index = "2 0 3 " + std::to_string(pages.size() + 1) + " ";
    const QByteArray pack = Deflated(index + pages + " " + page + " ", unpacked);
    QByteArray pdf = "%PDF-1.5\n";
    std::vector<qsizetype> offsets;
    auto object = [&](int number, const QByteArray& body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    object(4, StreamObject("", "0 0 m 100 0 l S\n"));
    object(5, StreamObject(
                  "/Type /ObjStm /N 2 /First " + QByteArray::number(qsizetype(index.size())) + " /Filter /FlateDecode",
                  pack));
    const qsizetype xref = pdf.size();
    // Entries of 1 + 4 + 2 bytes: type, offset or pack, generation or index.
    QByteArray table;
    auto entry = [&](int type, qsizetype field, int second) {
        table += char(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            table += char((field >> shift) & 0xFF);
        table += char((second >> 8) & 0xFF);
        table += char(second & 0xFF);
    };
    entry(0, 0, 0xFFFF);
    entry(1, offsets[0], 0);
    entry(2, 5, 0);
    entry(2, 5, 1);
    entry(1, offsets[1], 0);
    entry(1, offsets[2], 0);
    entry(1, xref, 0);
    pdf += "6 0 obj\n" + StreamObject("/Type /XRef /Size 7 /W [1 4 2] /Root 1 0 R", table) + "\nendobj\n";
    pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

namespace {
// Sets the process's CPU-time budget (SIGPROF ends the program past it); 0: none.
void CpuBudget(int seconds)
{
    itimerval budget{};
    budget.it_value.tv_sec = seconds;
    setitimer(ITIMER_PROF, &budget, nullptr);
}
}  // namespace

// Files that used to read for ever (a line dxflib cannot take, a drawing that
// unpacks to gigabytes, a picture naming a pipe or a device) end in time:
// a CPU budget ends the test program if one spins (time on the clock would
// also count the waits of a loaded machine); one blocked for ever meets the
// test's time-out.
TEST_F(VectorReaderTest, FilesThatWouldReadForEverEndInTime)
{
    CpuBudget(120);
    const QByteArray text1023 = Dxf("0\nLINE\n8\n" + QByteArray(1023, 'L') + "\n10\n0\n20\n0\n11\n10\n21\n0\n");
    EXPECT_TRUE(Read(Write(dir, "fits.dxf", text1023))) << "a line of 1023 bytes is what dxflib takes";
    QByteArray mtext = "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n";
    for (int i = 0; i < 400; ++i)
        mtext += "A\\P";
    const struct {
        const char* name;
        QByteArray bytes;
    } dxf[] = {
        {"layer.dxf", Dxf("0\nLINE\n8\n" + QByteArray(1030, 'L') + "\n10\n0\n20\n0\n11\n10\n21\n0\n")},
        {"crlf.dxf", Dxf("0\nLINE\n8\n" + QByteArray(1023, 'L') + "\r\n10\n0\n20\n0\n11\n10\n21\n0\n")},
        {"comment.dxf", "999\n" + QByteArray(2000, 'c') + "\n" + kDxfGood},
        {"text.dxf", Dxf("0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n1\n" + QByteArray(2000, 'T') + "\n")},
        {"mtext.dxf", Dxf(mtext + "\n")},
    };
    for (const auto& c : dxf) {
        SCOPED_TRACE(c.name);
        SetVectorReadError(CString());
        EXPECT_FALSE(Read(Write(dir, c.name, c.bytes)));
        EXPECT_NE(GetVectorReadError().Find(L"longer than 1023"), -1) << GetVectorReadError().GetString();
    }

    // A drawing of 300 MiB packed into a small file is refused at 256 MiB.
    const QByteArray bomb = PackedPdf(size_t(300) << 20);
    ASSERT_LT(bomb.size(), 2 << 20);
    SetVectorReadError(CString());
    EXPECT_FALSE(Read(Write(dir, "bomb.ai", bomb)));
    EXPECT_NE(GetVectorReadError().Find(L"unpacks"), -1) << GetVectorReadError().GetString();
    // The same file unpacking to little still reads.
    EXPECT_TRUE(Read(Write(dir, "small.ai", PackedPdf(4096)))) << GetVectorReadError().GetString();
    // So with the page tree in an object stream, which qpdf would unpack whole.
    const QByteArray packedTree = ObjectStreamPdf(size_t(300) << 20);
    ASSERT_LT(packedTree.size(), 2 << 20);
    SetVectorReadError(CString());
    EXPECT_FALSE(Read(Write(dir, "tree.ai", packedTree)));
    EXPECT_NE(GetVectorReadError().Find(L"unpacks"), -1) << GetVectorReadError().GetString();
    auto tree = Read(Write(dir, "smalltree.ai", ObjectStreamPdf(4096)));
    ASSERT_TRUE(tree) << GetVectorReadError().GetString();
    EXPECT_EQ(tree->GetChildCount(), 1u);

    // Pictures are no part of the drawing: what they name is never opened.
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString& target : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray svg =
            "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='100mm' "
            "height='50mm' viewBox='0 0 100 50'><image x='0' y='0' width='10' height='10' xlink:href='" +
            target.toUtf8() + "'/><image href='" + target.toUtf8() +
            "' width='5' height='5'/><rect x='10' y='10' width='20' height='10' fill='none' stroke='black'/></svg>";
        auto g = Read(Write(dir, "picture.svg", svg));
        ASSERT_TRUE(g) << GetVectorReadError().GetString();
        ASSERT_EQ(g->GetChildCount(), 1u);
        ExpectBounds(*g->GetChild(0), 10, -10, 30, -20, 0.05f);
    }
    CpuBudget(0);
}

// An Illustrator drawing is bounded by what it unpacks to and the path
// operators it holds, not by its file's bytes: files of a few hundred
// kilobytes unpacking to a hundred megabytes of lines, or to more operators
// than a drawing may hold, are refused before any operator is converted
// (a CPU budget ends the program if one is read for long), each naming the
// bound it passed. A page within the bounds, an inline image's data
// included, still reads.
TEST_F(VectorReaderTest, IllustratorDrawingsAreBoundedByWhatTheyUnpackTo)
{
    CpuBudget(60);
    const size_t ops = VECTOR_MAX_OPERATORS + 1000;
    const struct {
        const char* name;
        size_t unpacked;
        std::string body;
        VECTOR_READ_BOUND bound;
        const wchar_t* reason;
    } cases[] = {
        {"lines.ai", size_t(100) << 20, "100 200 l\n", VECTOR_BOUND_UNPACKED, L"unpacks to more than 64 MiB"},
        {"short.ai", ops * 6, "1 2 l\n", VECTOR_BOUND_OPERATORS, L"more than 2000000 path operators"},
        {"closes.ai", ops * 2, "h\n", VECTOR_BOUND_OPERATORS, L"more than 2000000 path operators"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = kvttest::PackedIllustrator("0 0 m\n", c.unpacked, c.body);
        ASSERT_LT(file.size(), 2 << 20) << "small enough for every bound on files";
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        EXPECT_FALSE(Read(Write(dir, c.name, file)));
        getrusage(RUSAGE_SELF, &after);
        EXPECT_EQ(GetVectorReadBound(), c.bound);
        EXPECT_NE(GetVectorReadError().Find(c.reason), -1) << GetVectorReadError().GetString();
        // What the read held: the unpacked bytes at most, not gigabytes of points.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 400L << 10) << "kB";
    }
    const std::string image = "q BI /W 4 /H 1 /BPC 8 /CS /G ID lmcS EI Q ";
    auto g = Read(Write(dir, "fits.ai", kvttest::PackedIllustrator(image + "0 0 m\n", 200000, "5 5 l 0 0 l\n")));
    ASSERT_TRUE(g) << GetVectorReadError().GetString();
    EXPECT_EQ(g->GetChildCount(), 1u);
    EXPECT_EQ(GetVectorReadBound(), VECTOR_BOUND_NONE);
    CpuBudget(0);
}

// A file read on one thread serves the reads of its path and options on
// another while offered: the last take gets the shapes, earlier ones
// copies, a failure its reason and bound; other options read the file
// anew. A stopped read reads nothing.
TEST_F(VectorReaderTest, AFileReadAheadServesTheReadsItIsOfferedTo)
{
    const CString path = Write(dir, "a.dxf", kDxfGood);
    CVectorReadAhead ahead(path, tagVectorReadOptions());
    std::thread([&] { ahead.Read(); }).join();
    ASSERT_TRUE(ahead.Succeeded());
    const CString other = Write(dir, "b.txt", kTextGood);
    CVectorReadAhead second(other, tagVectorReadOptions());
    second.Read();
    {
        CVectorReadAhead::CScope offered(ahead, 2);
        CVectorReadAhead::CScope alsoOffered(second);
        EXPECT_EQ(CVectorReadAhead::Find(path, tagVectorReadOptions()), &ahead);
        tagVectorReadOptions inch;
        inch.bDxfInch = true;
        EXPECT_EQ(CVectorReadAhead::Find(path, inch), nullptr);
        auto copy = Read(path);
        auto whole = Read(path);
        ASSERT_TRUE(copy && whole);
        EXPECT_NE(copy.get(), whole.get());
        EXPECT_EQ(copy->GetChildCount(), whole->GetChildCount());
        Write(dir, "a.dxf", "not a drawing");
        EXPECT_FALSE(Read(path)) << "taken: read anew";
        Write(dir, "a.dxf", kDxfGood);
        auto inches = Read(path, true);
        ASSERT_TRUE(inches);
        EXPECT_NEAR(inches->GetRectangle().Width, whole->GetRectangle().Width * 25.4f, 0.5f);
        EXPECT_TRUE(Read(other)) << "scopes nest";
    }
    EXPECT_EQ(CVectorReadAhead::Find(path, tagVectorReadOptions()), nullptr);

    Write(dir, "c.ai", kvttest::PackedIllustrator("0 0 m\n", size_t(70) << 20));
    CVectorReadAhead refused(CString(dir.filePath("c.ai").toStdWString().c_str()), tagVectorReadOptions());
    std::thread([&] { refused.Read(); }).join();
    EXPECT_FALSE(refused.Succeeded());
    EXPECT_EQ(refused.GetBound(), VECTOR_BOUND_UNPACKED);
    {
        CVectorReadAhead::CScope offered(refused);
        SetVectorReadError(CString());
        EXPECT_FALSE(Read(refused.GetPath()));
        EXPECT_EQ(GetVectorReadBound(), VECTOR_BOUND_UNPACKED) << "the worker's reason, on this thread";
    }

    const std::atomic<bool> stop{true};
    CVectorReadAhead stopped(path, tagVectorReadOptions());
    stopped.Read(&stop);
    EXPECT_FALSE(stopped.Succeeded());
    EXPECT_NE(stopped.GetError().Find(L"stopped"), -1);
    EXPECT_FALSE(VectorReadStopped()) << "the stop is the read's alone";
}

// A few bytes of arcs make thousands of points: a figure that would hold
// more points than a file may is refused as it grows, not gathered first
// (six times the limit here, gigabytes of points, from files of a few
// megabytes; an SVG path, whose arcs turn once at most, just past it).
TEST_F(VectorReaderTest, ArcsBeyondThePointLimitAreRefusedAsTheyGrow)
{
    const size_t points = VECTOR_MAX_POINTS * 6;
    QByteArray plt = "IN;PA10000,0;PD;";  // ten turns of 250 mm: 3500 points a command
    for (size_t i = 0; i < points / 3600; ++i)
        plt += "AA0,0,3600;";
    QByteArray gbr = "%FSLAX24Y24*%\n%MOMM*%\nG75*\nX0Y0D02*\n";  // turns of 10 m: 360 points each
    for (size_t i = 0; i < points / 360; ++i)
        gbr += "G03I100000000J0D01*\n";
    // Two arcs of four pieces each, 24 elements, in 29 bytes.
    const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' width='10mm' height='10mm'><path d='M5 5a" +
                           QByteArray(".5.5 0 11.1 0 .5.5 0 11-.1 0 ").repeated(int(VECTOR_MAX_POINTS / 24 + 1000)) +
                           "' stroke='black'/></svg>";
    const struct {
        const char* name;
        const QByteArray& bytes;
    } cases[] = {{"arcs.plt", plt}, {"arcs.gbr", gbr}, {"arcs.svg", svg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        SetVectorReadError(CString());
        EXPECT_FALSE(Read(Write(dir, c.name, c.bytes)));
        getrusage(RUSAGE_SELF, &after);
        EXPECT_NE(GetVectorReadError().Find(L"more points than a file may"), -1) << GetVectorReadError().GetString();
        EXPECT_EQ(GetVectorReadBound(), VECTOR_BOUND_POINTS) << "the message names the bound";
        // The limit's points and their list's room (under 1.2 GiB with the
        // sanitizer's quarantine), far below the file's.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 2048L * 1024) << "KiB";
    }
}

// A DXF with several faults is refused for the one the file's checks meet
// first: a line too long before anything, then damaged numbers and counts
// the file could not hold in the file's order.
TEST_F(VectorReaderTest, DxfFaultsAreToldInOrder)
{
    const QByteArray nan = "0\nLINE\n8\n0\n10\nnan\n20\n0\n11\n1\n21\n0\n";
    const QByteArray count = "0\nLWPOLYLINE\n8\n0\n90\n2000000000\n70\n0\n10\n0\n20\n0\n";
    const QByteArray longLine = "999\n" + QByteArray(1100, 'c') + "\n";
    const QByteArray block =
        "0\nBLOCK\n8\n0\n2\nB\n70\n0\n10\n0\n20\n0\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n1\n21\n0\n"
        "0\nENDBLK\n";
    const QByteArray grid = "0\nINSERT\n8\n0\n2\nB\n10\n0\n20\n0\n70\n1000\n71\n1000\n";
    const QByteArray far = "0\nLINE\n8\n0\n10\n1e300\n20\n0\n11\n1\n21\n0\n";
    const struct {
        const char* name;
        QByteArray bytes;
        const wchar_t* reason;
    } cases[] = {
        {"nan-then-long.dxf", Dxf(nan) + longLine, L"longer than 1023"},
        {"count-then-nan.dxf", Dxf(count + nan), L"count"},
        {"nan-then-count.dxf", Dxf(nan + count), L"damaged"},
        {"negative-then-nan.dxf", Dxf("0\nLWPOLYLINE\n8\n0\n90\n-1\n70\n0\n10\n0\n20\n0\n" + nan), L"count"},
        // What the file holds before what placing its blocks meets, wherever it stands.
        {"insert.dxf", Dxf(grid, block), L"insert"},
        {"insert-then-far.dxf", Dxf(grid + far, block), L"coordinate"},
        {"far-then-insert.dxf", Dxf(far + grid, block), L"coordinate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVectorReadError(CString());
        EXPECT_FALSE(Read(Write(dir, c.name, c.bytes)));
        EXPECT_NE(GetVectorReadError().Find(c.reason), -1) << GetVectorReadError().GetString();
    }
    // A count as large as the file's lines is one it could hold.
    QByteArray fits = Dxf("0\nLWPOLYLINE\n8\n0\n90\nNN\n70\n0\n10\n0\n20\n0\n10\n1\n20\n0\n");
    fits.replace("NN", QByteArray::number(fits.count('\n') + 1));
    SetVectorReadError(CString());
    Read(Write(dir, "fits.dxf", fits));
    EXPECT_EQ(GetVectorReadError().Find(L"count"), -1) << GetVectorReadError().GetString();
}

// dxflib keeps as many vertices, control points, fit points and knots as an
// entity declares and drops the rest without a word, and a spline or text
// longer than the reader takes lost its rest too: such a file is refused
// with its reason, never read in part.
TEST_F(VectorReaderTest, DxfEntitiesAreReadWholeOrRefused)
{
    const QByteArray vertices = "10\n0\n20\n0\n10\n1\n20\n0\n10\n2\n20\n5\n10\n3\n20\n0\n";  // four
    auto polyline = [&](int declared) {
        return Dxf("0\nLWPOLYLINE\n8\n0\n90\n" + QByteArray::number(declared) + "\n70\n0\n" + vertices);
    };
    // A cubic spline declaring its knots, control and fit points, listing
    // controls control points, knots knots and fits fit points.
    auto spline = [](int declaredControls, int controls, int knots, int fits) {
        QByteArray s = "0\nSPLINE\n8\n0\n70\n8\n71\n3\n72\n" + QByteArray::number(declaredControls + 4) + "\n73\n" +
                       QByteArray::number(declaredControls) + "\n74\n2\n";
        for (int i = 0; i < knots; ++i)
            s += "40\n" + QByteArray::number(std::clamp(i - 3, 0, declaredControls - 3)) + "\n";
        for (int i = 0; i < controls; ++i)
            s += "10\n" + QByteArray::number(i) + "\n20\n" + QByteArray::number(i % 2) + "\n";
        for (int i = 0; i < fits; ++i)
            s += "11\n" + QByteArray::number(i) + "\n21\n0\n";
        return Dxf(s);
    };
    const QByteArray text =
        "0\nMTEXT\n8\n0\n10\n0\n20\n0\n40\n2\n" + QByteArray("3\n" + QByteArray(250, 'M') + "\n").repeated(39) + "1\n";
    const struct {
        const char* name;
        QByteArray bytes;
        const wchar_t* reason;  // null: read whole
    } cases[] = {
        {"polyline.dxf", polyline(4), nullptr},
        {"fewer.dxf", polyline(6), nullptr},
        {"overfull.dxf", polyline(2), L"a polyline lists more vertices than its count"},
        {"spline.dxf", spline(4, 4, 8, 2), nullptr},
        {"controls.dxf", spline(4, 6, 8, 2), L"a spline lists more points than its counts"},
        {"knots.dxf", spline(4, 4, 10, 2), L"a spline lists more points than its counts"},
        {"fits.dxf", spline(4, 4, 8, 3), L"a spline lists more points than its counts"},
        {"long-spline.dxf", spline(100001, 100001, 100005, 0), L"more than 100000 control or fit points"},
        {"text.dxf", Dxf(text + "M\n"), nullptr},
        {"long-text.dxf", Dxf(text + QByteArray(1000, 'M') + "\n"), L"a text holds more than 10000 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetVectorReadError(CString());
        auto g = Read(Write(dir, c.name, c.bytes));
        if (!c.reason) {
            ASSERT_TRUE(g) << GetVectorReadError().GetString();
            continue;
        }
        EXPECT_FALSE(g);
        EXPECT_NE(GetVectorReadError().Find(c.reason), -1) << GetVectorReadError().GetString();
    }
    auto whole = Read(Write(dir, "p.dxf", polyline(4)));
    ASSERT_TRUE(whole && whole->GetChildCount() == 1);
    auto* pl = dynamic_cast<CPolyLine*>(whole->GetChild(0));
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->GetPoints().size(), 4u) << "every vertex listed";
}

// Random damage to each good file: every read ends, with a drawing or a reason.
TEST_F(VectorReaderTest, MutatedFilesNeverCrash)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } fixtures[] = {{"m.dxf", kDxfGood},    {"m.svg", kSvgGood},  {"m.plt", kPltGood},
                    {"m.gbr", kGerberGood}, {"m.txt", kTextGood}, {"m.ai", kAiGood}};
    QRandomGenerator rng(17);
    const char* junk[] = {"-", "9", "99999999999", "nan", "\n", "0\n", "%", "*", "<g>", "1e308", ",", ";"};
    QElapsedTimer clock;
    clock.start();
    for (const auto& fx : fixtures) {
        for (int i = 0; i < 300 && clock.elapsed() < 60000; ++i) {
            QByteArray b = fx.bytes;
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits && !b.isEmpty(); ++e) {
                const int at = int(rng.bounded(quint32(b.size())));
                switch (rng.bounded(4)) {
                    case 0:
                        b[at] = char(rng.bounded(256));
                        break;
                    case 1:
                        b.truncate(at);
                        break;
                    case 2:
                        b.insert(at, junk[rng.bounded(quint32(std::size(junk)))]);
                        break;
                    default:
                        b.remove(at, 1 + int(rng.bounded(8)));
                        break;
                }
            }
            SetVectorReadError(CString());
            auto g = Read(Write(dir, fx.name, b));
            if (!g) {
                EXPECT_FALSE(GetVectorReadError().IsEmpty()) << fx.name << " mutation " << i;
            }
        }
    }
}
