// The Modify and Special dialogs driven as a user would, on Qt offscreen.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "Button.h"
#include "DialogAutoConn.h"
#include "DialogCutCross.h"
#include "DialogOffset.h"
#include "DlgChangeText.h"
#include "DlgModifyArray.h"
#include "DlgShapeOverlap.h"
#include "Fonts.h"
#include "FrameIds.h"
#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"
#include "Rectangle.h"
#include "ShortNumberText.h"
#include "WinApp.h"

namespace {

std::wstring Text(CWnd* d, int id)
{
    CString s;
    d->GetDlgItemText(id, s);
    return s.GetString();
}

void Click(CWnd* d, int id)
{
    static_cast<CButton*>(d->GetDlgItem(id))->Click();
}

// Ticks or clears a check box as a user would. A dialog that opens on the
// values of its last run in this session shows what an earlier test chose.
void SetChecked(CWnd* d, int id, bool on)
{
    if ((static_cast<CButton*>(d->GetDlgItem(id))->GetCheck() != 0) != on)
        Click(d, id);
}

class ModifyDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        kvt::EnsureApplication();
        m_prevBox = kvt::SetMessageBoxHandler([this](const kvt::MessageBoxRequest& r) {
            m_boxes.push_back(r.text);
            return IDOK;
        });
        COrvCADDoc::SetUntitledFolder(CString(m_dir.path().toStdWString().c_str()));
    }
    void TearDown() override
    {
        kvt::SetMessageBoxHandler(m_prevBox);
        kvt::SetModalDialogHook(nullptr);
    }
    // Runs dlg modally with the user's steps; its result.
    INT_PTR Run(CDialog& dlg, const std::function<void(CDialog*)>& steps)
    {
        kvt::SetModalDialogHook(steps);
        return dlg.DoModal();
    }
    CBaseShape* AddRect(float x)
    {
        auto* r = new CRectangle(Gdiplus::RectF(x, 10, 10, 10));
        m_doc.AddShape(std::unique_ptr<CBaseShape>(r));
        return r;
    }

    QTemporaryDir m_dir;
    COrvCADDoc m_doc;
    std::vector<std::wstring> m_boxes;
    kvt::MessageBoxHandler m_prevBox;
};

}  // namespace

TEST(ShortNumberText, ThreeDecimalsAtMost)
{
    const std::pair<double, const wchar_t*> cases[] = {{1.0, L"1"},       {0.05, L"0.05"}, {0, L"0"},
                                                       {0.0504, L"0.05"}, {12.5, L"12.5"}, {-0.0001, L"0"}};
    for (const auto& [v, want] : cases)
        EXPECT_EQ(ShortNumberText(v), CString(want)) << v;
}

// A length below 0.002 is refused with the message and the dialog stays;
// 0.002 closes it. The gap opens in the short form.
TEST_F(ModifyDialogs, CutLengthAndGap)
{
    CDialogCutCross cut;
    cut.m_fCutLength = 1;
    const INT_PTR r = Run(cut, [&](CDialog* d) {
        EXPECT_EQ(Text(d, IDC_EDIT_CUT_LENGTH), L"1");
        d->SetDlgItemText(IDC_EDIT_CUT_LENGTH, L"0.001");
        Click(d, IDOK);
        EXPECT_FALSE(d->IsEnded());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0], CLang::Instance()->GetString(L"IDS_TIPS_ZOOM_MIN").GetString());
        d->SetDlgItemText(IDC_EDIT_CUT_LENGTH, L"0.002");
        Click(d, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_FLOAT_EQ(cut.m_fCutLength, 0.002f);

    CDialogAutoConn conn;
    conn.m_fGap = 0.05f;
    EXPECT_EQ(Run(conn,
                  [&](CDialog* d) {
                      EXPECT_EQ(Text(d, IDC_EDIT_AUTOCONN_GAP), L"0.05");
                      d->SetDlgItemText(IDC_EDIT_AUTOCONN_GAP, L"0.1");
                      Click(d, IDOK);
                  }),
              IDOK);
    EXPECT_FLOAT_EQ(conn.m_fGap, 0.1f);
}

// Both texts start as "TEXT"; an empty one is refused with the message;
// then every text showing the old text shows the new one.
TEST_F(ModifyDialogs, ChangeText)
{
    auto* t = new CFonts;
    t->SetFonts(L"OLD", 0, L"DejaVu Sans", FONTS_PAR(), CODEBAR_PAR(), VARTEXT_PAR());
    m_doc.AddShape(std::unique_ptr<CBaseShape>(t));
    CDlgChangeText dlg;
    dlg.m_pDoc = &m_doc;
    const INT_PTR r = Run(dlg, [&](CDialog* d) {
        EXPECT_EQ(Text(d, IDC_EDIT_OLD_TEXT), L"TEXT");
        EXPECT_EQ(Text(d, IDC_EDIT_NEW_TEXT), L"TEXT");
        d->SetDlgItemText(IDC_EDIT_NEW_TEXT, L"");
        Click(d, IDOK);
        EXPECT_FALSE(d->IsEnded());
        EXPECT_EQ(m_boxes.size(), 1u);
        d->SetDlgItemText(IDC_EDIT_OLD_TEXT, L"OLD");
        d->SetDlgItemText(IDC_EDIT_NEW_TEXT, L"NEW");
        Click(d, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(t->GetText(), CString(L"NEW"));
}

// The array dialog collects a grid and makes the copies in one step; a
// circle's count below 1 is refused by the dialog.
TEST_F(ModifyDialogs, ArrayDialogMakesTheCopies)
{
    m_doc.SetSelection({AddRect(0)});
    CDlgModifyArray dlg;
    dlg.m_pDoc = &m_doc;
    const INT_PTR r = Run(dlg, [&](CDialog* d) {
        Click(d, 1501);  // rows and columns
        d->SetDlgItemText(1503, L"3");
        d->SetDlgItemText(1504, L"1");
        d->SetDlgItemText(1505, L"15");
        SetChecked(d, 1509, false);  // spacing from corner to corner
        Click(d, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    ASSERT_EQ(m_doc.GetShapeVector().size(), 3u);
    EXPECT_FLOAT_EQ(m_doc.GetShapeVector()[2]->GetRectangle().X, 30);
    EXPECT_TRUE(m_doc.IsAbleToUndo());

    // The source keeps its array: after another shape is arrayed with two
    // columns, the dialog opens on the source's three again.
    CBaseShape* source = nullptr;
    for (CBaseShape* s : m_doc.GetShapeVector())
        if (s->GetArrayPar().nColumns == 3)
            source = s;
    ASSERT_NE(nullptr, source);
    m_doc.SetSelection({AddRect(100)});
    CDlgModifyArray other;
    other.m_pDoc = &m_doc;
    Run(other, [&](CDialog* d) {
        d->SetDlgItemText(1503, L"2");
        Click(d, IDOK);
    });
    m_doc.SetSelection({source});
    CDlgModifyArray again;
    again.m_pDoc = &m_doc;
    std::wstring columns;
    Run(again, [&](CDialog* d) {
        columns = Text(d, 1503);
        Click(d, IDCANCEL);
    });
    EXPECT_EQ(L"3", columns);

    CDlgModifyArray circle;
    circle.m_pDoc = &m_doc;
    Run(circle, [&](CDialog* d) {
        Click(d, 1502);
        EXPECT_FALSE(d->GetDlgItem(1503)->IsWindowEnabled());
        d->SetDlgItemText(1512, L"0");
        Click(d, IDOK);
        EXPECT_FALSE(d->IsEnded());
    });
    EXPECT_EQ(m_doc.GetShapeVector().size(), 5u);
}

// With spacing between edges the gap lists count: each item must be a number
// of the spacing's range (letters were a gap of 0); without it they may hold
// anything.
TEST_F(ModifyDialogs, ArrayGapListsHoldNumbersOnly)
{
    m_doc.SetSelection({AddRect(0)});
    CDlgModifyArray dlg;
    dlg.m_pDoc = &m_doc;
    const INT_PTR r = Run(dlg, [&](CDialog* d) {
        Click(d, 1501);
        d->SetDlgItemText(1503, L"3");
        d->SetDlgItemText(1504, L"1");
        SetChecked(d, 1509, false);
        d->SetDlgItemText(1511, L"abc");  // rows: unused while unticked
        SetChecked(d, 1509, true);        // spacing between edges
        d->SetDlgItemText(1511, L"");
        for (const wchar_t* gaps : {L"abc", L"1,abc", L"1,,2", L",1", L"1,", L"2x", L"1e6"}) {
            m_boxes.clear();
            d->SetDlgItemText(1510, gaps);
            Click(d, IDOK);
            EXPECT_FALSE(d->IsEnded()) << gaps;
            EXPECT_EQ(1u, m_boxes.size()) << gaps;
        }
        d->SetDlgItemText(1510, L" 1 , 2.5");
        Click(d, IDOK);
    });
    EXPECT_EQ(r, IDOK);
    ASSERT_EQ(m_doc.GetShapeVector().size(), 3u);
    EXPECT_FLOAT_EQ(m_doc.GetShapeVector()[2]->GetRectangle().X, 23.5f);  // 10 + 1 + 10 + 2.5
}

// The arrays' values are saved with the drawing: opened again, the dialog
// shows each source's grid or circle (and its link), and a new run on the
// grid's source still replaces the copies saved with it.
TEST_F(ModifyDialogs, ArrayValuesTravelWithTheDrawing)
{
    auto check = [](CDialog* d, int id) { return static_cast<CButton*>(d->GetDlgItem(id))->GetCheck(); };
    m_doc.SetSelection({AddRect(0)});
    CDlgModifyArray grid;
    grid.m_pDoc = &m_doc;
    Run(grid, [&](CDialog* d) {
        Click(d, 1501);
        d->SetDlgItemText(1503, L"3");
        d->SetDlgItemText(1504, L"1");
        d->SetDlgItemText(1505, L"15");
        SetChecked(d, 1518, true);  // linked copies
        Click(d, IDOK);
    });
    m_doc.SetSelection({AddRect(200)});
    CDlgModifyArray circle;
    circle.m_pDoc = &m_doc;
    Run(circle, [&](CDialog* d) {
        Click(d, 1502);
        d->SetDlgItemText(1512, L"6");
        d->SetDlgItemText(1513, L"25");
        d->SetDlgItemText(1515, L"60");
        SetChecked(d, 1518, false);
        Click(d, IDOK);
    });
    ASSERT_EQ(m_doc.GetShapeVector().size(), 9u);
    const CString file = CString(m_dir.filePath("arrays.qdxx").toStdWString().c_str());
    ASSERT_TRUE(m_doc.OnSaveDocument(file));

    COrvCADDoc again;
    ASSERT_TRUE(again.OnOpenDocument(file));
    ASSERT_EQ(again.GetShapeVector().size(), 9u);
    CBaseShape *gridSource = nullptr, *circleSource = nullptr;
    for (CBaseShape* s : again.GetShapeVector()) {
        if (!s->m_vecLinkGUID.empty())
            gridSource = s;
        if (s->GetArrayPar().nKind == 1 && s->GetRectangle().X == 200)
            circleSource = s;
    }
    ASSERT_TRUE(gridSource && circleSource);
    struct Shown {
        int circle, link;
        std::wstring columns, spaceX, count, radius, step;
    };
    auto shown = [&](CBaseShape* source) {
        Shown out{};
        again.SetSelection({source});
        CDlgModifyArray dlg;
        dlg.m_pDoc = &again;
        Run(dlg, [&](CDialog* d) {
            out = {check(d, 1502), check(d, 1518), Text(d, 1503), Text(d, 1505),
                   Text(d, 1512),  Text(d, 1513),  Text(d, 1515)};
            Click(d, IDCANCEL);
        });
        return out;
    };
    const Shown g = shown(gridSource);
    EXPECT_EQ(0, g.circle);
    EXPECT_EQ(1, g.link);
    EXPECT_EQ(L"3", g.columns);
    EXPECT_EQ(L"15", g.spaceX);
    const Shown c = shown(circleSource);
    EXPECT_EQ(1, c.circle);
    EXPECT_EQ(0, c.link);
    EXPECT_EQ(L"6", c.count);
    EXPECT_EQ(L"25", c.radius);
    EXPECT_EQ(L"60", c.step);

    again.SetSelection({gridSource});
    CDlgModifyArray rerun;
    rerun.m_pDoc = &again;
    Run(rerun, [&](CDialog* d) {
        d->SetDlgItemText(1503, L"2");
        Click(d, IDOK);
    });
    EXPECT_EQ(again.GetShapeVector().size(), 8u) << "two saved copies gone, one new";
    again.SetModifiedFlag(FALSE);
}

// Start stores the selection and waits for the target; a mode change ends
// the wait; the click on the target welds (one undo step).
TEST_F(ModifyDialogs, ShapingPicksTheTarget)
{
    CBaseShape* source = AddRect(0);
    CBaseShape* target = AddRect(5);
    CDlgShapeOverlap dlg;
    ASSERT_TRUE(dlg.Create(IDD_DLG_SHAPEOVERLAP));
    dlg.SetDocView(&m_doc, nullptr);
    dlg.ShowWindow(SW_SHOW);
    EXPECT_EQ(Text(&dlg, IDOK), CLang::Instance()->GetString(L"IDS_WELDTO").GetString());
    m_doc.SetSelection({source});
    Click(&dlg, IDOK);
    EXPECT_EQ(dlg.m_bPickPending, 1);
    Click(&dlg, IDC_BTN_TRIM);
    EXPECT_EQ(dlg.m_nMode, 2);
    EXPECT_EQ(dlg.m_bPickPending, 0);
    EXPECT_EQ(Text(&dlg, IDOK), CLang::Instance()->GetString(L"IDS_TRIMTO").GetString());
    Click(&dlg, IDC_BTN_WELD);
    Click(&dlg, IDOK);
    m_doc.SetSelection({target});
    ASSERT_TRUE(dlg.OnViewClick(nullptr, {12, 5}));
    EXPECT_EQ(dlg.m_bPickPending, 0);
    ASSERT_EQ(m_doc.GetShapeVector().size(), 1u);
    EXPECT_FLOAT_EQ(m_doc.GetShapeVector()[0]->GetRectangle().Width, 15);
    EXPECT_FALSE(dlg.OnViewClick(nullptr, {12, 5}));
    dlg.DestroyWindow();
}

// The offset pane's values: length and delete-old, a length of 0 refused.
TEST_F(ModifyDialogs, OffsetValues)
{
    CDialogOffset dlg;
    ASSERT_TRUE(dlg.Create(IDD_DLG_OFFSET));
    EXPECT_EQ(Text(&dlg, IDC_EDIT_OFFSET_LENGTH), L"1");
    dlg.SetDlgItemText(IDC_EDIT_OFFSET_LENGTH, L"0.5");
    Click(&dlg, IDC_CHECK_DELETE_OLD);
    ASSERT_TRUE(dlg.UpdateData(TRUE));
    EXPECT_FLOAT_EQ(dlg.m_fOffsetLength, 0.5f);
    EXPECT_EQ(dlg.m_bDeleteOld, 1);
    dlg.SetDlgItemText(IDC_EDIT_OFFSET_LENGTH, L"0");
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    dlg.DestroyWindow();
}
