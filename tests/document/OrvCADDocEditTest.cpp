// Structural edits of the drawing document: group, ungroup, combine,
// uncombine, split and change texts, fill and delete fill. Each is one undo
// step whose undo and redo give back the exact list, and no shape is freed
// while a list or a record can reach it (run under AddressSanitizer).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "BaseMarkMgr.h"
#include "CombineShape.h"
#include "DlgObjProp.h"
#include "FilledShape.h"
#include "Fonts.h"
#include "GroupShape.h"
#include "IniFile.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "ParaMgr.h"
#include "Rectangle.h"
#include "ShapeOverlay.h"
#include "TestProgramFolder.h"
#include "UndoRecords.h"

namespace {

// The list as kinds and boxes, deep enough to see a change anywhere.
std::string Describe(const std::vector<CBaseShape*>& list)
{
    std::string out;
    for (CBaseShape* s : list) {
        const Gdiplus::RectF r = s->GetRectangle();
        char buf[96];
        snprintf(buf, sizeof buf, "%d[%.2f,%.2f,%.2f,%.2f]", s->GetShapeKind(), r.X, r.Y, r.Width, r.Height);
        out += buf;
        const std::vector<CBaseShape*> members = s->GetMembers();
        if (!members.empty())
            out += "{" + Describe(members) + "}";
        FILLED_PARS par;
        if (s->GetFillParam(par))
            out += "f" + std::to_string(par.sets[0].dSpacing);
        out += ";";
    }
    return out;
}

std::unique_ptr<CFonts> Text(const CString& s)
{
    auto t = std::make_unique<CFonts>();
    t->SetFonts(s, 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    return t;
}

class EditFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_prev = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
    }
    void TearDown() override { kvt::SetMessageBoxHandler(m_prev); }

    CBaseShape* Add(CBaseShape* s)
    {
        m_doc.AddShape(std::unique_ptr<CBaseShape>(s));
        return s;
    }
    CBaseShape* Rect(float x, float y, float w = 10, float h = 10, unsigned char pen = 0)
    {
        CBaseShape* s = Add(new CRectangle(Gdiplus::RectF(x, y, w, h)));
        s->SetPen(pen);
        return s;
    }
    void Select(const std::vector<CBaseShape*>& shapes)
    {
        m_doc.ClearSelection();
        for (CBaseShape* s : shapes)
            s->SetSelectFlag(1, true);
        m_doc.SetSelection(shapes);
    }
    std::string State() const { return Describe(m_doc.GetShapeVector()); }

    // Runs edit; it must be exactly one undo step whose undo gives back the
    // state before and whose redo gives back the state after, twice over.
    void ExpectOneStep(const char* what, const std::function<void()>& edit)
    {
        const std::string before = State();
        const size_t steps = m_doc.GetCore()->GetUndoCount();
        edit();
        const std::string after = State();
        EXPECT_NE(before, after) << what << ": nothing changed";
        EXPECT_EQ(steps + 1, m_doc.GetCore()->GetUndoCount()) << what;
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(m_doc.OnEditUndo()) << what;
            EXPECT_EQ(before, State()) << what << ": undo";
            ASSERT_TRUE(m_doc.OnEditRedo()) << what;
            EXPECT_EQ(after, State()) << what << ": redo";
        }
    }

    COrvCADDoc m_doc;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prev;
};

}  // namespace

TEST_F(EditFixture, GroupTakesSelectionOrderAndFirstPenAndUngroupGivesThemBack)
{
    CBaseShape* a = Rect(0, 0, 10, 10, 3);
    CBaseShape* b = Rect(20, 0, 10, 10, 5);
    CBaseShape* c = Rect(40, 0, 10, 10, 7);
    CBaseShape* d = Rect(60, 0);
    Select({c, a, b});
    ExpectOneStep("group", [&] {
        EXPECT_EQ(1, m_doc.GroupSelectedShapes());
        EXPECT_EQ(std::vector<CBaseShape*>{m_doc.GetShapeVector().back()}, m_doc.GetSelShapeArray());
    });
    const std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(d, list[0]);
    ASSERT_EQ(CAD_SHAPE_GROUP, list[1]->GetShapeKind());
    EXPECT_EQ(7, list[1]->GetPenIndex());
    EXPECT_EQ((std::vector<CBaseShape*>{c, a, b}), list[1]->GetMembers());

    Select({list[1]});
    ExpectOneStep("ungroup", [&] { EXPECT_EQ(1, m_doc.UnGroupShape(false)); });
    EXPECT_EQ((std::vector<CBaseShape*>{d, c, a, b}), m_doc.GetShapeVector());
    EXPECT_EQ(3, m_doc.m_nFillState);
    // Back to the start, then a new edit drops the redo branch: the group
    // goes, its former members live on in the list.
    ASSERT_TRUE(m_doc.OnEditUndo());
    ASSERT_TRUE(m_doc.OnEditUndo());
    Select({d});
    m_doc.DeleteSelected();
    EXPECT_EQ((std::vector<CBaseShape*>{a, b, c}), m_doc.GetShapeVector());
    EXPECT_EQ(10.0f, a->GetRectangle().Width);  // alive (ASan watches)
}

TEST_F(EditFixture, GroupNeedsTwoShapesAndTakesLinkedShapesOnce)
{
    CBaseShape* a = Rect(0, 0);
    CBaseShape* linked = Rect(20, 0);
    a->m_vecLinkGUID.push_back(linked->GetBaseID());
    Select({a});
    EXPECT_EQ(0, m_doc.GroupSelection());  // one shape: nothing
    EXPECT_FALSE(m_doc.IsAbleToUndo());
    // The frame's group brings the linked shape along, once even when selected.
    Select({a, linked});
    ExpectOneStep("group with links", [&] { m_doc.GroupSelectedShapes(); });
    ASSERT_EQ(1u, m_doc.GetShapeVector().size());
    EXPECT_EQ((std::vector<CBaseShape*>{a, linked}), m_doc.GetShapeVector()[0]->GetMembers());
    // The document's own group (fill) leaves it unselected.
    m_doc.OnEditUndo();
    Select({linked, a});
    m_doc.GroupSelection();
    EXPECT_TRUE(m_doc.GetSelShapeArray().empty());
}

TEST_F(EditFixture, CombineMakesCurvesAndUncombineOfSeveralIsOneStep)
{
    CBaseShape* a = Rect(0, 0, 10, 10, 2);
    CBaseShape* b = Rect(2, -2, 4, 4, 4);  // inside a (y grows upwards)
    CBaseShape* c = Rect(40, 0);
    CBaseShape* d = Rect(60, 0);
    Select({a, b});
    ExpectOneStep("combine", [&] { EXPECT_EQ(1, m_doc.CombineSelection()); });
    ASSERT_EQ(3u, m_doc.GetShapeVector().size());
    CBaseShape* first = m_doc.GetShapeVector()[2];
    ASSERT_EQ(CAD_SHAPE_COMBINE, first->GetShapeKind());
    EXPECT_EQ(2, first->GetPenIndex());
    for (CBaseShape* m : first->GetMembers())
        EXPECT_EQ(CAD_SHAPE_CURVE, m->GetShapeKind());
    // The inner square is a hole: its centre is not inside.
    EXPECT_FALSE(first->GetPath().contains(QPointF(4, -4)));
    EXPECT_TRUE(first->GetPath().contains(QPointF(1, -1)));

    Select({c, d});
    m_doc.CombineSelection();
    CBaseShape* second = m_doc.GetShapeVector().back();
    Select({first, second});
    ExpectOneStep("uncombine", [&] {
        EXPECT_EQ(1, m_doc.UncombineSelection());
        EXPECT_EQ(4u, m_doc.GetSelShapeArray().size());
    });
    EXPECT_EQ(4u, m_doc.GetShapeVector().size());
    // Undo all: the originals come back in their places.
    while (m_doc.OnEditUndo()) {
    }
    EXPECT_EQ((std::vector<CBaseShape*>{a, b, c, d}), m_doc.GetShapeVector());
}

TEST_F(EditFixture, ReplaceShapeInsertsBesideAndRemovesTwoGroupsDeep)
{
    CBaseShape* top = Rect(0, 0);
    auto* outer = new CGroupShape;
    auto* inner = new CGroupShape;
    auto* deep = new CRectangle(Gdiplus::RectF(5, 5, 1, 1));
    inner->AddChild(deep);
    inner->AddChild(new CRectangle(Gdiplus::RectF(7, 7, 1, 1)));
    outer->AddChild(inner);
    Add(outer);
    Select({top});
    auto* beside = new CRectangle(Gdiplus::RectF(50, 0, 1, 1));
    EXPECT_EQ(1, m_doc.ReplaceShape(nullptr, top, beside));
    EXPECT_EQ((std::vector<CBaseShape*>{top, beside, outer}), m_doc.GetShapeVector());
    EXPECT_EQ((std::vector<CBaseShape*>{top, beside}), m_doc.GetSelShapeArray());
    EXPECT_EQ(1, m_doc.ReplaceShape(nullptr, deep, nullptr));
    EXPECT_EQ(1u, inner->GetChildCount());
    delete deep;  // the caller's to keep or free
    CBaseShape* missing = new CRectangle(Gdiplus::RectF(0, 0, 1, 1));
    EXPECT_EQ(0, m_doc.ReplaceShape(nullptr, missing, nullptr));
    auto filled = std::make_unique<CFilledShape>();
    EXPECT_EQ(0, m_doc.ReplaceShape(filled.get(), missing, nullptr));
    delete missing;
}

TEST_F(EditFixture, SplitTextGivesOneTextPerLetterAndChangeTextIsUndone)
{
    CFonts* text = Text(L"AB C").release();
    Add(text);
    text->Mirror(50, 0, 1);
    Select({text});
    ExpectOneStep("split", [&] { EXPECT_EQ(3, m_doc.SplitText()); });
    std::vector<CString> letters;
    for (CBaseShape* s : m_doc.GetShapeVector()) {
        auto* t = dynamic_cast<CFonts*>(s);
        ASSERT_TRUE(t);
        letters.push_back(t->GetText());
        // Each letter stays where it stood inside the whole text.
        const Gdiplus::RectF whole = text->GetRectangle(), one = t->GetRectangle();
        EXPECT_GE(one.X, whole.X - 0.01f);
        EXPECT_LE(one.X + one.Width, whole.X + whole.Width + 0.01f);
        EXPECT_LE(one.Y, whole.Y + 0.01f);  // Y is the upper edge
        EXPECT_GE(one.Y - one.Height, whole.Y - whole.Height - 0.01f);
    }
    EXPECT_EQ((std::vector<CString>{L"A", L"B", L"C"}), letters);

    Select({});
    ExpectOneStep("change text", [&] { m_doc.SetTextContent(L"B", L"XYZ"); });
    m_doc.SetTextContent(L"", L"Q");
    m_doc.SetTextContent(L"Q", L"Q");
    EXPECT_EQ(2u, m_doc.GetCore()->GetUndoCount());
}

TEST_F(EditFixture, FillSeparateKeepsPlacesTogetherGoesLastAndDeleteFillRestores)
{
    CBaseShape* a = Rect(0, 0);
    CBaseShape* b = Rect(20, 0);
    CBaseShape* c = Rect(40, 0);
    CBaseShape* other = Rect(60, 0);
    FILLED_PARS par;
    par.sets[0].dSpacing = 0.5;
    par.nKeepSeparate = 1;
    Select({a, b, c});
    ExpectOneStep("fill apart", [&] { m_doc.SetFillParam(par, 0); });
    std::vector<CBaseShape*> list = m_doc.GetShapeVector();
    ASSERT_EQ(4u, list.size());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(CAD_SHAPE_FILLED, list[size_t(i)]->GetShapeKind()) << i;
        EXPECT_FALSE(static_cast<CFilledShape*>(list[size_t(i)])->GetHatchLines().empty());
    }
    EXPECT_EQ(other, list[3]);
    m_doc.OnEditUndo();

    par.nKeepSeparate = 0;
    Select({a, b, c});
    ExpectOneStep("fill together", [&] { m_doc.SetFillParam(par, 0); });
    list = m_doc.GetShapeVector();
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ(other, list[0]);
    ASSERT_EQ(CAD_SHAPE_FILLED, list[1]->GetShapeKind());
    EXPECT_EQ(3u, list[1]->GetMembers().size());
    EXPECT_FALSE(static_cast<CFilledShape*>(list[1])->GetHatchLines().empty());

    // Refill with other parameters: one step, the old hatch comes back.
    Select({list[1]});
    par.sets[0].dSpacing = 1.5;
    ExpectOneStep("refill", [&] { m_doc.SetFillParam(par, 0); });

    Select({list[1]});
    ExpectOneStep("delete fill, regrouped", [&] { m_doc.DeleteFill(false); });
    ASSERT_EQ(2u, m_doc.GetShapeVector().size());
    EXPECT_EQ(CAD_SHAPE_GROUP, m_doc.GetShapeVector()[1]->GetShapeKind());
    m_doc.OnEditUndo();
    Select({list[1]});
    ExpectOneStep("delete fill, apart", [&] { m_doc.DeleteFill(true); });
    EXPECT_EQ((std::vector<CBaseShape*>{other, a, b, c}), m_doc.GetShapeVector());

    // One rectangle filled alone keeps its place.
    m_doc.OnEditUndo();
    m_doc.OnEditUndo();
    Select({b});
    m_doc.FillSelectedShapes(par, 0, {b});
    EXPECT_EQ(CAD_SHAPE_FILLED, m_doc.GetShapeVector()[1]->GetShapeKind());
    // The applied parameters are the defaults on disk.
    FILLED_PARS saved;
    EXPECT_TRUE(saved.ReadFromIni(&CBaseMarkMgr::InstanceOfIni(L"config/FillPara.cfg")));
    EXPECT_EQ(1.5, saved.sets[0].dSpacing);
}

// Shapes are found by name: a fill keeps the shape's name, alone or with
// others (the first named one), through a save and a reopen, and a delete
// of the fill gives it back to the outline, renamed while filled too.
TEST_F(EditFixture, AFilledShapeKeepsItsNameThroughDeleteFillSaveAndReopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CBaseShape* frame = Rect(0, 0, 40, 20);
    frame->SetCaption(L"Frame");
    CBaseShape* unnamed = Rect(50, 0);
    CBaseShape* logo = Rect(70, 0);
    logo->SetCaption(L"Logo");
    FILLED_PARS par;
    par.sets[0].dSpacing = 0.5;
    Select({frame});
    m_doc.SetFillParam(par, 0);
    Select({unnamed, logo});
    m_doc.SetFillParam(par, 0);
    auto names = [](const std::vector<CBaseShape*>& list) {
        std::vector<std::pair<int, std::wstring>> out;
        for (const CBaseShape* s : list)
            out.emplace_back(s->GetShapeKind(), s->GetCaption().GetString());
        return out;
    };
    const std::vector<std::pair<int, std::wstring>> filled{{CAD_SHAPE_FILLED, L"Frame"}, {CAD_SHAPE_FILLED, L"Logo"}};
    EXPECT_EQ(filled, names(m_doc.GetShapeVector()));

    const CString path(dir.filePath("named.qdxx").toStdWString().c_str());
    ASSERT_TRUE(m_doc.OnSaveDocument(path));
    COrvCADDoc again;
    ASSERT_TRUE(again.OnOpenDocument(path));
    EXPECT_EQ(filled, names(again.GetShapeVector()));

    CBaseShape* f = m_doc.GetShapeVector()[0];
    f->SetCaption(L"Plate");
    Select({f});
    m_doc.DeleteFill(false);
    EXPECT_EQ(CAD_SHAPE_RECTANGLE, frame->GetShapeKind());
    EXPECT_EQ(CString(L"Plate"), frame->GetCaption());
    m_doc.OnEditUndo();
    EXPECT_EQ(CString(L"Plate"), m_doc.GetShapeVector()[0]->GetCaption());
}

TEST_F(EditFixture, FillOfATextAndAShapeWithAHoleThenDeleteFill)
{
    CFonts* text = Text(L"O").release();
    Add(text);
    Select({text});
    FILLED_PARS par;
    par.sets[0].dSpacing = 0.2;
    ExpectOneStep("fill text", [&] { m_doc.SetFillParam(par, 0); });
    ASSERT_FALSE(text->GetFillShapes().empty());
    EXPECT_FALSE(text->GetFillShapes().front()->GetHatchLines().empty());
    ExpectOneStep("delete text fill", [&] { m_doc.DeleteFill(false); });
    EXPECT_TRUE(text->GetFillShapes().empty());

    // A frame with a hole: no hatch line crosses the hole.
    CBaseShape* outer = Rect(0, 0, 20, 20);
    CBaseShape* hole = Rect(5, 5, 10, 10);
    Select({outer, hole});
    m_doc.SetFillParam(par, 0);
    auto* f = dynamic_cast<CFilledShape*>(m_doc.GetShapeVector().back());
    ASSERT_TRUE(f);
    ASSERT_FALSE(f->GetHatchLines().empty());
    for (const QPolygonF& line : f->GetHatchLines())
        for (const QPointF& pt : line)
            EXPECT_FALSE(pt.x() > 5.05 && pt.x() < 14.95 && pt.y() > 5.05 && pt.y() < 14.95) << pt.x() << "," << pt.y();
}

TEST_F(EditFixture, FillPassesOverWhatCannotBeFilledAndTouchesNothing)
{
    auto code = Text(L"123");
    FONTS_PAR fp;
    fp.nTextKind = 1;  // a bar code
    code->SetFonts(L"123", 0, L"", fp, CODEBAR_PAR(), VARTEXT_PAR());
    CBaseShape* barcode = Add(code.release());
    CBaseShape* linked = Rect(50, 0);
    barcode->m_vecLinkGUID.push_back(linked->GetBaseID());
    Select({barcode});
    const std::string before = State();
    m_doc.FillSelectedShapes(FILLED_PARS(), 0, {barcode});
    m_doc.FillSelectedShapes(FILLED_PARS(), 0, {barcode, barcode});
    EXPECT_EQ(before, State());
    EXPECT_FALSE(m_doc.IsAbleToUndo());
}

TEST_F(EditFixture, OverlayKeepFlagsAndTheQuestionWithoutATarget)
{
    for (int keep = 0; keep < 4; ++keep) {
        const bool keepSource = keep & 1, keepTarget = keep & 2;
        COrvCADDoc doc;
        auto add = [&](float x) {
            auto* r = new CRectangle(Gdiplus::RectF(x, 10, 10, 10));
            doc.AddShape(std::unique_ptr<CBaseShape>(r));
            return r;
        };
        CBaseShape* source = add(0);
        CBaseShape* target = add(5);
        doc.SetOverlaySources({source});
        doc.m_bOverlayPicking = 1;
        target->SetSelectFlag(1, true);
        doc.SetSelection({target});
        ASSERT_EQ(1, doc.ExecuteShapeOverlay(OVERLAY_WELD, keepSource, keepTarget, {6, 6})) << keep;
        const std::vector<CBaseShape*> list = doc.GetShapeVector();
        ASSERT_EQ(size_t(1 + keepSource + keepTarget), list.size()) << keep;
        EXPECT_EQ(CAD_SHAPE_GROUP, list.back()->GetShapeKind());
        EXPECT_NEAR(15.0f, list.back()->GetRectangle().Width, 0.01);  // the welded outline
        EXPECT_EQ(0, doc.m_bOverlayPicking);
        ASSERT_TRUE(doc.OnEditUndo());
        EXPECT_EQ((std::vector<CBaseShape*>{source, target}), doc.GetShapeVector()) << keep;
        ASSERT_TRUE(doc.OnEditRedo());
        EXPECT_EQ(list, doc.GetShapeVector());
    }
    // No shape selected: asked; No ends the picking, Yes keeps it, and the
    // sources are chosen again both ways.
    CBaseShape* source = Rect(0, 10);
    for (const int answer : {IDNO, IDYES}) {
        auto prev = kvt::SetMessageBoxHandler([answer](const kvt::MessageBoxRequest&) { return answer; });
        m_doc.SetOverlaySources({source});
        m_doc.m_bOverlayPicking = 1;
        Select({});
        EXPECT_EQ(-1, m_doc.ExecuteShapeOverlay(OVERLAY_TRIM, 0, 0, {0, 0}));
        EXPECT_EQ(answer == IDYES ? 1 : 0, m_doc.m_bOverlayPicking);
        EXPECT_EQ(std::vector<CBaseShape*>{source}, m_doc.GetSelShapeArray());
        kvt::SetMessageBoxHandler(prev);
    }
    EXPECT_FALSE(m_doc.IsAbleToUndo());
}

// One shape deleted with its linked shapes in one step; single selection
// counts unlocked shapes only; the last shape selected on request.
TEST_F(EditFixture, DeleteShapeSingleSelectionAndSelectLast)
{
    CBaseShape* a = Rect(0, 10);
    CBaseShape* linked = Rect(20, 10);
    CBaseShape* locked = Rect(40, 10);
    locked->SetLock(true);
    a->m_vecLinkGUID.push_back(linked->GetBaseID());
    Select({a, locked});
    EXPECT_TRUE(m_doc.IsSingleSelection());
    Select({a, linked});
    EXPECT_FALSE(m_doc.IsSingleSelection());
    EXPECT_EQ(0, m_doc.DeleteShape(a));
    EXPECT_EQ(std::vector<CBaseShape*>{locked}, m_doc.GetShapeVector());
    m_doc.DeleteShape(locked);  // locked: stays
    EXPECT_EQ(std::vector<CBaseShape*>{locked}, m_doc.GetShapeVector());
    ASSERT_TRUE(m_doc.OnEditUndo());
    EXPECT_EQ((std::vector<CBaseShape*>{a, linked, locked}), m_doc.GetShapeVector());
    Select({});
    m_doc.SelectLastShape();  // the last one is locked: nothing
    EXPECT_TRUE(m_doc.GetSelShapeArray().empty());
    locked->SetLock(false);
    m_doc.SelectLastShape();
    EXPECT_EQ(std::vector<CBaseShape*>{locked}, m_doc.GetSelShapeArray());
    EXPECT_EQ(locked, m_doc.GetCurShape());
}

// A pasted source undone and then freed by a later edit: the click on the
// target is refused with a message instead of reaching the freed shape.
TEST_F(EditFixture, OverlayWithASourceGoneIsRefused)
{
    CBaseShape* r = Rect(0, 10);
    CBaseShape* target = Rect(5, 10);
    Select({r});
    m_doc.CopyToClipboard();
    m_doc.PasteFromClipboard();
    CBaseShape* pasted = m_doc.GetShapeVector().back();
    ASSERT_NE(pasted, r);
    m_doc.SetOverlaySources({pasted, r});
    m_doc.m_bOverlayPicking = 1;
    ASSERT_TRUE(m_doc.OnEditUndo());
    Select({r});
    m_doc.MoveSelection(1, 0, true);  // drops the redo step and the pasted shape with it
    std::vector<std::wstring> boxes;
    auto prev = kvt::SetMessageBoxHandler([&](const kvt::MessageBoxRequest& q) {
        boxes.push_back(q.text);
        return IDOK;
    });
    Select({target});
    EXPECT_EQ(0, m_doc.ExecuteShapeOverlay(OVERLAY_WELD, 0, 0, {6, 6}));
    kvt::SetMessageBoxHandler(prev);
    EXPECT_EQ(std::vector<std::wstring>{CLang::Instance()->GetString(L"IDS_OVERLAY_SOURCE_GONE").str()}, boxes);
    EXPECT_EQ(0, m_doc.m_bOverlayPicking);
    EXPECT_TRUE(m_doc.m_vecOverlayShapes.empty());
    EXPECT_EQ((std::vector<CBaseShape*>{r, target}), m_doc.GetShapeVector());
}

TEST_F(EditFixture, PasteStepsFurtherEachTimeAndNamesTheCopy)
{
    CParaMgr::Instance()->m_DrawPar.fPasteOx = 2;
    CParaMgr::Instance()->m_DrawPar.fPasteOy = -1;
    CBaseShape* r = Rect(0, 10);
    r->SetCaption(L"part");
    Select({r});
    m_doc.CopyToClipboard();
    for (int n = 1; n <= 3; ++n) {
        m_doc.PasteFromClipboard();
        CBaseShape* pasted = m_doc.GetShapeVector().back();
        EXPECT_NEAR(2.0f * float(n), pasted->GetRectangle().X, 1e-4) << n;
        EXPECT_NEAR(10.0f - float(n), pasted->GetRectangle().Y, 1e-4) << n;
        EXPECT_EQ(CLang::Instance()->GetString(L"IDS_COPY") + L"(part)", pasted->GetCaption());
    }
    CParaMgr::Instance()->m_DrawPar.fPasteOx = 90000;
    m_doc.PasteFromClipboard();
    m_doc.PasteFromClipboard();
    EXPECT_EQ(100000.0f, m_doc.m_ptPasteOffset[0]);  // the offset stops growing here
    CParaMgr::Instance()->m_DrawPar = tagDrawPar();
}

TEST_F(EditFixture, PropertyDialogShowsTheSelectionFrameAndHandsOnTheTypedOne)
{
    CBaseShape* a = Rect(0, 10);
    CBaseShape* b = Rect(20, 30, 5, 5);
    a->SetCaption(L"first");
    Select({a, b});
    CDlgObjProp dlg;
    tagObjPropValues before, after;
    dlg.m_fnApply = [&](const tagObjPropValues& x, const tagObjPropValues& y) {
        before = x;
        after = y;
    };
    dlg.UpdateData(&m_doc, 1, nullptr);
    const tagObjPropValues& v = dlg.GetValues();
    EXPECT_EQ(2, v.nCount);
    EXPECT_TRUE(v.strCaption.IsEmpty()) << "two shapes have no one name";
    EXPECT_FLOAT_EQ(0, v.rcFrame.X);
    EXPECT_FLOAT_EQ(30, v.rcFrame.Y);  // the upper edge
    EXPECT_FLOAT_EQ(25, v.rcFrame.Width);
    EXPECT_FLOAT_EQ(30, v.rcFrame.Height);
    dlg.Apply();
    EXPECT_EQ(2, before.nCount);
    dlg.UpdateData(&m_doc, 1, nullptr);
    Select({});
    dlg.UpdateData(&m_doc, 1, nullptr);
    after.nCount = -1;
    dlg.Apply();  // nothing selected: nothing handed on
    EXPECT_EQ(-1, after.nCount);
}

TEST_F(EditFixture, PropertyDialogAppliesOnlyWhatWasTyped)
{
    // Corners no six-digit text holds exactly.
    CBaseShape* a = Rect(1.0f / 3, 10.123456f, 7.7777777f, 2.5f);
    Select({a});
    CDlgObjProp dlg;
    ASSERT_TRUE(dlg.Create(IDD_DLG_OBJPROP_FORM));
    tagObjPropValues before, after;
    dlg.m_fnApply = [&](const tagObjPropValues& x, const tagObjPropValues& y) {
        before = x;
        after = y;
    };
    dlg.UpdateData(&m_doc, 1, nullptr);
    dlg.Apply();  // nothing typed: the frame handed on is the one shown, exactly
    EXPECT_EQ(before.rcFrame.X, after.rcFrame.X);
    EXPECT_EQ(before.rcFrame.Y, after.rcFrame.Y);
    EXPECT_EQ(before.rcFrame.Width, after.rcFrame.Width);
    EXPECT_EQ(before.rcFrame.Height, after.rcFrame.Height);
    CString shown;
    dlg.GetDlgItemText(1362, shown);  // the left edge, as a person reads it
    EXPECT_EQ(CString(L"0.333333"), shown);
    dlg.SetDlgItemText(1362, L"5");
    dlg.Apply();
    EXPECT_EQ(5.0f, after.rcFrame.X);
    EXPECT_EQ(before.rcFrame.Width, after.rcFrame.Width);
    dlg.DestroyWindow();
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The fill defaults are written into a program folder of the test's own.
    const kvttest::TestProgramFolder folder("kvt-docedit-");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
