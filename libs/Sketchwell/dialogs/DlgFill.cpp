/*
 * Edits the settings of a hatch fill in m_par, showing two line sets side by side and the outline
 * options below them. SetParam has to fill m_par before the dialog opens, as DoDataExchange copies
 * it to the controls and back. DoFill then hands m_par to the document, while the delete button
 * removes the fill and closes the dialog at once.
 */
#include "DlgFill.h"

#include "BaseDoc.h"
#include "DataExchange.h"
#include "DialogTemplate.h"

namespace {

enum : int {
    IDC_FILL_OUTLINE = 1421,
    IDC_FILL_OUTLINE_FIRST,
    IDC_FILL_KEEP_SEPARATE,
    IDC_FILL_DELETE,
    IDC_FILL_SET0 = 1430,  // per set: enable, angle, spacing, edge offset, both ways, angle step
};
constexpr int kSetFields = 6;
constexpr int kShownSets = 2;

// Ten ids are set apart for each set, so the edge offset (field 3) of the second set is 1430 + 10
// + 3 = 1443. A field number of 10 or more would run into the next set.
int SetCtrl(int set, int field)
{
    return IDC_FILL_SET0 + set * 10 + field;
}

kvt::DialogTemplate MakeTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDS_TYPENAME_FILLED", 420, 330, {}};
    const wchar_t* labels[] = {L"IDS_FILL_ANGLE", L"IDS_FILL_SPACING", L"IDS_FILL_EDGE_OFFSET", L"IDS_FILL_ANGLE_STEP"};
    for (int set = 0; set < kShownSets; ++set) {
        const int x = 10 + set * 205;
        t.controls.push_back({CtrlKind::GroupBox, -1, x, 8, 195, 190, set ? L"IDS_FILL_SET2" : L"IDS_FILL_SET1"});
        t.controls.push_back({CtrlKind::CheckBox, SetCtrl(set, 0), x + 10, 30, 175, 20, L"IDS_FILL_ENABLE"});
        // The fields that take a number, in the order of labels; field 4 is the both-ways check
        // box, placed below them.
        const int edits[] = {1, 2, 3, 5};
        for (int i = 0; i < 4; ++i) {
            t.controls.push_back({CtrlKind::Static, -1, x + 10, 60 + i * 30, 95, 20, labels[i]});
            t.controls.push_back({CtrlKind::Edit, SetCtrl(set, edits[i]), x + 110, 58 + i * 30, 75, 22, L""});
        }
        t.controls.push_back({CtrlKind::CheckBox, SetCtrl(set, 4), x + 10, 176, 175, 20, L"IDS_FILL_BIDIRECTIONAL"});
    }
    t.controls.push_back({CtrlKind::CheckBox, IDC_FILL_OUTLINE, 10, 208, 400, 20, L"IDS_FILL_OUTLINE"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_FILL_OUTLINE_FIRST, 10, 232, 400, 20, L"IDS_FILL_OUTLINE_FIRST"});
    t.controls.push_back({CtrlKind::CheckBox, IDC_FILL_KEEP_SEPARATE, 10, 256, 400, 20, L"IDS_FILL_KEEP_SEPARATE"});
    t.controls.push_back({CtrlKind::Button, IDC_FILL_DELETE, 10, 292, 130, 26, L"IDS_FILL_DELETE"});
    t.controls.push_back({CtrlKind::Button, IDOK, 220, 292, 90, 26, L"IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 320, 292, 90, 26, L"IDCANCEL"});
    return t;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgFill, CDialog)
ON_BN_CLICKED(IDC_FILL_DELETE, OnDeleteFill)
END_MESSAGE_MAP()

CDlgFill::CDlgFill(CWnd* pParent) : CDialog(IDD_DLG_FILL, pParent)
{
    // Registered by the first dialog made; later ones find the template under its id.
    if (!kvt::FindDialogTemplate(IDD_DLG_FILL))
        kvt::RegisterDialogTemplate(IDD_DLG_FILL, MakeTemplate());
}

void CDlgFill::SetParam(const FILLED_PARS& par, int nReserved)
{
    (void)nReserved;
    m_par = par;
}

BOOL CDlgFill::OnInitDialog()
{
    return CDialog::OnInitDialog();
}

void CDlgFill::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    int outline = m_par.HasOutline() ? 1 : 0;
    DDX_Check(pDX, IDC_FILL_OUTLINE, outline);
    // Only bit 0 stands for the check box; the other bits of nOutline pass through unchanged.
    m_par.nOutline = (m_par.nOutline & ~1) | outline;
    DDX_Check(pDX, IDC_FILL_OUTLINE_FIRST, m_par.nOutlineFirst);
    DDX_Check(pDX, IDC_FILL_KEEP_SEPARATE, m_par.nKeepSeparate);
    for (int set = 0; set < kShownSets; ++set) {
        tagHatchSet& h = m_par.sets[set];
        DDX_Check(pDX, SetCtrl(set, 0), h.bEnable);
        DDX_Text(pDX, SetCtrl(set, 1), h.dAngle);
        DDV_MinMaxDouble(pDX, h.dAngle, -360.0, 360.0);
        DDX_Text(pDX, SetCtrl(set, 2), h.dSpacing);
        // Closer lines than this would make millions of lines on a field.
        DDV_MinMaxDouble(pDX, h.dSpacing, 0.001, 100.0);
        DDX_Text(pDX, SetCtrl(set, 3), h.dEdgeOffset);
        DDV_MinMaxDouble(pDX, h.dEdgeOffset, -10.0, 10.0);
        DDX_Check(pDX, SetCtrl(set, 4), h.nBidirectional);
        DDX_Text(pDX, SetCtrl(set, 5), h.dAngleStep);
        DDV_MinMaxDouble(pDX, h.dAngleStep, -360.0, 360.0);
        // Has no control of its own: it follows the angle step, so 0 turns the option off and 15
        // or -15 turns it on.
        h.nAngleStepOption = h.dAngleStep != 0 ? 1 : 0;
    }
    static_assert(kSetFields == 6);
}

void CDlgFill::DoFill()
{
    // The document refills what is filled and fills the rest.
    if (m_pDoc)
        m_pDoc->SetFillParam(m_par, m_bEditFill);
}

void CDlgFill::OnDeleteFill()
{
    // The fields are read first because the delete needs the keep-separate box; a value out of
    // range leaves the dialog open and the fill in place.
    if (!UpdateData(TRUE))
        return;
    if (m_pDoc)
        m_pDoc->DeleteFill(m_par.nKeepSeparate != 0);
    m_nFillDelay = 0;  // nothing left to fill
    EndDialog(IDOK);
}
