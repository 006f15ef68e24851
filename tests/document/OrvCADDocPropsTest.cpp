// The shape values the property pane sets through the document: each change
// is one undo step whose undo and redo give back the shape exactly, a value
// that does not change makes none; only the first suitable selected shape
// changes; a text or code that cannot be made keeps its old content.
#include <gtest/gtest.h>

#include <QApplication>

#include "AppMessages.h"
#include "Circle.h"
#include "ElementShape.h"
#include "EllipseArc.h"
#include "Fonts.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Polygon.h"
#include "Rectangle.h"
#include "ShapeArchive.h"
#include "UiThread.h"
#include "Wnd.h"

namespace {

// Everything a shape stores, so any change of any value shows.
std::string Bytes(const std::vector<CBaseShape*>& list)
{
    std::string out;
    for (CBaseShape* s : list) {
        // Each shape gets its own archive, so its bytes depend on its own values and not on what
        // was saved before it.
        CShapeArchiveOut ar;
        s->Save(ar);
        // The pen index is appended beside the saved bytes, so a pen change shows whether or not
        // Save writes it. The bar ends one shape's bytes before the next begin.
        out += ar.Buffer() + char(s->GetPenIndex()) + "|";
    }
    return out;
}

class PropsFixture : public ::testing::Test {
protected:
    // The document takes ownership; the returned pointer is only borrowed. Selected shapes go to
    // the end of the selection, so the order of Add calls is the selection order the setters
    // search.
    CBaseShape* Add(CBaseShape* s, bool select = true)
    {
        m_doc.AddShape(std::unique_ptr<CBaseShape>(s));
        if (select) {
            std::vector<CBaseShape*> sel = m_doc.GetSelection();
            sel.push_back(s);
            s->SetSelectFlag(1, true);
            m_doc.SetSelection(sel);
        }
        return s;
    }
    // Compared before and after a call, never as an absolute number, so steps left by the set-up
    // do not matter.
    size_t Steps() const { return m_doc.GetCore()->GetUndoCount(); }

    COrvCADDoc m_doc;
};

// One row of the table: make returns a new shape that Add hands to the document, and same and
// change then reach it only through the selection.
struct ValueCase {
    const char* what;
    std::function<CBaseShape*()> make;
    std::function<void(COrvCADDoc&)> same;    // sets what the shape has already
    std::function<void(COrvCADDoc&)> change;  // sets a new value
};

CFonts* NewText(const CString& text, int kind = TEXT_KIND_NORMAL)
{
    auto* t = new CFonts;
    FONTS_PAR fp;
    fp.nTextKind = kind;
    t->SetFonts(text, 0, L"DejaVu Sans", fp, CODEBAR_PAR(), VARTEXT_PAR());
    return t;
}

TEST_F(PropsFixture, EachChangeIsOneUndoStepAndNoChangeNone)
{
    // A "same" value need not be equal to the last bit: a radius of 3.0004 against 3, or arc
    // angles 5e-6 off, must still count as no change.
    const ValueCase cases[] = {
        {"arc angles", [] { return new CEllipseArc(Gdiplus::RectF(0, 10, 20, 10), 10, 80); },
         [](COrvCADDoc& d) { d.SetArcAngles(10 + 5e-6, 80 - 5e-6, 0); },
         [](COrvCADDoc& d) { d.SetArcAngles(30, 200, 0); }},
        {"circle radius", [] { return new CCircle(5, 5, 3); },
         [](COrvCADDoc& d) { d.SetCircleProperty(3.0004, 0, 0, 0); },
         [](COrvCADDoc& d) { d.SetCircleProperty(8, 45, 0, 0); }},
        {"polygon sides", [] { return new CPolygon(Gdiplus::RectF(0, 10, 10, 10), 6); },
         [](COrvCADDoc& d) { d.SetPolygonSides(6); }, [](COrvCADDoc& d) { d.SetPolygonSides(5); }},
        {"corner radii", [] { return new CRectangle(Gdiplus::RectF(0, 10, 20, 10)); },
         [](COrvCADDoc& d) { d.SetRectRound(0, 0, 0, 0); }, [](COrvCADDoc& d) { d.SetRectRound(50, 0, 20, 100); }},
        {"delay", [] { return new CElementShape(CAD_SHAPE_DELAY); }, [](COrvCADDoc& d) { d.SetDelayTime(200); },
         [](COrvCADDoc& d) { d.SetDelayTime(750); }},
        {"encoder distance", [] { return new CElementShape(CAD_SHAPE_ENCODER); },
         [](COrvCADDoc& d) { d.SetEncoderDistance(10); }, [](COrvCADDoc& d) { d.SetEncoderDistance(12.5f); }},
        {"arc-text radius", [] { return NewText(L"ARC", TEXT_KIND_ARC); },
         [](COrvCADDoc& d) { d.SetTextParam(40); },  // the default radius is 20
         [](COrvCADDoc& d) { d.SetTextParam(70); }},
        {"dot flag",
         [] {
             // Set before the shape is added, so the flag belongs to the state undo must restore.
             // The text is of the normal kind, so setting an arc radius must leave it alone.
             CFonts* t = NewText(L"DOTS");
             t->m_nMatrixPoints = 1;
             return t;
         },
         [](COrvCADDoc& d) { d.SetTextParam(40); }, [](COrvCADDoc& d) { d.ClearTextFlag(); }},
        {"pen", [] { return new CRectangle(Gdiplus::RectF(0, 10, 20, 10)); },
         [](COrvCADDoc& d) { d.SetSelectionPen(0); }, [](COrvCADDoc& d) { d.SetSelectionPen(7); }},
    };
    for (const ValueCase& c : cases) {
        // Add extends the current selection and the setters take the first suitable shape in it,
        // so a shape left from the previous case could be changed in place of the new one.
        m_doc.DeleteAllShapes();
        Add(c.make());
        const std::string before = Bytes(m_doc.GetShapeVector());
        const size_t steps = Steps();
        // Cleared after the shape is in, so that IsModified below answers for the setter alone.
        m_doc.SetModifiedFlag(FALSE);
        c.same(m_doc);
        EXPECT_EQ(steps, Steps()) << c.what << ": no change, no step";
        EXPECT_EQ(before, Bytes(m_doc.GetShapeVector())) << c.what;
        EXPECT_FALSE(m_doc.IsModified()) << c.what;
        c.change(m_doc);
        const std::string after = Bytes(m_doc.GetShapeVector());
        EXPECT_NE(before, after) << c.what << ": nothing changed";
        EXPECT_EQ(steps + 1, Steps()) << c.what;
        EXPECT_TRUE(m_doc.IsModified()) << c.what;
        // The second round starts from what redo left behind, so a record that can swap its state
        // only once fails here.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(m_doc.OnEditUndo()) << c.what;
            EXPECT_EQ(before, Bytes(m_doc.GetShapeVector())) << c.what << ": undo";
            ASSERT_TRUE(m_doc.OnEditRedo()) << c.what;
            EXPECT_EQ(after, Bytes(m_doc.GetShapeVector())) << c.what << ": redo";
        }
    }
}

// Corner radii belong to the rectangle's own corners: on a mirrored
// rectangle the rounded corner is the mirrored one, and it stays mirrored.
TEST_F(PropsFixture, MirroredRectangleRoundsTheSameCorner)
{
    CBaseShape* r = Add(new CRectangle(Gdiplus::RectF(0, 10, 20, 10)));
    // The mirror point (10, 5) is the rectangle's centre: the box stays where it is, and only the
    // mirror flag tells the two states apart.
    m_doc.MirrorSelection(tagPOINTF{10, 5}, 1, false, true);
    const unsigned mirror = r->GetMirrorFlag();
    ASSERT_NE(0u, mirror);
    m_doc.SetRectRound(100, 0, 0, 0);  // the rectangle's own bottom-left
    EXPECT_EQ(mirror, r->GetMirrorFlag());
    // Each probe lies 0.2 inside a corner, where a square corner contains it and a rounded one has
    // cut it away. Mirrored about x = 10, the own corner's probe at 0.2 lands at 2 * 10 - 0.2 =
    // 19.8.
    const QPainterPath path = r->GetPath();
    EXPECT_FALSE(path.contains(QPointF(19.8, 0.2))) << "the rounded corner is at the bottom right now";
    EXPECT_TRUE(path.contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(path.contains(QPointF(19.8, 9.8)));
}

TEST_F(PropsFixture, CircleKeepsItsCentreAndPolygonUndoGivesBackItsBoxAndLockedPolygonsStay)
{
    auto* c = static_cast<CCircle*>(Add(new CCircle(30, -4, 3)));
    // The radius triples, so the box has to grow evenly about (30, -4); growing it from one corner
    // would move the centre.
    m_doc.SetCircleProperty(9, 0, 0, 0);
    tagPOINTF centre{};
    float r = 0;
    ASSERT_TRUE(c->GetCircleProperty(centre, r));
    EXPECT_NEAR(30, centre.x, 1e-4);
    EXPECT_NEAR(-4, centre.y, 1e-4);
    EXPECT_NEAR(9, r, 1e-4);

    m_doc.DeleteAllShapes();
    auto* p = static_cast<CPolygon*>(Add(new CPolygon(Gdiplus::RectF(0, 10, 10, 10), 6)));
    const Gdiplus::RectF box = p->GetRectangle();
    EXPECT_EQ(1, m_doc.SetPolygonSides(5));
    EXPECT_EQ(5, p->GetSides());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ(6, p->GetSides());
    EXPECT_NEAR(box.X, p->GetRectangle().X, 1e-4);
    EXPECT_NEAR(box.Width, p->GetRectangle().Width, 1e-4);

    // A locked polygon keeps its sides; the pane shows and sets the unlocked one.
    auto* q = static_cast<CPolygon*>(Add(new CPolygon(Gdiplus::RectF(20, 10, 10, 10), 8)));
    p->SetLock(true);
    // The locked polygon comes first, so both the getter and the setter have to pass over it to
    // reach q.
    m_doc.SetSelection({p, q});
    int sides = 0;
    EXPECT_EQ(1, m_doc.GetPolygonProperty(sides));
    EXPECT_EQ(8, sides);
    EXPECT_EQ(1, m_doc.SetPolygonSides(4));
    EXPECT_EQ(6, p->GetSides());
    EXPECT_EQ(4, q->GetSides());
    // With nothing but a locked polygon selected, setter and getter both return 0 and no undo step
    // appears.
    m_doc.SetSelection({p});
    const size_t steps = Steps();
    EXPECT_EQ(0, m_doc.SetPolygonSides(3));
    EXPECT_EQ(0, m_doc.GetPolygonProperty(sides));
    EXPECT_EQ(6, p->GetSides());
    EXPECT_EQ(steps, Steps());
}

// Only the first suitable shape in selection order changes; a locked one is passed over.
TEST_F(PropsFixture, OnlyTheFirstUnlockedElementChanges)
{
    auto* locked = static_cast<CElementShape*>(Add(new CElementShape(CAD_SHAPE_DELAY)));
    auto* first = static_cast<CElementShape*>(Add(new CElementShape(CAD_SHAPE_DELAY)));
    auto* second = static_cast<CElementShape*>(Add(new CElementShape(CAD_SHAPE_DELAY)));
    // Locked only after all three are selected, so it stays first in selection order and the
    // setter must skip it.
    locked->SetLock(true);
    EXPECT_EQ(1, m_doc.SetDelayTime(900));
    EXPECT_EQ(200, locked->GetValue());
    EXPECT_EQ(900, first->GetValue());
    EXPECT_EQ(200, second->GetValue());
    // Starts at a value no delay here has, so 900 can only come from the getter.
    int ms = -1;
    m_doc.GetDelayTime(ms);
    EXPECT_EQ(900, ms);
    float mm = -1;
    m_doc.GetEncoderDistance(mm);
    EXPECT_EQ(-1, mm) << "no encoder element: the output is untouched";
}

// A code that cannot encode its text, or an empty text, keeps the old content
// and says why; nothing is recorded.
TEST_F(PropsFixture, ATextThatCannotBeMadeKeepsItsContent)
{
    auto* code = static_cast<CFonts*>(Add(NewText(L"12345", TEXT_KIND_BARCODE)));
    const std::string before = Bytes(m_doc.GetShapeVector());
    const size_t steps = Steps();
    // The text's present settings, passed back unchanged except for the argument under test, so a
    // refusal can only be due to that argument.
    tagFontsData d(*code);
    CODEBAR_PAR ean = d.cp;
    ean.nSymbology = 13;  // EAN-13 takes digits only
    CString why;
    EXPECT_FALSE(m_doc.SetTextFonts(code, L"ABC", d.font, d.fp, ean, d.vp, why));
    EXPECT_FALSE(why.IsEmpty());
    EXPECT_FALSE(m_doc.SetTextFonts(code, L"", d.font, d.fp, d.cp, d.vp, why));
    EXPECT_FALSE(why.IsEmpty());
    EXPECT_EQ(before, Bytes(m_doc.GetShapeVector()));
    EXPECT_EQ(steps, Steps());
    // The last digit is the check digit: the first twelve weigh 20 + 3 * 23 = 89, and 1 brings
    // that to 90.
    EXPECT_TRUE(m_doc.SetTextFonts(code, L"4006381333931", d.font, d.fp, ean, d.vp, why)) << why.GetString();
    EXPECT_EQ(CString(L"4006381333931"), code->GetText());
    // One step in all, counted from before the two refusals.
    EXPECT_EQ(steps + 1, Steps());
}

// A serial that could never step (no step, or a limit not beyond its start
// in the step's direction) is refused: every part would get one number.
TEST_F(PropsFixture, ASerialThatNeverStepsIsRefused)
{
    auto* text = static_cast<CFonts*>(Add(NewText(L"A", TEXT_KIND_NORMAL)));
    // A limit of 0 means none, so 100 step 1 limit 0 passes though 0 lies below the start. A limit
    // needs only to lie beyond the start, not to be hit: 5 step 2 limit 6 passes although the next
    // number is 7. A limit equal to the start is refused in both directions.
    const struct {
        long long start, step, limit;
        bool ok;
    } cases[] = {
        {100, 1, 0, true},   {100, 1, 200, true},  {100, -1, 1, true},    {5, 2, 6, true},       {100, 0, 0, false},
        {100, 1, 50, false}, {100, 1, 100, false}, {100, -1, 200, false}, {100, -1, 100, false},
    };
    for (const auto& c : cases) {
        // Read anew each round, because an accepted case changes the text that the next one starts
        // from.
        const tagFontsData d(*text);
        VARTEXT_PAR vp;
        vp.nMode = 1;
        auto sn = std::make_unique<TEXT_SN_PAR>();
        sn->llStart = sn->llCurrent = c.start;
        sn->llStep = c.step;
        sn->llReset = c.limit;
        // AddPart takes the part over and leaves sn empty, so its fields must be filled in before
        // this.
        vp.AddPart(std::move(sn));
        const std::string before = Bytes(m_doc.GetShapeVector());
        CString why;
        EXPECT_EQ(c.ok, m_doc.SetTextFonts(text, d.text, d.font, d.fp, d.cp, vp, why))
            << c.start << " step " << c.step << " limit " << c.limit;
        EXPECT_EQ(c.ok, why.IsEmpty());
        // Bytes are compared only for refused cases; an accepted serial is free to change them.
        EXPECT_TRUE(c.ok || before == Bytes(m_doc.GetShapeVector())) << "a refused text keeps its parts";
    }
}

// Stands in for the property pane: it records the lParam of each notice and still passes every
// message on to CWnd.
class CNoticeWnd : public CWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_OBJPROP_NOTIFY)
            m_notices.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<LPARAM> m_notices;
};

TEST_F(PropsFixture, NotifyPropertyPanePostsOnlyWithAPane)
{
    EXPECT_EQ(1, m_doc.NotifyPropertyPane(5));  // no pane: nothing to post to
    CNoticeWnd pane;
    ASSERT_TRUE(pane.CreateEx(0, L"", L"", 0, 0, 0, 10, 10, nullptr, 0));
    // The window has to be created first, since there is no handle to give the document before
    // that.
    m_doc.m_hWndObjProp = pane.GetSafeHwnd();
    EXPECT_EQ(1, m_doc.NotifyPropertyPane(7));
    // The notice is posted, not sent, so it reaches WindowProc only when the queue is pumped.
    kvt::PumpMessages();
    // Exactly one entry: the 5 from before the pane was set must not turn up late.
    EXPECT_EQ(std::vector<LPARAM>{7}, pane.m_notices);
    pane.DestroyWindow();
}

}  // namespace

int main(int argc, char** argv)
{
    // Must come before QApplication, which picks its platform plugin while it is constructed;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
