/*
 * Scales the bound document's selection about the checked reference point, then flips it about the
 * same point. The two edits hold percentages and, while the lock is on, copy each other's text.
 * The picture buttons only change member flags and repaint, so the document stays untouched until
 * the base class's OnApply or OnApplyCopy calls Transform. A refresh does not rewrite the
 * percentages, as the inherited ShowRefPoint does nothing here.
 */
#include "DlgModifyChangeMirror.h"

#include <cmath>

#include "Lang.h"
#include "MsgBox.h"
#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangeMirror, CDlgModifyChangePage)

BEGIN_MESSAGE_MAP(CDlgModifyChangeMirror, CDlgModifyChangePage)
ON_COMMAND(IDC_BTN_LOCK, OnLock)
ON_COMMAND(IDC_BTN_MIRROR_X, OnMirrorX)
ON_COMMAND(IDC_BTN_MIRROR_Y, OnMirrorY)
ON_EN_CHANGE(IDC_EDIT_X, OnXChanged)
ON_EN_CHANGE(IDC_EDIT_Y, OnYChanged)
END_MESSAGE_MAP()

namespace {

struct CMirrorTemplate {
    CMirrorTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t = CDlgModifyChangePage::BaseTemplate(IDC_REF_FIRST, 0, 0, L"");
        t.controls.push_back({CtrlKind::Static, 1404, 10, 6, 230, 22, L"IDC_STATIC_RATIO"});
        t.controls.push_back({CtrlKind::Button, IDC_BTN_LOCK, 150, 43, 30, 30, L""});
        t.controls.push_back({CtrlKind::Static, 1434, 10, 92, 230, 22, L"IDC_STATIC_OBJECT"});
        t.controls.push_back({CtrlKind::Button, IDC_BTN_MIRROR_X, 10, 120, 40, 34, L""});
        t.controls.push_back({CtrlKind::Button, IDC_BTN_MIRROR_Y, 10, 160, 40, 34, L""});
        // BaseTemplate fills both edits with 0.000, which as a percentage would scale to nothing;
        // 100 keeps the size.
        for (kvt::DialogControl& c : t.controls)
            if (c.id == IDC_EDIT_X || c.id == IDC_EDIT_Y)
                c.text = L"100";
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE_MIRROR, t);
    }
};

}  // namespace

CDlgModifyChangeMirror::CDlgModifyChangeMirror()
    : CDlgModifyChangePage(IDD_MODIFYCHANGE_MIRROR, WM_MODIFYPAGE_REFRESH_MIRROR, WM_MODIFYPAGE_ENABLE_MIRROR,
                           IDC_REF_FIRST)
{
    // A function-local static is built once, so the first page object registers the template and
    // later ones reuse it.
    static CMirrorTemplate s_template;
}

BOOL CDlgModifyChangeMirror::OnInitDialog()
{
    // Has to come first: it disables every input, which would undo the enabling below. The lock,
    // mirror and apply buttons stay disabled until a refresh or enable notice.
    CDlgModifyChangePage::OnInitDialog();
    // The percentages can be typed ahead of the first selection.
    for (int id : {IDC_EDIT_X, IDC_EDIT_Y})
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(TRUE);
    m_bLock = 1;
    ShowButtons();
    return TRUE;
}

void CDlgModifyChangeMirror::ShowButtons()
{
    SetButtonPicture(this, IDC_BTN_LOCK, m_bLock ? ":/icons/kvt/lock-ratio.svg" : ":/icons/kvt/lock-none.svg",
                     L"IDS_TRANSFORM_LOCK", m_bLock != 0);
    SetButtonPicture(this, IDC_BTN_MIRROR_X, ":/icons/kvt/mirror-x.svg", L"IDS_TRANSFORM_MIRROR_X",
                     (m_nMirror & 1) != 0);
    SetButtonPicture(this, IDC_BTN_MIRROR_Y, ":/icons/kvt/mirror-y.svg", L"IDS_TRANSFORM_MIRROR_Y",
                     (m_nMirror & 2) != 0);
}

void CDlgModifyChangeMirror::OnLock()
{
    // Turning the lock on does not level the two edits; that waits for the next change of either
    // text.
    m_bLock = m_bLock ? 0 : 1;
    ShowButtons();
}

void CDlgModifyChangeMirror::OnMirrorX()
{
    // Toggles bit 0 alone: flags 3 become 2, and a second click gives 3 again.
    m_nMirror ^= 1;
    ShowButtons();
}

void CDlgModifyChangeMirror::OnMirrorY()
{
    m_nMirror ^= 2;
    ShowButtons();
}

void CDlgModifyChangeMirror::OnXChanged()
{
    CString x, y;
    GetDlgItemText(IDC_EDIT_X, x);
    GetDlgItemText(IDC_EDIT_Y, y);
    // Comparing first ends the echo: should setting Y raise its own change notice, OnYChanged
    // finds equal texts and writes nothing. Texts are compared, not values, so 50 and 50.0 differ.
    if (m_bLock && x != y)
        SetDlgItemText(IDC_EDIT_Y, x);
}

void CDlgModifyChangeMirror::OnYChanged()
{
    CString x, y;
    GetDlgItemText(IDC_EDIT_X, x);
    GetDlgItemText(IDC_EDIT_Y, y);
    if (m_bLock && x != y)
        SetDlgItemText(IDC_EDIT_X, y);
}

void CDlgModifyChangeMirror::Transform(bool bCopy)
{
    if (!m_pDoc || !HasTracker())
        return;
    const float sx = GetFloat(IDC_EDIT_X) / 100, sy = GetFloat(IDC_EDIT_Y) / 100;
    Gdiplus::RectF r{};
    m_pDoc->UpdateSelectionRect();
    m_pDoc->GetSelectionRect(r);
    // With a side of 200, 50 % gives 100 and passes, 0 % gives 0 and is refused, and 20000 % gives
    // 40000, over kMaxSide. A side already below kMinSide, such as the height of a level line,
    // skips the lower limit, or it could not be scaled at all.
    auto refused = [](float side, float f) {
        return !std::isfinite(f) || (side >= kMinSide && side * f <= kMinSide) || side * f > kMaxSide;
    };
    if (refused(r.Width, sx) || refused(r.Height, sy)) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDC_STATIC_EXCEEDING_WINDOW_RANGE"), MB_OK);
        return;
    }
    ReadRefPoints(false);
    const int k = GetCheckedRef();
    if (k < 0 || k >= int(m_vecRefPoints.size()))
        return;
    // Taken by value before any copying, so the scaling and the flip share one fixed point
    // whatever happens to the list.
    const tagPOINTF p = m_vecRefPoints[k];
    // Copies are made only after every check has passed, so refused input leaves no stray
    // duplicates.
    if (bCopy && !DuplicateCopies())
        return;
    m_pDoc->ResizeSelection(p, sx, sy, !bCopy);
    if (m_nMirror)
        m_pDoc->MirrorSelection(p, unsigned(m_nMirror), false, !bCopy);
    m_pDoc->UpdateSelectionRect();
}
