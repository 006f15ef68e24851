// Image-library drawings read back: the round trip through the export for
// every kind of shape, the undo records per element, placing on a point, and
// damaged or foreign files.
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <functional>

#include "BezierCurve.h"
#include "CombineShape.h"
#include "DocFixture.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "FileUtil.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "Lang.h"
#include "Markup.h"
#include "Picture.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "SerialTextParts.h"
#include "ShapeTypeText.h"

namespace {

// Returns nothing because ASSERT_TRUE needs a void function. A failed open ends only this helper
// and not the test that called it. The bytes are written unchanged, so content in any encoding can
// be given.
void WriteFile(const QString& path, const std::string& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Puts the content into the one Shape element under the root. With the default root the text ends
// in "</OrvCAD>", nine characters, which the damaged-files test counts back to insert a second
// Shape.
std::string XmlDoc(const std::string& shapeContent, const char* root = "OrvCAD")
{
    return std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?><") + root + "><Shape>" + shapeContent +
           "</Shape></" + root + ">";
}

// The kinds and nesting of a shape, e.g. "Group(PolyLine,Circle)".
std::string Tree(const CBaseShape* s)
{
    // Starts from the type name and adds the members in brackets, each by the same method, so one
    // string comparison covers kinds, order and depth. A shape without members gives the bare
    // name.
    std::string out = CStringA(s->GetTypeName()).GetString();
    const std::vector<CBaseShape*> members = s->GetMembers();
    if (members.empty())
        return out;
    out += "(";
    for (size_t i = 0; i < members.size(); ++i)
        out += (i ? "," : "") + Tree(members[i]);
    return out + ")";
}

// Checks the four values separately, so a failure tells a shifted shape from a resized one. The
// text in what names the shape.
void ExpectSameBox(const Gdiplus::RectF& a, const Gdiplus::RectF& b, const std::string& what, double tol = 2e-3)
{
    EXPECT_NEAR(a.X, b.X, tol) << what;
    EXPECT_NEAR(a.Y, b.Y, tol) << what;
    EXPECT_NEAR(a.Width, b.Width, tol) << what;
    EXPECT_NEAR(a.Height, b.Height, tol) << what;
}

CBaseShape* MakeText()
{
    auto* t = new CFonts;
    FONTS_PAR fp;
    fp.dHeight = 6;
    // The characters are built first and then moved as a whole. Two characters are expected back
    // after the round trip.
    t->SetFonts(L"K7", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    t->Move(12, 30);
    return t;
}

CBaseShape* MakeFilled()
{
    auto* f = new CFilledShape;
    f->AddChild(new CRectangle(Gdiplus::RectF(0, 20, 30, 20)));
    f->AddChild(new CCircle(15, 10, 5));
    FILLED_PARS par;
    par.nKeepSeparate = 1;
    par.nOutlineFirst = 0;
    par.sets[0].bEnable = 1;
    par.sets[0].dSpacing = 0.5;
    par.sets[0].dAngle = 30;
    f->SetParam(par);
    f->SetCaption(L"hatch 填充");
    // Comes last because the hatch is computed from the members and parameters set above.
    f->DoFill(0);
    return f;
}

}  // namespace

class ImportXmlTest : public DocFixture {
protected:
    // Exports the shapes (selected) of a fresh document and reads the file
    // into m_doc where it was drawn.
    CString RoundTrip(const std::vector<CBaseShape*>& shapes)
    {
        // The source document takes ownership of the shapes and is destroyed on return, so the
        // caller's pointers are dead after this call. What a test needs from the originals is
        // copied to m_exported while they still exist.
        COrvCADDoc src;
        for (CBaseShape* s : shapes) {
            src.AddShape(std::unique_ptr<CBaseShape>(s));
            src.SelectShape(s, false);
        }
        QImage thumb;
        // The export is given the path without an extension and adds ".xml" itself, while the
        // import needs the full name.
        const CString path = Path("entry");
        EXPECT_TRUE(src.ExportSelectionXml(&thumb, path));
        // Without a target point the shapes stay at the coordinates in the file, which is what
        // makes their boxes comparable with the originals.
        EXPECT_TRUE(m_doc.ImportShapeXmlAt(path + L".xml", nullptr));
        m_exported.clear();
        for (CBaseShape* s : shapes)
            m_exported.push_back({Tree(s), s->GetRectangle()});
        return path + L".xml";
    }
    // Tree and box of each shape last exported, in the order they were passed. They are copies and
    // stay valid after the source document is gone.
    std::vector<std::pair<std::string, Gdiplus::RectF>> m_exported;
};

// Export then import gives the same shapes: kind, nesting and box, the
// polygon's and filled shape's own values, the text's characters.
TEST_F(ImportXmlTest, ExportThenImportGivesTheSameShapes)
{
    // The path joins a cubic curve to a straight piece, so both kinds of segment have to survive
    // in one shape.
    QPainterPath bp;
    bp.moveTo(0, 0);
    bp.cubicTo(3, 8, 6, 8, 9, 0);
    bp.lineTo(12, 4);
    auto* poly = new CPolygon(Gdiplus::RectF(0, 10, 10, 10), 5, 0.4);
    poly->Rotate(5, 5, 20);
    poly->SetCaption(L"星 \"A&B\"");
    auto* rect = new CRectangle(Gdiplus::RectF(1, 9, 8, 4));
    const int round[4] = {0, 40, 20, 100};
    rect->SetRound(round);
    rect->Rotate(0, 0, 30);
    auto* ellipse = new CEllipseArc(Gdiplus::RectF(0, 4, 6, 4), 30, 250);
    auto* circle = new CCircle(3, 4, 2);
    // Uneven factors turn the circle into an oval, which a centre and one radius could not
    // describe.
    circle->Zoom(0, 0, 2, 1);
    auto* combine = new CCombineShape;
    combine->AddChild(new CCircle(0, 0, 8));
    combine->AddChild(new CCircle(0, 0, 3));
    auto* group = new CGroupShape;
    group->AddChild(new CPolyLine({{0, 0}, {10, 5}}, false));
    auto* inner = new CGroupShape;
    inner->AddChild(new CCircle(20, 20, 2));
    inner->AddChild(new CPolyLine({{-5, 0}, {0, -5}, {5, 0}}, true));
    group->AddChild(inner);

    // The position in this table matters, because the checks after the loop pick shapes by index:
    // 2 is the set of dots, 7 the polygon, 8 the text and 11 the filled shape. The shapes built
    // above are handed over by pointer, so their makers may be called just once; a second call
    // would return an object already destroyed.
    const std::vector<std::function<CBaseShape*()>> makers = {
        [] {
            return new CPolyLine({{0, 0}, {10, 0}, {10, 7}}, true);
        },
        // A lone point has no size to picture: it travels with others.
        [] {
            auto* g = new CGroupShape;
            g->AddChild(new CPoints(std::vector<tagPOINTF>{{3, 4}}));
            g->AddChild(new CPolyLine({{0, 0}, {6, 9}}, false));
            return g;
        },
        // A set of dots comes back as one set, not a group of single dots.
        [] {
            return new CPoints(std::vector<tagPOINTF>{{1, 2}, {7, 3}, {4, 9}});
        },
        [=] { return rect; },
        [=] { return ellipse; },
        [=] { return circle; },
        [=] { return new CBezierCurve(bp); },
        [=] { return poly; },
        [] { return MakeText(); },
        [=] { return combine; },
        [=] { return group; },
        [] { return MakeFilled(); },
    };
    for (const auto& make : makers) {
        CBaseShape* original = make();
        // Taken before the round trip, since the original no longer exists afterwards.
        const std::string kind = Tree(original);
        const size_t before = m_doc.GetShapeVector().size();
        RoundTrip({original});
        // An entry with one shape must add exactly one. The test stops here otherwise, because the
        // last shape in the list would then belong to an earlier row.
        ASSERT_EQ(before + 1, m_doc.GetShapeVector().size()) << kind;
        CBaseShape* got = m_doc.GetShapeVector().back();
        EXPECT_EQ(m_exported[0].first, Tree(got));
        // Curves and ellipses are rebuilt from their control points.
        ExpectSameBox(m_exported[0].second, got->GetRectangle(), kind, 0.02);
    }
    // The document was empty before the loop and each pass added one shape, so an index here
    // equals the row in the table.
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    auto* p = dynamic_cast<CPolygon*>(list[7]);  // in the order of the table
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetCaption(), CString(L"星 \"A&B\""));
    EXPECT_EQ(p->GetSides(), 5);
    auto* t = dynamic_cast<CFonts*>(list[8]);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetText(), CString(L"K7"));
    EXPECT_EQ(t->GetChars().size(), 2u);
    auto* f = dynamic_cast<CFilledShape*>(list[11]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetCaption(), CString(L"hatch 填充"));
    EXPECT_EQ(f->GetParam().nKeepSeparate, 1);
    EXPECT_EQ(f->GetParam().nOutlineFirst, 0);
    EXPECT_NEAR(f->GetParam().sets[0].dAngle, 30, 1e-9);
    // The imported shape has its hatch without this test asking for a fill.
    EXPECT_FALSE(f->GetHatchLines().empty());
    EXPECT_TRUE(m_boxes.empty());
    auto* dots = dynamic_cast<CPoints*>(list[2]);
    ASSERT_NE(dots, nullptr);
    EXPECT_EQ(3u, dots->GetPoints().size());

    // Several shapes come back as one group of them.
    const size_t before = m_doc.GetShapeVector().size();
    // The two selected shapes are exported as one group, so the document grows by one and not by
    // two.
    RoundTrip({new CCircle(0, 0, 1), new CPolyLine({{5, 5}, {9, 9}}, false)});
    ASSERT_EQ(before + 1, m_doc.GetShapeVector().size());
    EXPECT_EQ("Group(Circle,PolyLine)", Tree(m_doc.GetShapeVector().back()));
}

// The whole entry is one undo step: undo takes out exactly what it placed,
// redo puts the same shapes back; the entry is centred on the point as a
// whole, its shapes keeping their places to each other (a circle moved by
// the paste offset first).
TEST_F(ImportXmlTest, OneUndoStepAndCentredOnThePoint)
{
    // A shape that was there before the import. It shows that undo removes only what the entry
    // placed.
    Add(new CCircle(0, 0, 1));
    // The two lines span 0 to 10 by 0 to 4, so the group's centre is (5, 2). The circle's points
    // are its centre (0, 0) and the ends of two radii of length 2.
    WriteFile(m_dir.filePath("g.xml"),
              XmlDoc("<Group><PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"10\" y=\"0\"/></Point></PolyLine>"
                     "<PolyLine><Point><P x=\"0\" y=\"4\"/><P x=\"10\" y=\"4\"/></Point></PolyLine></Group>"
                     "<Circle startDeg=\"0\" endDeg=\"360\"><Point><P x=\"0\" y=\"0\"/><P x=\"2\" y=\"0\"/>"
                     "<P x=\"0\" y=\"2\"/></Point></Circle>"));
    // The offset moves the circle to (3, 0), so it covers 1 to 5 by -2 to 2. Together with the
    // group the box is 0 to 10 by -2 to 4, its centre (5, 1). Reaching (100, 50) takes a move of
    // (95, 49), which puts the circle at (98, 49) and the group at (100, 51).
    m_doc.m_ptPasteOffset[0] = 3;
    const tagPOINTF at{100, 50};
    ASSERT_TRUE(m_doc.ImportShapeXmlAt(Path("g.xml"), &at));
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("Group(PolyLine,PolyLine)", Tree(list[1]));
    const Gdiplus::RectF g = list[1]->GetRectangle(), c = list[2]->GetRectangle();
    // The box around both shapes. Y is the upper edge, so the top is the larger Y and the bottom
    // the smaller Y minus height.
    const float left = std::min(g.X, c.X), right = std::max(g.X + g.Width, c.X + c.Width);
    const float top = std::max(g.Y, c.Y), bottom = std::min(g.Y - g.Height, c.Y - c.Height);
    EXPECT_NEAR((left + right) / 2, 100, 1e-3);
    EXPECT_NEAR((top + bottom) / 2, 50, 1e-3);
    // The circle's centre (0, 0) and the offset against the group's (5, 2).
    EXPECT_NEAR(c.X + c.Width / 2 - (g.X + g.Width / 2), -2, 1e-3);
    EXPECT_NEAR(c.Y - c.Height / 2 - (g.Y - g.Height / 2), -2, 1e-3);
    // The group and the circle share one record, and the shape added by the fixture has made none.
    EXPECT_EQ(m_doc.GetCore()->GetUndoCount(), 1u);

    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(std::vector<CBaseShape*>{list[0]}, m_doc.GetShapeVector());
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    ASSERT_TRUE(m_doc.OnEditRedo());
    // Pointers are compared, so redo has to put back the same objects and not rebuilt copies.
    EXPECT_EQ(list, m_doc.GetShapeVector());
    EXPECT_EQ(2u, m_doc.GetShapeVector()[1]->GetMembers().size());
}

// Elements that carry nothing are left out and said; the rest is added.
TEST_F(ImportXmlTest, ElementsWithoutGeometryAddNothingAndAreReported)
{
    const std::string line = "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"4\" y=\"2\"/></Point></PolyLine>";
    // Two elements are empty, the rectangle at the top and the circle inside the group, and both
    // count. The group itself stays because its line is good.
    WriteFile(m_dir.filePath("part.xml"), XmlDoc("<Rectangle/>" + line + "<Group><Circle/>" + line + "</Group>"));
    ASSERT_TRUE(m_doc.ImportShapeXmlAt(Path("part.xml"), nullptr));
    ASSERT_EQ(2u, m_doc.GetShapeVector().size());
    EXPECT_EQ("PolyLine", Tree(m_doc.GetShapeVector()[0]));
    EXPECT_EQ("Group(PolyLine)", Tree(m_doc.GetShapeVector()[1]));
    CString said;
    said.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_ELEMENTS_EMPTY").GetString(), 2);
    ASSERT_EQ(1u, m_boxes.size());
    // The message has to begin with this text; more may follow it.
    EXPECT_EQ(0u, m_boxes[0].find(said.str()));
}

// Damaged, foreign and unusual files: what each gives, and a message
// exactly when nothing at all came of it.
TEST_F(ImportXmlTest, DamagedAndForeignFiles)
{
    const std::string line = "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"4\" y=\"2\"/></Point></PolyLine>";
    // A block of 192 numbers, each followed by a blank. The hatch row uses it whole and without
    // its last blank.
    std::string blocks;
    for (int i = 0; i < 192; ++i)
        blocks += "7 ";
    // One file and what should come of it. When ok is false only the message and the unchanged
    // list are checked, so tree, hatchBoxes and check have a meaning just for files that are
    // accepted.
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        bool ok;
        std::string tree;  // of the last shape added
        int hatchBoxes;
        std::function<void(CBaseShape*)> check;
    };
    // The cut at 70 characters falls inside the first Point tag. An unknown element is skipped
    // with all it contains, and only the first of two Shape elements is read. A count in nSize is
    // no more than a claim: 3 with two steps gives two, and 2000000000 with one gives one. Of the
    // three hatch blocks two are reported, the one of three numbers and the one without its last
    // blank. A byte-order mark outweighs the declared encoding.
    const Case cases[] = {
        {"no file", "", false, "", 0, nullptr},
        {"not XML", "\x01\x02garbage", false, "", 0, nullptr},
        {"cut short", XmlDoc(line).substr(0, 70), false, "", 0, nullptr},
        {"no Shape", "<?xml version=\"1.0\"?><OrvCAD><Other/></OrvCAD>", false, "", 0, nullptr},
        {"unknown encoding",
         "<?xml version=\"1.0\" encoding=\"x-nonsense\"?><OrvCAD><Shape>" + line + "</Shape></OrvCAD>", false, "", 0,
         nullptr},
        {"only unknown elements", XmlDoc("<Spline><PolyLine/></Spline>"), false, "", 0, nullptr},
        {"only elements without geometry",
         XmlDoc("<Point/><PolyLine/><Circle/><EllipseArc/><Rectangle/><BezierCurve/><Polygon border=\"5\"/>"
                "<Fonts Text=\"A\"/><Group><PolyLine/></Group><Combine/><Filled/>"),
         false, "", 0, nullptr},
        {"other root", XmlDoc(line, "Library"), true, "PolyLine", 0, nullptr},
        {"two Shape elements", XmlDoc(line).insert(XmlDoc(line).size() - 9, "<Shape><Point x=\"1\" y=\"1\"/></Shape>"),
         true, "PolyLine", 0, nullptr},
        {"unknown element skipped", XmlDoc("<Spline>" + line + "</Spline>" + line), true, "PolyLine", 0, nullptr},
        {"missing attributes read as 0", XmlDoc("<Point y=\"abc\"/>"), true, "Points", 0,
         [](CBaseShape* s) {
             // The x attribute is absent and y is not a number. Both become 0 and the point is
             // still added.
             const Gdiplus::RectF r = s->GetRectangle();
             EXPECT_EQ(r.X, 0);
             EXPECT_EQ(r.Y, 0);
         }},
        {"Bezier without P3",
         XmlDoc("<BezierCurve><Bezier id=\"0\"><P1 x=\"0\" y=\"0\"/><P2 x=\"1\" y=\"5\"/>"
                "<P4 x=\"3\" y=\"0\"/></Bezier></BezierCurve>"),
         true, "Curve", 0,
         [](CBaseShape* s) {
             // The absent third control point takes the place of the second, (1, 5), so the
             // segment is kept.
             std::vector<BEZIER_4POINTF> segs;
             static_cast<CBezierCurve*>(s)->GetSegments(segs);
             ASSERT_EQ(1u, segs.size());
             EXPECT_EQ(segs[0].p3.x, 1);
             EXPECT_EQ(segs[0].p3.y, 5);
         }},
        {"Modify count above its steps",
         XmlDoc("<Polygon border=\"6\" radius=\"5\" radius_rate=\"1\" "
                "radius_rate2=\"1\" angle_diff=\"60\" angle2_diff=\"60\">"
                "<Modify nSize=\"3\"><M cmd=\"103\"/><M cmd=\"103\"/></Modify>"
                "</Polygon>"),
         true, "Polygon", 0, [](CBaseShape* s) { EXPECT_EQ(2u, static_cast<CPolygon*>(s)->GetModifyList().size()); }},
        {"huge Modify count",
         XmlDoc("<Polygon border=\"6\" radius=\"5\"><Modify nSize=\"2000000000\"><M cmd=\"103\"/>"
                "</Modify></Polygon>"),
         true, "Polygon", 0, [](CBaseShape* s) { EXPECT_EQ(1u, static_cast<CPolygon*>(s)->GetModifyList().size()); }},
        {"huge character count",
         XmlDoc("<Fonts x=\"0\" y=\"0\" Text=\"A\" FonstType=\"x\"><list nSize=\"2000000000\">"
                "<Point><P x=\"0\" y=\"0\"/><P x=\"2\" y=\"3\"/></Point><Type><T data=\"0\"/>"
                "<T data=\"1\"/></Type></list><FourPoint/></Fonts>"),
         true, "Text", 0, [](CBaseShape* s) { EXPECT_EQ(1u, static_cast<CFonts*>(s)->GetChars().size()); }},
        {"short hatch block",
         XmlDoc("<Filled><PARAMS NAME=\"f\" KEEPSEPERATE=\"0\" OUTLINE=\"1\" OUTLINEFIRST=\"1\">"
                "<PAR0 data=\"1 2 3\"/><PAR1 data=\"" +
                blocks.substr(0, blocks.size() - 1) + "\"/><PAR2 data=\"" + blocks + "\"/></PARAMS>" + line +
                "</Filled>"),
         true, "Filled(PolyLine)", 2, nullptr},
        {"GB2312 text",
         std::string("<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape><Polygon border=\"5\" "
                     "radius=\"3\" caption=\"\xb1\xea\xd6\xbe\"/></Shape></OrvCAD>"),
         true, "Polygon", 0, [](CBaseShape* s) { EXPECT_EQ(s->GetCaption(), CString(L"标志")); }},
        {"UTF-8 byte-order mark",
         "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"gb2312\"?><OrvCAD><Shape><Polygon "
         "border=\"5\" radius=\"3\" caption=\"\xe6\xa0\x87\"/></Shape></OrvCAD>",
         true, "Polygon", 0, [](CBaseShape* s) { EXPECT_EQ(s->GetCaption(), CString(L"标")); }},
    };
    const CString bad = CLang::Instance()->GetString(L"IDS_IMGLIB_FILE_BAD");
    const CString hatch = CLang::Instance()->GetString(L"IDS_PARSE_HATCH_ERR");
    int n = 0;
    for (const Case& c : cases) {
        // The number advances for the row without content too, so that row asks for a file that
        // was never written and not for the one of another row.
        const QString file = m_dir.filePath(QString("case%1.xml").arg(n++));
        if (!c.bytes.empty())
            WriteFile(file, c.bytes);
        m_boxes.clear();
        const size_t before = m_doc.GetShapeVector().size();
        const BOOL ok = m_doc.ImportShapeXmlAt(CString(file.toStdWString().c_str()), nullptr);
        EXPECT_EQ(c.ok, ok != FALSE) << c.name;
        // A refused file leaves the list as it was and gives exactly one message. The checks below
        // are skipped, since the last shape would be from an earlier row.
        if (!c.ok) {
            EXPECT_EQ(before, m_doc.GetShapeVector().size()) << c.name;
            ASSERT_EQ(1u, m_boxes.size()) << c.name;
            EXPECT_EQ(0u, m_boxes[0].find(bad.str())) << c.name;
            continue;
        }
        ASSERT_EQ(before + 1, m_doc.GetShapeVector().size()) << c.name;
        CBaseShape* got = m_doc.GetShapeVector().back();
        EXPECT_EQ(c.tree, Tree(got)) << c.name;
        EXPECT_EQ(size_t(c.hatchBoxes), m_boxes.size()) << c.name;
        // A bad hatch block is reported with this text alone, and the filled shape is added all
        // the same.
        for (const std::wstring& b : m_boxes)
            EXPECT_EQ(hatch.str(), b) << c.name;
        if (c.check)
            c.check(got);
    }
}

// An element whose numbers are none (nan, inf, beyond a float) would go
// into the drawing and make its file one that never opens again: it is left
// out and told, as an element without geometry is, and the rest is kept.
TEST_F(ImportXmlTest, ElementsTheDrawingFileCannotHoldAreLeftOut)
{
    const std::string good = "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"10\" y=\"5\"/></Point></PolyLine>";
    // Each row has exactly one element to leave out, which is the 1 in the expected message. A
    // single bad point drops its whole polyline, while a group or filled shape keeps its good
    // member. 1e39 is a proper number but above the largest float, about 3.4e38.
    const std::string bad[] = {
        "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"nan\" y=\"5\"/></Point></PolyLine>",
        "<Point x=\"1e39\" y=\"0\"/>",
        "<Group><BezierCurve><Bezier><P1 x=\"0\" y=\"0\"/><P2 x=\"inf\" y=\"1\"/></Bezier></BezierCurve>" + good +
            "</Group>",
        // Found by the fuzz program: a corner beyond a float made a rectangle
        // whose placement is no number.
        "<Filled><Rectangle><Point8><P x=\"0\" y=\"0\"/><P x=\"1e101\" y=\"0\"/></Point8></Rectangle>" + good +
            "</Filled>",
    };
    CString said;
    said.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_ELEMENTS_EMPTY").GetString(), 1);
    int n = 0;
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        // A new document for each row, so the file saved below holds only what this row let in.
        COrvCADDoc doc;
        const QString file = m_dir.filePath(QString("none%1.xml").arg(n++));
        WriteFile(file, XmlDoc(good + b));
        m_boxes.clear();
        ASSERT_TRUE(doc.ImportShapeXmlAt(CString(file.toStdWString().c_str()), nullptr));
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_EQ(0u, m_boxes[0].find(said.str()));
        const CString path = Path("none.qdxx");
        // Saving and loading again is the real check: a number the file cannot hold would show
        // here even if the import had given the right message.
        ASSERT_TRUE(CFileUtil::SaveQdx(path, CDocParam(), doc.GetShapeVector()));
        // The loader hands over plain pointers, so the test deletes them itself. There is one more
        // than the document has shapes, because the document parameters come back as an object
        // too.
        std::vector<CBaseShape*> back;
        EXPECT_TRUE(CFileUtil::LoadQdx(path, back, nullptr, nullptr)) << CFileUtil::GetLastError().GetString();
        EXPECT_EQ(doc.GetShapeVector().size() + 1, back.size()) << "the document parameters and every shape";
        for (CBaseShape* s : back)
            delete s;
    }
}

// Shapes an entry's file has no element for (a variable text's parts
// among them) are named before anything is written, members of groups too;
// every other kind is kept.
TEST_F(ImportXmlTest, ShapesTheLibraryCannotHoldAreNamed)
{
    // Each call makes a new shape that belongs to the caller, since a row needs one for a document
    // and sometimes another just for its name.
    auto barcode = [] {
        auto* t = new CFonts;
        FONTS_PAR fp;
        fp.nTextKind = TEXT_KIND_BARCODE;
        t->SetFonts(L"123", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
        return t;
    };
    auto picture = [] {
        auto* p = new CPicture;
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::black);
        p->SetImage(img, Gdiplus::RectF(0, 4, 4, 4));
        return p;
    };
    auto serial = [] {
        auto* t = new CFonts;
        t->SetFonts(L"", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), kvttest::SerialTextParts(L"N", 1, 2));
        return t;
    };
    // The circle can be kept, so only the inner shape may be named. This shows that the search
    // goes into groups and does not name the group itself.
    auto grouped = [](CBaseShape* inner) {
        auto* g = new CGroupShape;
        g->AddChild(new CCircle(0, 0, 1));
        g->AddChild(inner);
        return g;
    };
    // The kind as the user reads it.
    auto kind = [](CBaseShape* s) {
        // The text is taken before the shape is deleted. The helper ends the life of its argument,
        // so it must get a shape nobody else holds.
        const CString text = ShapeTypeText(s);
        delete s;
        return text;
    };
    CLang* lang = CLang::Instance();
    // Bar codes and variable texts are CFonts objects just as plain text is, so the class alone
    // cannot decide. The plain text row, which expects no name, guards the difference.
    const CString code = lang->GetString(L"IDS_PROP_KIND_BARCODE");
    const CString variable = lang->GetString(L"IDS_PROP_VARTEXT");
    // An empty list in named means the library can hold the shape. The expected names are built
    // before the loop, from shapes of their own.
    const struct {
        const char* name;
        std::function<CBaseShape*()> make;
        std::vector<CString> named;
    } cases[] = {
        {"picture", picture, {kind(picture())}},
        {"bar code", barcode, {code}},
        {"bar code in a group", [&] { return grouped(barcode()); }, {code}},
        {"variable text", serial, {variable}},
        {"variable text in a group", [&] { return grouped(serial()); }, {variable}},
        {"delay", [] { return new CElementShape(CAD_SHAPE_DELAY); }, {kind(new CElementShape(CAD_SHAPE_DELAY))}},
        {"input", [] { return new CElementShape(CAD_SHAPE_INPUT); }, {kind(new CElementShape(CAD_SHAPE_INPUT))}},
        {"output", [] { return new CElementShape(CAD_SHAPE_OUTPUT); }, {kind(new CElementShape(CAD_SHAPE_OUTPUT))}},
        {"encoder", [] { return new CElementShape(CAD_SHAPE_ENCODER); }, {kind(new CElementShape(CAD_SHAPE_ENCODER))}},
        {"axis", [] { return new CElementShape(CAD_SHAPE_EXTAXIS); }, {kind(new CElementShape(CAD_SHAPE_EXTAXIS))}},
        {"text", [] { return MakeText(); }, {}},
        {"point set",
         [] {
             return new CPoints(std::vector<tagPOINTF>{{0, 0}, {1, 1}});
         },
         {}},
        {"filled", [] { return MakeFilled(); }, {}},
    };
    for (const auto& c : cases) {
        COrvCADDoc doc;
        CBaseShape* shape = c.make();
        doc.AddShape(std::unique_ptr<CBaseShape>(shape));
        doc.SelectShape(shape, false);
        // Nothing is exported here: the question is answered from the selection alone.
        EXPECT_EQ(c.named, doc.SelectionNotKeptInLibrary()) << c.name;
    }
    // Each kind named once, in the order of the selection.
    COrvCADDoc doc;
    // The picture occurs twice and the polyline can be kept, so two names are expected, the
    // picture first because it was selected first.
    for (CBaseShape* s :
         std::vector<CBaseShape*>{picture(), new CPolyLine({{0, 0}, {1, 1}}, false), barcode(), picture()}) {
        doc.AddShape(std::unique_ptr<CBaseShape>(s));
        doc.SelectShape(s, false);
    }
    EXPECT_EQ((std::vector<CString>{kind(picture()), code}), doc.SelectionNotKeptInLibrary());
}

// Entries nested as deep as a drawing file holds come in; deeper ones (up to
// far beyond any stack) are refused whole with a message, nothing placed.
TEST_F(ImportXmlTest, NestingDeeperThanADrawingHoldsIsRefused)
{
    const std::string line = "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"4\" y=\"2\"/></Point></PolyLine>";
    // Wraps one line in the given number of elements, taking the tags in turn. The end tags run
    // the index backwards through the same rule, so each closes the right element: at depth 65
    // with three tags the innermost, index 64, is a Combine on both sides.
    auto nested = [&](int depth, const std::vector<std::string>& tags) {
        // Appended both ways: putting each end tag in front copies the
        // whole tail every time, minutes at 50,000 under a sanitizer.
        std::string open, close;
        for (int i = 0; i < depth; ++i)
            open += "<" + tags[size_t(i) % tags.size()] + ">";
        for (int i = depth - 1; i >= 0; --i)
            close += "</" + tags[size_t(i) % tags.size()] + ">";
        return XmlDoc(open + line + close);
    };
    // 64 levels are the most allowed. The mixed row has 22 groups, 22 combined and 21 filled
    // shapes, so it is refused only if all three kinds count towards one depth. The rows of 50,000
    // would exhaust the stack if the depth were checked after descending.
    const struct {
        const char* name;
        std::string bytes;
        bool ok;
    } cases[] = {
        {"64 groups", nested(64, {"Group"}), true},
        {"65 groups", nested(65, {"Group"}), false},
        {"65 of groups, combined and filled shapes", nested(65, {"Group", "Combine", "Filled"}), false},
        {"50,000 groups", nested(50000, {"Group"}), false},
        {"50,000 filled shapes", nested(50000, {"Filled"}), false},
    };
    CString deep;
    deep.Format(CLang::Instance()->GetString(L"IDS_IMGLIB_TOO_DEEP").GetString(), 64);
    int n = 0;
    for (const auto& c : cases) {
        const QString file = m_dir.filePath(QString("deep%1.xml").arg(n++));
        WriteFile(file, c.bytes);
        m_boxes.clear();
        const size_t before = m_doc.GetShapeVector().size();
        // A refused entry must not leave an undo step either, as that step would undo nothing the
        // user can see.
        const size_t undo = m_doc.GetCore()->GetUndoCount();
        EXPECT_EQ(c.ok, m_doc.ImportShapeXmlAt(CString(file.toStdWString().c_str()), nullptr) != FALSE) << c.name;
        if (c.ok) {
            EXPECT_EQ(before + 1, m_doc.GetShapeVector().size()) << c.name;
            continue;
        }
        EXPECT_EQ(before, m_doc.GetShapeVector().size()) << c.name;
        EXPECT_EQ(undo, m_doc.GetCore()->GetUndoCount()) << c.name;
        ASSERT_EQ(1u, m_boxes.size()) << c.name;
        EXPECT_EQ(0u, m_boxes[0].find(deep.str())) << c.name;
    }
    // What came in is saved and opened again whole.
    const CString saved = Path("deep.qdxx");
    // The document now holds the entry of 64 levels. Opening it again shows that the import does
    // not let in more depth than the drawing file can give back.
    ASSERT_TRUE(m_doc.OnSaveDocument(saved));
    COrvCADDoc again;
    ASSERT_TRUE(again.OnOpenDocument(saved));
    EXPECT_EQ(m_doc.GetShapeVector().size(), again.GetShapeVector().size());
}

// Only a regular file of bounded size is read: a pipe (no writer ever
// comes), a device, a link to one, a folder and an oversized file are
// refused at once with the message, nothing placed.
TEST_F(ImportXmlTest, OnlyBoundedRegularFilesAreRead)
{
    const std::string fifo = m_dir.filePath("fifo.xml").toStdString();
    const std::string zero = m_dir.filePath("zero.xml").toStdString();
    const std::string dir = m_dir.filePath("dir.xml").toStdString();
    const std::string big = m_dir.filePath("big.xml").toStdString();
    const std::string good = m_dir.filePath("good.xml").toStdString();
    const std::string toGood = m_dir.filePath("link.xml").toStdString();
    // Opening a pipe for plain reading waits until a writer comes, and none does here. An import
    // that opened it before looking at its kind would hang the test.
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // The name looks like an ordinary file but leads to a device that never ends, so reading until
    // the end would not return.
    ASSERT_EQ(0, symlink("/dev/zero", zero.c_str()));
    ASSERT_EQ(0, mkdir(dir.c_str(), 0700));
    const std::string line = "<PolyLine><Point><P x=\"0\" y=\"0\"/><P x=\"4\" y=\"2\"/></Point></PolyLine>";
    std::string huge = XmlDoc("<Polygon border=\"5\" radius=\"3\" caption=\"");
    // One byte more than the limit, filled up with plain letters after a proper XML start.
    huge.resize(CMarkup::kMaxFileBytes + 1, 'a');
    WriteFile(QString::fromStdString(big), huge);
    WriteFile(QString::fromStdString(good), XmlDoc(line));
    // A link is judged by what it leads to: this one points to a regular file and is accepted, the
    // one to the device is not.
    ASSERT_EQ(0, symlink(good.c_str(), toGood.c_str()));
    const struct {
        std::string path;
        bool ok;
    } cases[] = {{fifo, false}, {zero, false}, {"/dev/null", false}, {dir, false}, {big, false}, {toGood, true}};
    const CString bad = CLang::Instance()->GetString(L"IDS_IMGLIB_FILE_BAD");
    for (const auto& c : cases) {
        m_boxes.clear();
        const size_t before = m_doc.GetShapeVector().size();
        EXPECT_EQ(c.ok, m_doc.ImportShapeXmlAt(CString(QString::fromStdString(c.path).toStdWString().c_str()),
                                               nullptr) != FALSE)
            << c.path;
        EXPECT_EQ(before + (c.ok ? 1 : 0), m_doc.GetShapeVector().size()) << c.path;
        // A refusal gives exactly one message and an accepted file none. The test stops on a wrong
        // count, because the first message is read next.
        ASSERT_EQ(c.ok ? 0u : 1u, m_boxes.size()) << c.path;
        if (!c.ok) {
            EXPECT_EQ(0u, m_boxes[0].find(bad.str())) << c.path;
        }
    }
}
