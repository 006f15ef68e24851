/*
 * Asks how to array the selected shapes, on a grid or around a circle, and has the document make
 * the copies. The values start from the last accepted ones in s_last, are replaced by those stored
 * in a selected shape that was arrayed before, and live in m_val while the dialog is open. The two
 * radio buttons choose which half of the fields is enabled and, when the dialog is read back,
 * which half is parsed and checked. OnOK validates, remembers the values in s_last and only then
 * calls the document.
 */
#include "DlgModifyArray.h"

#include "BaseDoc.h"
#include "BaseShape.h"
#include "Button.h"
#include "DataExchange.h"
#include "DialogTemplate.h"
#include "Format.h"
#include "Lang.h"
#include "MsgBox.h"

namespace {

enum : int {
    IDC_ARRAY_GRID = 1501,
    IDC_ARRAY_CIRCLE,
    IDC_ARRAY_COLUMNS,
    IDC_ARRAY_ROWS,
    IDC_ARRAY_SPACE_X,
    IDC_ARRAY_SPACE_Y,
    IDC_ARRAY_COLUMN_FIRST,
    IDC_ARRAY_SERPENTINE,
    IDC_ARRAY_EDGE_SPACE,
    IDC_ARRAY_GAPS_X,
    IDC_ARRAY_GAPS_Y,
    IDC_ARRAY_COUNT,
    IDC_ARRAY_RADIUS,
    IDC_ARRAY_START_ANGLE,
    IDC_ARRAY_STEP_ANGLE,
    IDC_ARRAY_REVERSE,
    IDC_ARRAY_KEEP_ORIENT,
    IDC_ARRAY_LINK,
    IDC_ARRAY_SAME_TEXT,
};

// The controls ShowKind enables for the grid and, in the list after this, for the circle. A new
// field of one kind belongs in its list too, or it stays enabled for both; the link and same-text
// boxes serve both kinds and are in neither.
const int kGridIds[] = {IDC_ARRAY_COLUMNS,    IDC_ARRAY_ROWS,         IDC_ARRAY_SPACE_X,
                        IDC_ARRAY_SPACE_Y,    IDC_ARRAY_COLUMN_FIRST, IDC_ARRAY_SERPENTINE,
                        IDC_ARRAY_EDGE_SPACE, IDC_ARRAY_GAPS_X,       IDC_ARRAY_GAPS_Y};
const int kCircleIds[] = {IDC_ARRAY_COUNT,      IDC_ARRAY_RADIUS,  IDC_ARRAY_START_ANGLE,
                          IDC_ARRAY_STEP_ANGLE, IDC_ARRAY_REVERSE, IDC_ARRAY_KEEP_ORIENT};

const float kMaxSpace = 100000.0f;  // mm, either way

// A gap list: numbers within the spacing's range separated by commas, with
// blanks around each; empty for none.
bool GapListHolds(CString list)
{
    list.Trim();
    if (list.IsEmpty())
        return true;
    // Takes one item off the front each round. "1.5, -2" gives 1.5 and then -2 and holds; "1,,2"
    // and "1," fail, as a comma needs a number on both sides.
    for (;;) {
        const int comma = list.Find(L',');
        CString item = comma < 0 ? list : list.Left(comma);
        item.Trim();
        const wchar_t* end = nullptr;
        const double v = kvt::ParseDouble(item.GetString(), &end);
        // The whole item has to be used up by the number, so "2x" fails at the x; the negated
        // range test also refuses NaN.
        if (item.IsEmpty() || !end || *end || !(v >= -kMaxSpace && v <= kMaxSpace))
            return false;
        if (comma < 0)
            return true;
        list = list.Mid(comma + 1);
    }
}

// Refuses the gap list just exchanged unless it holds (a list is used only
// with spacing between edges).
void CheckGapList(CDataExchange* pDX, const CString& list, bool used)
{
    // Does nothing while the fields are being filled, or once an earlier field has failed, so that
    // the user gets one message and not a second for the same press of OK.
    if (!pDX->m_bSaveAndValidate || pDX->m_bFailed || !used || GapListHolds(list))
        return;
    CString text;
    // The limits are written out as text here and have to be changed together with kMaxSpace.
    text.Format(CLang::Instance()->GetString(L"AFX_IDP_PARSE_REAL_RANGE"), L"-100000", L"100000");
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    pDX->Fail();
}

kvt::DialogTemplate MakeModifyArrayTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"MENU_MODI_ARRAY", 520, 370, {}};
    auto field = [&](int x, int y, const wchar_t* label, int id) {
        // Room for the longest English label ("Column spacing (mm)").
        t.controls.push_back({CtrlKind::Static, -1, x, y + 3, 145, 22, label});
        // A column at x = 12 has its box from 162 to 250, inside the group frame that ends at 255.
        t.controls.push_back({CtrlKind::Edit, id, x + 150, y, 88, 24, L""});
    };
    t.controls.push_back({CtrlKind::Radio, IDC_ARRAY_GRID, 10, 8, 240, 22, L"IDS_ARRAY_GRID"});
    t.controls.push_back({CtrlKind::Radio, IDC_ARRAY_CIRCLE, 265, 8, 240, 22, L"IDS_ARRAY_CIRCLE"});
    t.controls.push_back({CtrlKind::GroupBox, -1, 5, 34, 250, 290, L"IDS_ARRAY_GRID"});
    field(12, 58, L"IDS_ARRAY_COLUMNS", IDC_ARRAY_COLUMNS);
    field(12, 88, L"IDS_ARRAY_ROWS", IDC_ARRAY_ROWS);
    field(12, 118, L"IDS_ARRAY_SPACE_X", IDC_ARRAY_SPACE_X);
    field(12, 148, L"IDS_ARRAY_SPACE_Y", IDC_ARRAY_SPACE_Y);
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_COLUMN_FIRST, 12, 180, 235, 22, L"IDS_ARRAY_COLUMN_FIRST"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_SERPENTINE, 12, 204, 235, 22, L"IDS_ARRAY_SERPENTINE"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_EDGE_SPACE, 12, 228, 235, 22, L"IDS_ARRAY_EDGE_SPACE"});
    field(12, 258, L"IDS_ARRAY_GAPS_X", IDC_ARRAY_GAPS_X);
    field(12, 288, L"IDS_ARRAY_GAPS_Y", IDC_ARRAY_GAPS_Y);
    t.controls.push_back({CtrlKind::GroupBox, -1, 265, 34, 250, 230, L"IDS_ARRAY_CIRCLE"});
    field(272, 58, L"IDS_ARRAY_COUNT", IDC_ARRAY_COUNT);
    field(272, 88, L"IDS_ARRAY_RADIUS", IDC_ARRAY_RADIUS);
    field(272, 118, L"IDS_ARRAY_START_ANGLE", IDC_ARRAY_START_ANGLE);
    field(272, 148, L"IDS_ARRAY_STEP_ANGLE", IDC_ARRAY_STEP_ANGLE);
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_REVERSE, 272, 180, 235, 22, L"IDS_ARRAY_REVERSE"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_KEEP_ORIENT, 272, 204, 235, 22, L"IDS_ARRAY_KEEP_ORIENT"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_LINK, 272, 274, 240, 22, L"IDS_ARRAY_LINK"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_ARRAY_SAME_TEXT, 272, 298, 240, 22, L"IDS_ARRAY_SAME_TEXT"});
    t.controls.push_back({CtrlKind::Button, IDOK, 320, 332, 90, 28, L"IDOK", BS_DEFPUSHBUTTON});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 420, 332, 90, 28, L"IDCANCEL"});
    return t;
}

}  // namespace

// Shared by every instance of the dialog and kept while the program runs; each new dialog copies
// it into m_val, so a cancelled one leaves it as it was.
CDlgModifyArray::tagValues CDlgModifyArray::s_last;

BEGIN_MESSAGE_MAP(CDlgModifyArray, CDialog)
ON_BN_CLICKED(IDC_ARRAY_GRID, OnKind)
ON_BN_CLICKED(IDC_ARRAY_CIRCLE, OnKind)
END_MESSAGE_MAP()

CDlgModifyArray::CDlgModifyArray(CWnd* pParent) : CDialog(IDD_DLG_MODIFY_ARRAY, pParent), m_val(s_last)
{
    if (!kvt::FindDialogTemplate(IDD_DLG_MODIFY_ARRAY))
        kvt::RegisterDialogTemplate(IDD_DLG_MODIFY_ARRAY, MakeModifyArrayTemplate());
}

void CDlgModifyArray::TakeSourceValues()
{
    if (!m_pDoc)
        return;
    // The source keeps the array it was last made with (also in the saved
    // drawing): arraying it again starts from those values.
    for (const CBaseShape* s : m_pDoc->GetSelShapeArray()) {
        // The first selected shape that carries array values decides; the ones after it are not
        // looked at. Without such a shape m_val keeps the last accepted values.
        if (!s->HasArrayPar())
            continue;
        const CBaseShape::tagArrayPar& a = s->GetArrayPar();
        m_val.nKind = a.nKind;
        m_val.bSameText = a.bSameText;
        // The link box is not part of the stored array values: it is worked out from whether the
        // shape has linked shapes.
        m_val.bLink = s->m_vecLinkGUID.empty() ? 0 : 1;
        // Only the stored kind's values are taken over; the other kind's fields keep what s_last
        // gave them.
        if (a.nKind == 0) {
            m_val.nColumns = a.nColumns;
            m_val.nRows = a.nRows;
            m_val.fSpaceX = a.fSpaceX;
            m_val.fSpaceY = a.fSpaceY;
            m_val.bColumnFirst = a.bColumnFirst;
            m_val.bSerpentine = a.bSerpentine;
            m_val.bEdgeSpace = a.bEdgeSpace;
        } else {
            m_val.nCount = a.nCount;
            m_val.fRadius = a.fRadius;
            m_val.fStartAngle = a.fStartAngle;
            m_val.fStepAngle = a.fStepAngle;
            m_val.bReverse = a.bReverse;
            m_val.bKeepOrientation = a.bKeepOrientation;
        }
        return;
    }
}

BOOL CDlgModifyArray::OnInitDialog()
{
    // Has to come before the base class call, which copies m_val into the fields: values taken
    // later would not be seen.
    TakeSourceValues();
    CDialog::OnInitDialog();
    // The radio buttons are not part of DoDataExchange when it fills the fields, so the chosen one
    // is checked by hand, and ShowKind after it reads that state.
    if (auto* b = static_cast<CButton*>(GetDlgItem(m_val.nKind ? IDC_ARRAY_CIRCLE : IDC_ARRAY_GRID)))
        b->SetCheck(1);
    ShowKind();
    return TRUE;
}

void CDlgModifyArray::ShowKind()
{
    auto* circle = static_cast<CButton*>(GetDlgItem(IDC_ARRAY_CIRCLE));
    // The button is asked, not m_val.nKind, which follows the radio buttons only when the dialog
    // is read back.
    const bool isCircle = circle && circle->GetCheck();
    for (int id : kGridIds)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(!isCircle);
    for (int id : kCircleIds)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(isCircle);
}

void CDlgModifyArray::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The kind is read before any field, as the two flags below depend on it. When the fields are
    // filled, both flags are true and both halves get their values, so switching the kind shows
    // usable numbers.
    if (pDX->m_bSaveAndValidate)
        if (auto* circle = static_cast<CButton*>(GetDlgItem(IDC_ARRAY_CIRCLE)))
            m_val.nKind = circle->GetCheck() ? 1 : 0;
    tagValues& v = m_val;
    DDX_Check(pDX, IDC_ARRAY_LINK, v.bLink);
    DDX_Check(pDX, IDC_ARRAY_SAME_TEXT, v.bSameText);
    // Only the chosen kind's fields are checked: the others may hold anything.
    const bool grid = !pDX->m_bSaveAndValidate || v.nKind == 0;
    const bool circle = !pDX->m_bSaveAndValidate || v.nKind == 1;
    if (grid) {
        DDX_Text(pDX, IDC_ARRAY_COLUMNS, v.nColumns);
        DDV_MinMaxInt(pDX, v.nColumns, 1, 10000);
        DDX_Text(pDX, IDC_ARRAY_ROWS, v.nRows);
        DDV_MinMaxInt(pDX, v.nRows, 1, 10000);
        DDX_Text(pDX, IDC_ARRAY_SPACE_X, v.fSpaceX);
        DDV_MinMaxFloat(pDX, v.fSpaceX, -kMaxSpace, kMaxSpace);
        DDX_Text(pDX, IDC_ARRAY_SPACE_Y, v.fSpaceY);
        DDV_MinMaxFloat(pDX, v.fSpaceY, -kMaxSpace, kMaxSpace);
        DDX_Check(pDX, IDC_ARRAY_COLUMN_FIRST, v.bColumnFirst);
        DDX_Check(pDX, IDC_ARRAY_SERPENTINE, v.bSerpentine);
        DDX_Check(pDX, IDC_ARRAY_EDGE_SPACE, v.bEdgeSpace);
        DDX_Text(pDX, IDC_ARRAY_GAPS_X, v.strGapX);
        // The edge-spacing box is exchanged above, so bEdgeSpace is already the new state here;
        // with the box clear, the list may hold any text.
        CheckGapList(pDX, v.strGapX, v.bEdgeSpace != 0);
        DDX_Text(pDX, IDC_ARRAY_GAPS_Y, v.strGapY);
        CheckGapList(pDX, v.strGapY, v.bEdgeSpace != 0);
    }
    if (circle) {
        DDX_Text(pDX, IDC_ARRAY_COUNT, v.nCount);
        DDV_MinMaxInt(pDX, v.nCount, 1, 10000);
        DDX_Text(pDX, IDC_ARRAY_RADIUS, v.fRadius);
        DDV_MinMaxFloat(pDX, v.fRadius, 0.0f, 100000.0f);
        DDX_Text(pDX, IDC_ARRAY_START_ANGLE, v.fStartAngle);
        DDV_MinMaxFloat(pDX, v.fStartAngle, -360.0f, 360.0f);
        DDX_Text(pDX, IDC_ARRAY_STEP_ANGLE, v.fStepAngle);
        DDV_MinMaxFloat(pDX, v.fStepAngle, -360.0f, 360.0f);
        DDX_Check(pDX, IDC_ARRAY_REVERSE, v.bReverse);
        DDX_Check(pDX, IDC_ARRAY_KEEP_ORIENT, v.bKeepOrientation);
    }
}

void CDlgModifyArray::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    const tagValues& v = m_val;
    // Each side may be up to 10000 by itself, so the product needs a limit of its own: 10000 by
    // 10000 would be 100 million cells. A circle is limited by its count alone.
    if (v.nKind == 0 && (long long)v.nColumns * v.nRows > kMaxCells) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_ARRAY_TOO_MANY"), MB_OK);
        return;
    }
    // Stored only after all checks have passed, so a refused entry never becomes the next dialog's
    // starting values.
    s_last = v;
    if (m_pDoc) {
        if (v.nKind == 0)
            m_pDoc->ArrayCopiesWithText(v.bLink, v.bSameText, v.bEdgeSpace, v.nColumns, v.nRows, v.fSpaceX, v.fSpaceY,
                                        v.bColumnFirst, v.bSerpentine, v.strGapX, v.strGapY);
        else
            m_pDoc->ArrayCopies(v.bLink, v.bSameText, v.bReverse != 0, v.nCount, v.fRadius, v.fStartAngle, v.fStepAngle,
                                v.bKeepOrientation);
    }
    EndDialog(IDOK);
}
