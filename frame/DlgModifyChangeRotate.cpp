/*
 * Turns the selection, or fresh copies of it, by the typed angle about a centre. The centre is
 * either the typed position or, with the relative box set, the selection's own centre plus the
 * typed offset. ShowRefPoint fills the edits from the list that matches the mode, so what a
 * refresh or a click shows can be applied as it stands.
 */
#include "DlgModifyChangeRotate.h"

#include <cmath>

#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangeRotate, CDlgModifyChangePage)

BEGIN_MESSAGE_MAP(CDlgModifyChangeRotate, CDlgModifyChangePage)
ON_COMMAND(IDC_CHK_RELATIVE, OnRelative)
END_MESSAGE_MAP()

namespace {

struct CRotateTemplate {
    CRotateTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t = CDlgModifyChangePage::BaseTemplate(IDC_REF_ROTATE_FIRST, 1384, 1252, L"IDC_STATIC_MM");
        t.controls.push_back({CtrlKind::Static, 1431, 10, 6, 230, 22, L"IDC_STATIC_CENT"});
        t.controls.push_back({CtrlKind::Static, 1430, 160, 92, 80, 22, L"IDC_STATIC_ANG"});
        t.controls.push_back({CtrlKind::Edit, IDC_EDIT_ANGLE, 160, 116, 60, 24, L"0.000"});
        t.controls.push_back({CtrlKind::Static, 1343, 224, 118, 20, 22, L"IDC_STATIC_RING_DEGREE"});
        t.controls.push_back({CtrlKind::CheckBox, IDC_CHK_RELATIVE, 10, 92, 150, 24, L"IDC_CHK_RELATIVE_POS"});
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE_ROTATE, t);
    }
};

}  // namespace

CDlgModifyChangeRotate::CDlgModifyChangeRotate()
    : CDlgModifyChangePage(IDD_MODIFYCHANGE_ROTATE, WM_MODIFYPAGE_REFRESH_ROTATE, WM_MODIFYPAGE_ENABLE_ROTATE,
                           IDC_REF_ROTATE_FIRST)
{
    static CRotateTemplate s_template;
}

void CDlgModifyChangeRotate::ShowRefPoint(int k)
{
    // The offsets are filled only by ReadRefPoints(true) or FollowSelection; after a read without
    // them the list is empty and the edits keep their text.
    const std::vector<tagPOINTF>& pts = IsChecked(IDC_CHK_RELATIVE) ? m_vecRefOffsets : m_vecRefPoints;
    if (k < 0 || k >= int(pts.size()))
        return;
    SetFloat(IDC_EDIT_X, pts[k].x);
    SetFloat(IDC_EDIT_Y, pts[k].y);
}

void CDlgModifyChangeRotate::OnRelative()
{
    // Switches the edits between the two lists already held; the document is not read again.
    ShowRefPoint(GetCheckedRef());
}

void CDlgModifyChangeRotate::Transform(bool bCopy)
{
    if (!m_pDoc || !HasTracker())
        return;
    const float x = GetFloat(IDC_EDIT_X), y = GetFloat(IDC_EDIT_Y);
    // A centre out of range is refused whole: turning about another centre
    // than the one typed would put the shapes where nobody asked.
    if (!(std::fabs(x) <= kMaxCentre && std::fabs(y) <= kMaxCentre)) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_TIPS_ROTATE_RANGLE"), MB_OK);
        return;
    }
    const bool relative = IsChecked(IDC_CHK_RELATIVE);
    tagPOINTF c{x, y};
    if (relative) {
        tagPOINTF sc;
        // Brings the rectangle up to date before the centre is taken. A selection centred on (50,
        // 30) with (10, 0) typed turns about (60, 30).
        m_pDoc->UpdateSelectionRect();
        m_pDoc->GetSelectionCenter(sc);
        c = {sc.x + x, sc.y + y};
    }
    const float angle = GetFloat(IDC_EDIT_ANGLE);
    if (!std::isfinite(angle))
        return;
    // The centre and the angle are settled by now, so copies appear only when the turn can go
    // ahead.
    if (bCopy && !DuplicateCopies())
        return;
    m_pDoc->RotateSelection(double(angle), c, !bCopy);
    if (relative) {
        FollowSelection();
    }
    m_pDoc->RefreshTransformPages(1, 1);
}
