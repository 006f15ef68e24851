// Image-library XML written by the shapes, the rebuild operations the reader
// uses, and the property streams of the shape-edit records.
#include <gtest/gtest.h>

#include "TestSupport.h"

#include <QGuiApplication>
#include <QXmlStreamReader>

#include <memory>

#include "BezierCurve.h"
#include "Circle.h"
#include "CombineShape.h"
#include "EllipseArc.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GCodeContext.h"
#include "Points.h"
#include "PolyLine.h"
#include "Polygon.h"
#include "Rectangle.h"

namespace {
// Runs the shape's own export against a buffer that collects the text and returns it. The result
// is a bare fragment: it need not have a single root element.
std::wstring Xml(const CBaseShape& s)
{
    tagXmlBuff buff(L"");
    buff.bCollect = true;
    s.ExportXmlToBuff(&buff);
    return buff.strCollected;
}

// Well-formed, and the names of the elements in document order.
std::vector<QString> Elements(const std::wstring& xml)
{
    // XML allows one root only, so the fragment is wrapped. names[0] is therefore the wrapper
    // "Shape", and the shape's own elements start at index 1.
    QXmlStreamReader r(QString::fromStdWString(L"<Shape>" + xml + L"</Shape>"));
    std::vector<QString> names;
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement)
            names.push_back(r.name().toString());
    // atEnd() also turns true on a parse error, so malformed text simply ends the loop. Only this
    // check tells that apart from a complete document.
    EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
    return names;
}

// Compares position and size of the bounding boxes within 1e-3, not the outlines themselves. The
// label tells which of several shapes in one test differed.
void ExpectSameBox(const CBaseShape& a, const CBaseShape& b, const char* what)
{
    const Gdiplus::RectF ra = a.GetRectangle(), rb = b.GetRectangle();
    EXPECT_NEAR(ra.X, rb.X, 1e-3) << what;
    EXPECT_NEAR(ra.Y, rb.Y, 1e-3) << what;
    EXPECT_NEAR(ra.Width, rb.Width, 1e-3) << what;
    EXPECT_NEAR(ra.Height, rb.Height, 1e-3) << what;
}
}  // namespace

TEST(ShapeXmlTest, EveryKindWritesItsElement)
{
    CFilledShape filled;
    filled.AddChild(new CRectangle(Gdiplus::RectF(0, 5, 5, 5)));
    // The caption holds a character that XML reserves. Unescaped, it would break the parse in
    // Elements; the last check of this test looks for its escaped form.
    filled.SetCaption(L"a<b");
    CCombineShape comb;
    comb.AddChild(new CCircle(0, 0, 1));
    QPainterPath bp;
    bp.moveTo(0, 0);
    bp.cubicTo(1, 1, 2, 1, 3, 0);
    bp.lineTo(4, 4);
    struct Case {
        std::unique_ptr<CBaseShape> shape;
        // Only a prefix is compared: elements that follow it are not checked. The wrapper element
        // is not listed here.
        std::vector<QString> first;  // leading element names
    };
    std::vector<Case> cases;
    cases.push_back(
        {std::make_unique<CPolyLine>(std::vector<tagPOINTF>{{0, 0}, {1, 1}}, true), {"PolyLine", "Point", "P"}});
    cases.push_back({std::make_unique<CPoints>(std::vector<tagPOINTF>{{1, 2}}), {"Point"}});
    cases.push_back({std::make_unique<CRectangle>(Gdiplus::RectF(0, 5, 5, 5)), {"Rectangle", "PointArc1"}});
    cases.push_back({std::make_unique<CCircle>(1, 1, 1), {"Circle", "Point", "P"}});
    cases.push_back({std::make_unique<CEllipseArc>(Gdiplus::RectF(0, 5, 5, 5)), {"EllipseArc", "Point"}});
    cases.push_back({std::make_unique<CBezierCurve>(bp), {"BezierCurve", "Bezier", "P1", "P2", "P3", "P4"}});
    cases.push_back({std::make_unique<CPolygon>(Gdiplus::RectF(0, 5, 5, 5), 6), {"Polygon"}});
    // The cases own their shapes through unique_ptr, so the shapes built on the stack go in as
    // heap clones. The filled original is exported once more after the loop.
    cases.push_back({std::unique_ptr<CBaseShape>(comb.Clone()), {"Combine", "Circle"}});
    cases.push_back(
        {std::unique_ptr<CBaseShape>(filled.Clone()), {"Filled", "PARAMS", "PAR0", "PAR1", "PAR2", "Rectangle"}});
    for (const Case& c : cases) {
        const std::vector<QString> names = Elements(Xml(*c.shape));
        // One more than the prefix, for the wrapper: {"Point"} needs at least two names. It is an
        // ASSERT because the loop below indexes names[i + 1].
        ASSERT_GE(names.size(), c.first.size() + 1) << c.first[0].toStdString();
        for (size_t i = 0; i < c.first.size(); ++i)
            EXPECT_EQ(names[i + 1], c.first[i]);
    }
    // The hatch blocks: 192 values, each followed by one blank.
    const std::wstring f = Xml(filled);
    const size_t at = f.find(L"PAR0 data=\"");
    ASSERT_NE(at, std::wstring::npos);
    // 11 is the length of the searched text PAR0 data=", so the value starts at at + 11 and runs
    // up to the next quote.
    const std::wstring data = f.substr(at + 11, f.find(L'"', at + 11) - at - 11);
    EXPECT_EQ(std::count(data.begin(), data.end(), L' '), 192);
    EXPECT_EQ(data.back(), L' ');
    EXPECT_NE(f.find(L"NAME=\"a&lt;b\""), std::wstring::npos);
}

TEST(ShapeXmlTest, ReaderOperationsRebuildTheSameShapes)
{
    CRectangle rect(Gdiplus::RectF(1, 9, 8, 4));
    const int round[4] = {0, 10, 20, 30};
    rect.SetRound(round);
    rect.Rotate(0, 0, 30);
    tagPOINTF p8[8];
    rect.GetPoint8(p8);
    CRectangle rect2;
    // The rotation is not handed over: it has to come out of the eight points alone. The round
    // values do not, and are passed beside them.
    rect2.SetFromPoint8(round, p8);
    ExpectSameBox(rect, rect2, "rectangle");

    CEllipseArc e(Gdiplus::RectF(0, 4, 6, 4), 30, 250);
    e.Slope(0, 0, 20, 0);
    tagPOINTF p13[13];
    e.GetPoint13(p13);
    CEllipseArc e2;
    // As with the rectangle, the slope travels only in the points, while the two angles are given
    // again.
    e2.SetFromPoint13(p13, 30, 250);
    ExpectSameBox(e, e2, "ellipse");

    CCircle c(3, 4, 2);
    // Unequal factors stretch the circle, so a centre and one radius could no longer describe it;
    // the defining points must.
    c.Zoom(0, 0, 2, 1);
    std::vector<tagPOINTF> cp;
    c.GetDefiningPoints(cp);
    CCircle c2;
    ASSERT_TRUE(c2.SetFromPoints(cp));
    ExpectSameBox(c, c2, "circle");
    EXPECT_FALSE(c2.SetFromPoints({}));

    QPainterPath bp;
    bp.moveTo(0, 0);
    bp.cubicTo(1, 3, 2, 3, 3, 0);
    bp.lineTo(5, 1);
    bp.moveTo(10, 10);
    bp.lineTo(11, 12);
    CBezierCurve b(bp);
    std::vector<BEZIER_4POINTF> segs;
    b.GetSegments(segs);
    // The cubic and the two lines give one segment each, lines being stored as four-point segments
    // too. The second moveTo adds none.
    EXPECT_EQ(segs.size(), 3u);
    CBezierCurve b2;
    for (const BEZIER_4POINTF& s : segs)
        b2.AddSegment(s);
    ExpectSameBox(b, b2, "curve");

    CPolygon poly(Gdiplus::RectF(0, 10, 10, 10), 5, 0.4);
    poly.Rotate(5, 5, 15);
    poly.Move(3, 0);
    CPolygon poly2;
    // These parameters describe the polygon without its later rotation and move. Those follow as
    // Modify steps below; if the parameters held them too, they would be applied twice and the
    // boxes would differ.
    poly2.SetPolygonPar(poly.GetPolygonPar());
    // The writer puts the edits since the drawing into two matrix steps.
    const std::wstring xml = Xml(poly);
    EXPECT_NE(xml.find(L"<Modify nSize=\"2\">"), std::wstring::npos);
    QXmlStreamReader r(QString::fromStdWString(xml));
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("M")) {
            SHAPE_MODIFY m;
            m.cmd = r.attributes().value("cmd").toInt();
            m.par1 = r.attributes().value("par1").toDouble();
            m.par2 = r.attributes().value("par2").toDouble();
            m.refPoint.x = r.attributes().value("ref_x").toFloat();
            m.refPoint.y = r.attributes().value("ref_y").toFloat();
            // Steps are added in document order, since transformations generally give another
            // result when swapped. par3 is not read and keeps its default of 0.
            poly2.AddModify(m);
        }
    }
    ExpectSameBox(poly, poly2, "polygon");
}

TEST(ShapeXmlTest, TextsWriteTheirCharacterOutlines)
{
    EnsureGuiApp();
    CFonts t;
    FONTS_PAR fp;
    fp.dHeight = 5;
    t.SetFonts(L"Ab", 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    t.Move(10, 20);
    const std::vector<QString> names = Elements(Xml(t));
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[1], "Fonts");
    EXPECT_EQ(names[2], "list");
    // One Type element per character, so "Ab" gives two.
    EXPECT_EQ(std::count(names.begin(), names.end(), QString("Type")), 2);
    EXPECT_EQ(names.back(), "P");  // inside FourPoint
    // The reader's rebuild from the characters keeps the outline in place.
    std::vector<FONTSCHAR> placed;
    for (const FONTSCHAR& fc : t.GetChars()) {
        FONTSCHAR p;
        // The kept characters do not include the text's placement, such as the move by (10, 20).
        // SetImported receives finished outlines, so each is mapped first.
        p.FromPath(t.GetPlacement().map(fc.ToPath()));
        placed.push_back(p);
    }
    CFonts t2;
    t2.SetImported(placed, {}, 0, 0, L"Ab", L"DejaVu Sans");
    ExpectSameBox(t, t2, "text");
    EXPECT_EQ(t2.GetText(), CString(L"Ab"));
}

TEST(ShapeXmlTest, RecordsStreamTheirPropertiesByName)
{
    BEZIER_4POINTF b;
    b.p1 = {1, 2};
    b.p4 = {3, 4};
    b.SetDev4P(2, {5, 6});
    b.LineType = 1;
    VukFile f;
    ASSERT_TRUE(b.Save(&f));
    // Reads back from the same VukFile object that Save has just filled.
    BEZIER_4POINTF b2;
    ASSERT_TRUE(b2.Read(&f));
    EXPECT_EQ(b2.p4.y, 4);
    EXPECT_EQ(b2.Dev4P(2).x, 5);
    EXPECT_EQ(b2.LineType, 1);
    std::vector<std::string> order;
    for (const auto& p : b2.GetProps())
        order.push_back(p.strName);
    // Pins both the spelling and the order of the property names. A renamed, added or reordered
    // property of the record shows up here.
    EXPECT_EQ(order, (std::vector<std::string>{"SmoothType", "LineType", "p1", "p2", "p3", "p4", "dev4P",
                                               "ArcCenterPoint", "ArcEndPoint", "ArcStartPoint"}));

    SHAPE_MODIFY m;
    EXPECT_EQ(m.cmd, 103);
    EXPECT_EQ(m.par3, 0);
    SHAPE_MODIFY wrong;
    VukFile fb;
    ASSERT_TRUE(b.Save(&fb));
    EXPECT_FALSE(wrong.Read(&fb)) << "a stream of another record is refused";

    FONTSCHAR c;
    c.Name = L"first";
    c.AddAllProp(true, false);
    c.Name = L"later";
    // The second call must replace the name taken by the first: strName follows Name as it is at
    // the latest call.
    c.AddAllProp(true, false);
    EXPECT_EQ(c.strName, L"later");
    c.vecPoints = {{1, 1}};
    c.vecTypes = {0};
    std::unique_ptr<FONTSCHAR> copy;
    {
        FONTSCHAR tmp(c);
        // tmp is destroyed at the end of this block, before the clone is examined, so the clone
        // has to hold its own points and name.
        copy.reset(tmp.Clone());
    }
    EXPECT_EQ(copy->vecPoints.size(), 1u);
    EXPECT_EQ(copy->Name, CString(L"later"));
}

TEST(ShapeXmlTest, HatchBlocksRoundTrip)
{
    FILLED_PARS a;
    a.sets[1].bEnable = 1;
    a.sets[1].dAngle = 33.5;
    a.sets[1].dSpacing = 0.07;
    a.sets[1].nAngleStepOption = 1;
    a.sets[1].dAngleStep = 10;
    FILLED_PARS b;
    // Only set 1 differs from the defaults, but all three go through their blocks, so a mix-up of
    // the index n would make a and b unequal.
    for (int n = 0; n < 3; ++n) {
        unsigned char block[192];
        a.ToBlock(n, block);
        b.FromBlock(n, block);
    }
    EXPECT_TRUE(a == b);
    unsigned char junk[192];
    std::fill(junk, junk + 192, 0xFF);  // NaN doubles
    b.FromBlock(0, junk);
    // Every comparison with NaN is false, so this fails if the junk spacing gets through as well
    // as when it is zero or negative.
    EXPECT_GT(b.sets[0].dSpacing, 0);
}
