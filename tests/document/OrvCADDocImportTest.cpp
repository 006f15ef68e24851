// Vector files imported into the drawing document: the reader by extension,
// the work-area rules, one undo step, and reads that give nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <thread>
#include <utility>

#include "CodePage.h"
#include "GroupShape.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "PackedIllustrator.h"
#include "PolyLine.h"
#include "VectorLimits.h"
#include "VectorReaders.h"

namespace {

// Each test starts with an empty document in its own temporary folder and collects the text of
// every message box in m_boxes. An import that should be silent is checked by that list being
// empty, and a message by what is in it.
class DocImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handler answers IDOK at once, so a message cannot stop the run to wait for a user.
        // The previous handler is kept because the setting outlives a single test.
        m_prev = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
        m_doc.OnNewDocument();
    }
    // The handler holds a pointer to this fixture, so it has to be replaced before the fixture is
    // destroyed. Otherwise a later message box would write into a dead m_boxes.
    void TearDown() override { kvt::SetMessageBoxHandler(m_prev); }

    // Writes the bytes under the temporary folder and returns the full path. An existing file of
    // that name is replaced, which the read-ahead test relies on when it swaps the content of
    // a.plt. A folder named in the path must exist beforehand, since opening the file does not
    // create it.
    CString Write(const QString& name, const QByteArray& bytes)
    {
        const QString p = m_dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return CString(p.toStdWString().c_str());
    }
    // A group holding one line from (x0, y) to (x1, y - h).
    static std::unique_ptr<CGroupShape> Box(float x0, float y, float x1, float h)
    {
        // With h above zero the second point lies below the first, so y is the top edge and y - h
        // the bottom one. For example y = 100000 and h = 200000 give a line from 100000 down to
        // -100000.
        auto g = std::make_unique<CGroupShape>();
        g->AddChild(new CPolyLine({{x0, y}, {x1, y - h}}, false));
        return g;
    }
    // Looks for the key as a part of any message collected so far. This works while messages show
    // the bare key, so a test that loads real language texts has to take them out again before it
    // ends.
    bool BoxShown(const wchar_t* key) const
    {
        for (const std::wstring& t : m_boxes)
            if (t.find(key) != std::wstring::npos)
                return true;
        return false;
    }

    QTemporaryDir m_dir;
    COrvCADDoc m_doc;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prev;
};

// One pen stroke with a right angle: (0, 0) to (400, 0) to (400, 400). At the 40 plotter units per
// millimetre of HPGL that is 10 mm each way.
const QByteArray kPlt = "IN;PU0,0;PD400,0,400,400;PU;";

}  // namespace

// The contents are well formed for their format, so only the extension decides. An extension no
// reader claims gives null without a message, unlike a known extension whose file yields nothing.
// In f.dxf.bak only the last part counts.
TEST_F(DocImportTest, ReaderByExtensionCaseIgnored)
{
    // DXF comes in pairs of lines, a group code and its value. Codes 10 and 20 give the start and
    // 11 and 21 the end, here a line from (0, 0) to (10, 0).
    const QByteArray dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n";
    // The format line sets four decimals and the next one millimetres, so X100000 is 10.0000 mm.
    // D02 moves without drawing and D01 draws.
    const QByteArray gbr = "%FSLAX24Y24*%\n%MOMM*%\nX0Y0D02*\nX100000Y0D01*\nM02*\n";
    const struct {
        const char* name;
        QByteArray bytes;
        bool imported;
    } cases[] = {
        {"LOGO.DXF", dxf, true}, {"a.Plt", kPlt, true}, {"b.GTL", gbr, true},      {"c.274x", gbr, true},
        {"d.cs", gbr, true},     {"e.csv", gbr, false}, {"f.dxf.bak", dxf, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        const size_t before = m_doc.GetShapeVector().size();
        CGroupShape* g = m_doc.LoadVectors(Write(c.name, c.bytes), 0, false, true);
        EXPECT_EQ(g != nullptr, c.imported);
        EXPECT_EQ(m_doc.GetShapeVector().size(), before + (c.imported ? 1 : 0));
        EXPECT_TRUE(m_boxes.empty());
        if (g) {
            // The group returned is the very object in the document's list, not a copy, so the
            // caller must not delete it.
            EXPECT_EQ(m_doc.GetShapeVector().back(), g);
            EXPECT_EQ(QString::fromStdWString(g->m_strSourcePath), m_dir.filePath(c.name));
        }
    }
}

// Three outcomes are told apart. A group too large for the area is refused and stays where it was;
// one that fits but sticks out is accepted, moved to the centre and reported; one inside, edges on
// the limit included, is left alone. With the centre flag the move happens without a message.
TEST_F(DocImportTest, WorkAreaRules)
{
    // The area runs from -100000 to 100000 both ways, so 200000 is the largest size that fits.
    // From -100000 to 100000.5 is 200000.5 wide and refused, while 0 to 100001 is small enough but
    // ends one unit past the edge and is moved.
    const struct {
        float x0, y, x1, h;
        bool centre;
        bool accepted;
        const wchar_t* box;  // null: no message
        bool moved;
    } cases[] = {
        {0, 10, 200000, 0, false, true, L"IDS_VERTEX_FILE_POS_OUT_RECT",
         true},                                                 // 200000 wide: accepted, but past the right edge
        {-100000, 10, 100000, 0, false, true, nullptr, false},  // 200000 wide, inside
        {-100000, 10, 100000.5f, 0, false, false, L"IDS_VERTEX_FILE_SIZE_TOO_LARGE", false},
        {0, 10, 100000, 0, false, true, nullptr, false},  // right edge on the limit
        {0, 10, 100001, 0, false, true, L"IDS_VERTEX_FILE_POS_OUT_RECT", true},
        {10, 20, 30, 10, true, true, nullptr, true},          // centre flag: silent, centred
        {0, 100000, 1, 200000, false, true, nullptr, false},  // bottom edge on the limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x1);
        m_boxes.clear();
        auto g = Box(c.x0, c.y, c.x1, c.h);
        // Taken before the check, because the check itself may move the group.
        const Gdiplus::RectF before = g->GetRectangle();
        EXPECT_EQ(m_doc.CheckImportBounds(g.get(), c.centre), c.accepted);
        EXPECT_EQ(m_boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_TRUE(BoxShown(c.box));
        }
        const Gdiplus::RectF r = g->GetRectangle();
        if (c.moved) {
            // Y is the top edge with y pointing up, so the middle is Y minus half the height. The
            // tolerance allows for float coordinates near 100000, which are about 0.008 apart.
            EXPECT_NEAR(r.X + r.Width / 2, 0, 0.05);
            EXPECT_NEAR(r.Y - r.Height / 2, 0, 0.05);
        } else {
            EXPECT_EQ(r.X, before.X);
            EXPECT_EQ(r.Y, before.Y);
        }
    }
}

TEST_F(DocImportTest, OneUndoTakesTheWholeImport)
{
    const CString p = Write("a.plt", kPlt);
    CGroupShape* g = m_doc.LoadVectors(p, 0, true, false);
    ASSERT_TRUE(g);
    EXPECT_EQ(m_doc.GetShapeVector().size(), 1u);
    // The import leaves the new group as the whole selection, and its caption is the file name
    // without the folder.
    EXPECT_EQ(m_doc.GetSelShapeArray(), std::vector<CBaseShape*>{g});
    EXPECT_EQ(g->GetCaption(), CString(L"a.plt"));
    EXPECT_TRUE(m_doc.IsModified());
    // Adding, selecting and naming the group must share one record: after a single undo the list
    // is empty and nothing further can be undone.
    EXPECT_TRUE(m_doc.OnEditUndo());
    EXPECT_TRUE(m_doc.GetShapeVector().empty());
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    EXPECT_TRUE(m_doc.OnEditRedo());
    EXPECT_EQ(m_doc.GetShapeVector().size(), 1u);
}

// A read that gives nothing says so and leaves no empty group and no undo step.
TEST_F(DocImportTest, NothingReadIsSaidAndNothingAdded)
{
    // These extensions all have a reader, but the content gives it nothing to draw. In bad.txt the
    // first row is a valid point, yet the unreadable second row makes the whole file count as
    // nothing read.
    const char* files[][2] = {{"empty.dxf", "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n"},
                              {"junk.gbr", "this is no gerber file"},
                              {"junk.svg", "<html/>"},
                              {"none.ai", "%!PS-Adobe-3.0\n%%EOF\n"},
                              {"bad.txt", "1,2\nthree,4\n"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f[0]);
        m_boxes.clear();
        EXPECT_FALSE(m_doc.LoadVectors(Write(f[0], f[1]), 0, false, true));
        EXPECT_TRUE(m_doc.GetShapeVector().empty());
        EXPECT_FALSE(m_doc.IsAbleToUndo());
        EXPECT_TRUE(BoxShown(L"OPEN_VECTOR_FILE_FAIL"));
    }
}

// The big drawing is converted at 72 points to the inch: 720 / 72 * 25.4 = 254 mm wide and 72
// points = 25.4 mm high. The small one keeps its numbers: it stays 2 wide, where the same
// conversion would give about 0.71.
TEST_F(DocImportTest, IllustratorPointsBecomeMillimetres)
{
    CGroupShape* big =
        m_doc.LoadVectors(Write("big.ai", "%!PS-Adobe-3.0\n0 0 m\n720 0 l\n720 72 l\nS\n"), 0, true, false);
    ASSERT_TRUE(big);
    EXPECT_NEAR(big->GetRectangle().Width, 254, 0.01);
    EXPECT_NEAR(big->GetRectangle().Height, 25.4, 0.01);
    CGroupShape* small =
        m_doc.LoadVectors(Write("small.ai", "%!PS-Adobe-3.0\n0 0 m\n2 0 l\n2 2 l\nS\n"), 0, true, false);
    ASSERT_TRUE(small);
    EXPECT_NEAR(small->GetRectangle().Width, 2, 1e-4);
    // One move and two line operators become a single polyline of three points, not two separate
    // lines.
    auto* pl = dynamic_cast<CPolyLine*>(small->GetChild(0));
    ASSERT_TRUE(pl);
    EXPECT_EQ(pl->GetPoints().size(), 3u);
}

// The points lie at 500000, far beyond the 100000 limit of the work area, and still there is
// neither a message nor a move. Coordinate text is not put through the placing rules that the
// other formats follow.
TEST_F(DocImportTest, CoordinateTextStaysWhereItLies)
{
    CGroupShape* g = m_doc.LoadVectors(Write("far.txt", "500000,0\n500010,0\n"), 0, false, false);
    ASSERT_TRUE(g);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FLOAT_EQ(g->GetRectangle().X, 500000);
}

TEST_F(DocImportTest, OpeningAVectorFileNamesTheDrawingBesideIt)
{
    // The folder name has a dot of its own, so the new extension must replace only what follows
    // the last dot of the file name. Cutting at the first dot of the path would lose the folder.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("a.b"));
    const CString p = Write("a.b/logo.dxf",
                            "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n0\nENDSEC\n0\nEOF\n");
    COrvCADDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(p));
    // SetPathName gets the path of the vector file, but the document keeps logo.qdxx beside it,
    // while the title still shows the name that was opened.
    doc.SetPathName(p);
    EXPECT_EQ(doc.GetShapeVector().size(), 1u);
    EXPECT_FALSE(doc.IsAbleToUndo());
    EXPECT_EQ(QString::fromWCharArray(doc.GetPathName().GetString()), m_dir.filePath("a.b/logo.qdxx"));
    EXPECT_EQ(doc.GetTitle(), CString(L"logo.dxf"));
}

int main(int argc, char** argv)
{
    // The application object must exist before a test makes shapes that need fonts or images, and
    // must outlive them all. Tests register themselves before main starts, so those written below
    // it run as well.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The import places the group by the rectangle its reader found while reading
// (DXF, SVG) or by the group's own (others), and the selection takes the rectangle
// the placing move found: each is the group's GetRectangle, bit for bit.
TEST_F(DocImportTest, PlacingAndSelectingUseTheGroupsOwnRectangle)
{
    // Curves bulging beyond their end points, lines, a dot, and a far text.
    const QByteArray dxf =
        "0\nSECTION\n2\nENTITIES\n"
        "0\nARC\n8\n0\n10\n5.5\n20\n3.25\n40\n7.75\n50\n10\n51\n170\n"
        "0\nCIRCLE\n8\n0\n10\n-3.1\n20\n-9.7\n40\n2.2\n"
        "0\nLINE\n8\n0\n10\n-11.3\n20\n1\n11\n20.7\n21\n-2\n"
        "0\nPOINT\n8\n0\n10\n1.5\n20\n14.25\n"
        "0\nTEXT\n8\n0\n10\n2\n20\n-20\n40\n3\n1\nSN 7\n"
        "0\nENDSEC\n0\nEOF\n";
    // The view box matches the size in millimetres, so one user unit is 1 mm. The rotation, the
    // curve and the arc make a box that cannot be read off the end points.
    const QByteArray svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='50mm' viewBox='0 0 100 50'>"
        "<g transform='rotate(17) translate(3.3 -1.7)' stroke='black' fill='none'><path d='M5 5 c 30 -20 -10 40 "
        "25 10 a 7 3 20 1 1 -9 4'/><circle cx='-3' cy='9' r='2.2'/><polyline points='1,1 9,4 2,8'/>"
        "<text x='2' y='40' font-size='3'>SN 7</text></g></svg>";
    const struct {
        const char* name;
        QByteArray bytes;
        int inch;
        bool centre;
    } cases[] = {
        {"a.dxf", dxf, 0, true},   {"b.dxf", dxf, 1, true}, {"c.dxf", dxf, 0, false}, {"d.plt", kPlt, 0, true},
        {"e.plt", kPlt, 0, false}, {"f.svg", svg, 0, true}, {"g.svg", svg, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CGroupShape* g = m_doc.LoadVectors(Write(c.name, c.bytes), c.inch, c.centre, false);
        ASSERT_TRUE(g);
        // Compared for equality, not within a tolerance: a rectangle worked out a second way could
        // differ in its last bits. The document still holds the groups of earlier rows, so
        // equality also shows that only the new one is selected.
        const Gdiplus::RectF own = g->GetRectangle();
        Gdiplus::RectF sel;
        ASSERT_TRUE(m_doc.GetSelectionRect(sel));
        EXPECT_EQ(sel.X, own.X);
        EXPECT_EQ(sel.Y, own.Y);
        EXPECT_EQ(sel.Width, own.Width);
        EXPECT_EQ(sel.Height, own.Height);
        if (c.centre) {
            EXPECT_NEAR(own.X + own.Width / 2, 0, 1e-3);
            EXPECT_NEAR(own.Y - own.Height / 2, 0, 1e-3);
        }
    }
    // What a read found is given once, and only for its group as it was.
    CGroupShape* g = m_doc.LoadVectors(Write("f.dxf", dxf), 0, true, false);
    ASSERT_TRUE(g);
    Gdiplus::RectF r;
    // The import has already taken the rectangle for this group, so a second request finds none.
    EXPECT_FALSE(TakeVectorReadBounds(g, r));
    std::unique_ptr<CGroupShape> read(LoadVectorFileCore(Write("g.dxf", dxf)));
    ASSERT_TRUE(read);
    // The extra point makes the stored rectangle out of date, and it must be withheld, not handed
    // out wrong.
    read->AddChild(new CPolyLine({{500, 500}}, false));
    EXPECT_FALSE(TakeVectorReadBounds(read.get(), r));
    for (const auto& [name, bytes] : {std::pair{"h.dxf", dxf}, std::pair{"i.svg", svg}}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CGroupShape> again(LoadVectorFileCore(Write(name, bytes)));
        ASSERT_TRUE(again);
        ASSERT_TRUE(TakeVectorReadBounds(again.get(), r));
        const Gdiplus::RectF own = again->GetRectangle();
        EXPECT_TRUE(r.X == own.X && r.Y == own.Y && r.Width == own.Width && r.Height == own.Height);
        EXPECT_FALSE(TakeVectorReadBounds(again.get(), r));
    }
}

// A file past a reader's bound is refused with a message that names the
// file and the bound (the shipped English texts), and nothing is added.
TEST_F(DocImportTest, AFilePastABoundIsRefusedNamingItAndTheBound)
{
    // Only the IDS_VECTOR_ lines are copied into the file that is loaded, so just these messages
    // turn into English. KVT_SOURCE_DIR has to point at the source tree, or the test stops at the
    // open.
    QFile shipped(qEnvironmentVariable("KVT_SOURCE_DIR") + "/dist/lang/lang_en.ini");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    QByteArray texts;
    for (const QByteArray& line : shipped.readAll().split('\n'))
        if (line.startsWith("IDS_VECTOR_"))
            texts += line + "\n";
    ASSERT_EQ(0, CLang::Instance()->LoadLangIni(Write("lang_en.ini", texts)));
    // Each row passes one bound only. 70 MiB of line operators exceeds the 64 MiB allowed, while
    // the "h" operators take two bytes each, about 4 MB in all, and so reach the operator bound
    // well below the size bound.
    const struct {
        const char* name;
        size_t unpacked;  // 0: a file past the bound on its size (a hole: nothing written)
        std::string body;
        const wchar_t* bound;
    } cases[] = {
        {"lines.ai", size_t(70) << 20, "100 200 l\n", L"more than 64 MiB"},
        {"ops.ai", (VECTOR_MAX_OPERATORS + 10) * 2, "h\n", L"more than 2000000 path operators"},
        {"huge.dxf", 0, "0\nSECTION\n", L"larger than 256 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.clear();
        const CString path = c.unpacked ? Write(c.name, kvttest::PackedIllustrator("0 0 m\n", c.unpacked, c.body))
                                        : Write(c.name, QByteArray::fromStdString(c.body));
        // One byte past the bound. Extending the file writes no data, so the test does not have to
        // produce hundreds of megabytes.
        if (!c.unpacked)
            std::filesystem::resize_file(kvt::WideToUtf8Str(path.GetString()), uintmax_t(VECTOR_MAX_FILE_BYTES) + 1);
        EXPECT_FALSE(m_doc.LoadVectors(path, 0, true, false));
        EXPECT_TRUE(m_doc.GetShapeVector().empty());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].find(path.GetString()), std::wstring::npos) << kvt::WideToUtf8Str(m_boxes[0]);
        EXPECT_NE(m_boxes[0].find(c.bound), std::wstring::npos) << kvt::WideToUtf8Str(m_boxes[0]);
    }
    // The language object is shared by all tests in the program. Loading a file without these keys
    // brings the bare keys back for tests that search messages for them.
    ASSERT_EQ(0, CLang::Instance()->LoadLangIni(Write("none.ini", "NONE=none\n")));
}

// A file read ahead on another thread is what the import takes while it is
// offered: the file itself is not read again. Read ahead to be placed at the
// centre, as an open places it, it is placed on that thread and lies exactly
// where an import reading the file itself places it; read ahead otherwise,
// it is not what such an import takes.
TEST_F(DocImportTest, AnImportTakesTheFileReadAhead)
{
    const CString path = Write("a.plt", kPlt);
    tagVectorReadOptions options;
    options.bCenter = true;
    // The two reads differ only in their options: ahead is to be centred, plain is not. Both
    // finish before the thread is joined, so nothing below runs beside them.
    CVectorReadAhead ahead(path, options), plain(path, tagVectorReadOptions());
    std::thread([&] {
        ahead.Read();
        plain.Read();
    }).join();
    // The file on disk is now unreadable as a plot, so an import that succeeds can only have used
    // the read made earlier.
    Write("a.plt", "no plotter file");
    std::vector<Gdiplus::RectF> taken;
    {
        CVectorReadAhead::CScope offeredPlain(plain);
        CVectorReadAhead::CScope offered(ahead);
        CGroupShape* g = m_doc.LoadVectors(path, 0, true, false);
        ASSERT_TRUE(g);
        EXPECT_EQ(m_doc.GetShapeVector().size(), 1u);
        EXPECT_TRUE(m_boxes.empty());
        taken.push_back(g->GetRectangle());
        for (size_t i = 0; i < g->GetChildCount(); ++i)
            taken.push_back(g->GetChild(i)->GetRectangle());
        Gdiplus::RectF selected;
        ASSERT_TRUE(m_doc.GetSelectionRect(selected));
        taken.push_back(selected);
        // Placed as read, the other read is no import's that places at the centre.
        m_doc.DeleteAllShapes();
        // The centred read was used up by the first import and the plain one does not match, so
        // the import turns to the file itself, finds no plot in it and reports that.
        EXPECT_FALSE(m_doc.LoadVectors(path, 0, true, false));
        EXPECT_EQ(m_boxes.size(), 1u);
    }
    Write("a.plt", kPlt);
    // Both offers have ended and the file is whole again, so this is the ordinary import to
    // compare with. Its rectangles are gathered in the same order as before: group, children,
    // selection.
    CGroupShape* read = m_doc.LoadVectors(path, 0, true, false);
    ASSERT_TRUE(read);
    std::vector<Gdiplus::RectF> own{read->GetRectangle()};
    for (size_t i = 0; i < read->GetChildCount(); ++i)
        own.push_back(read->GetChild(i)->GetRectangle());
    Gdiplus::RectF selected;
    ASSERT_TRUE(m_doc.GetSelectionRect(selected));
    own.push_back(selected);
    ASSERT_EQ(taken.size(), own.size());
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_TRUE(taken[i].X == own[i].X && taken[i].Y == own[i].Y && taken[i].Width == own[i].Width &&
                    taken[i].Height == own[i].Height)
            << i;
    EXPECT_NEAR(own[0].X + own[0].Width / 2, 0, 1e-3);
}
