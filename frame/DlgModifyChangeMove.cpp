/*
 * Turns the typed X and Y into one displacement and moves the selection, or fresh copies of it, by
 * that. With the relative box clear the edits hold a target position for the checked reference
 * point, and the displacement is the target minus that point; with it set they are the
 * displacement itself. Refreshes therefore write to the edits in absolute mode only.
 */
#include "DlgModifyChangeMove.h"

#include <cmath>

#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangeMove, CDlgModifyChangePage)

BEGIN_MESSAGE_MAP(CDlgModifyChangeMove, CDlgModifyChangePage)
ON_COMMAND(IDC_CHK_RELATIVE, OnRelative)
END_MESSAGE_MAP()

namespace {

struct CMoveTemplate {
    CMoveTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t = CDlgModifyChangePage::BaseTemplate(IDC_REF_FIRST, 1384, 1252, L"IDC_STATIC_MM");
        t.controls.push_back({CtrlKind::Static, 1429, 10, 6, 230, 22, L"IDC_STATIC_POST"});
        t.controls.push_back({CtrlKind::CheckBox, IDC_CHK_RELATIVE, 10, 92, 230, 24, L"IDC_CHK_RELATIVE_POS"});
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE_MOVE, t);
    }
};

}  // namespace

CDlgModifyChangeMove::CDlgModifyChangeMove()
    : CDlgModifyChangePage(IDD_MODIFYCHANGE_MOVE, WM_MODIFYPAGE_REFRESH_MOVE, WM_MODIFYPAGE_ENABLE_MOVE, IDC_REF_FIRST)
{
    static CMoveTemplate s_template;
}

void CDlgModifyChangeMove::ShowRefPoint(int k)
{
    // Comes before the early return so that relative mode, which leaves the typed distances alone,
    // still gets its inputs enabled or disabled.
    EnableInputs(HasUsableSelection());
    if (IsChecked(IDC_CHK_RELATIVE) || k < 0 || k >= int(m_vecRefPoints.size()))
        return;
    SetFloat(IDC_EDIT_X, m_vecRefPoints[k].x);
    SetFloat(IDC_EDIT_Y, m_vecRefPoints[k].y);
}

void CDlgModifyChangeMove::OnRelative()
{
    // Zeros are the neutral distance for relative mode; in absolute mode ShowRefPoint overwrites
    // them at once if a reference point is known.
    SetDlgItemText(IDC_EDIT_X, L"0");
    SetDlgItemText(IDC_EDIT_Y, L"0");
    ShowRefPoint(GetCheckedRef());
}

void CDlgModifyChangeMove::Transform(bool bCopy)
{
    if (!m_pDoc || !HasTracker())
        return;
    const float x = GetFloat(IDC_EDIT_X), y = GetFloat(IDC_EDIT_Y);
    float dx = x, dy = y;
    if (!IsChecked(IDC_CHK_RELATIVE)) {
        ReadRefPoints(true);  // the view may have moved the shapes since
        const int k = GetCheckedRef();
        if (k < 0 || k >= int(m_vecRefPoints.size()))
            return;
        // A point at (10, 20) with (15, 20) typed gives a move of (5, 0). A NaN from GetFloat
        // carries through the subtraction and is caught by the check below.
        dx = x - m_vecRefPoints[k].x;
        dy = y - m_vecRefPoints[k].y;
    }
    if (!std::isfinite(dx) || !std::isfinite(dy))
        return;
    if (bCopy && !DuplicateCopies())
        return;
    m_pDoc->MoveSelection(dx, dy, !bCopy);
    FollowSelection();  // the texts stay as typed
}
