/*
 * Shows the selection's width and height for editing and scales the selection to the typed values
 * about the checked reference point. RefreshFromSelection fills the two fields; typing in one runs
 * KeepProportion, which rewrites the other while the lock is on. Transform then turns the typed
 * sizes into factors of the current rectangle. Both directions write to the same fields, so
 * m_bEchoing has to be set around each write the page makes itself.
 */
#include "DlgModifyChangeSize.h"

#include <cmath>

#include "OrvCADDoc.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangeSize, CDlgModifyChangePage)

BEGIN_MESSAGE_MAP(CDlgModifyChangeSize, CDlgModifyChangePage)
ON_COMMAND(IDC_BTN_LOCK, OnLock)
ON_EN_CHANGE(IDC_EDIT_X, OnWidthChanged)
ON_EN_CHANGE(IDC_EDIT_Y, OnHeightChanged)
END_MESSAGE_MAP()

namespace {

// A side no larger than this has no size to scale.
constexpr float kNoSize = 1.1920929e-7f;

struct CSizeTemplate {
    CSizeTemplate()
    {
        using kvt::CtrlKind;
        kvt::DialogTemplate t = CDlgModifyChangePage::BaseTemplate(IDC_REF_FIRST, 1384, 1252, L"IDC_STATIC_MM");
        t.controls.push_back({CtrlKind::Static, 1216, 10, 6, 230, 22, L"IDC_STATIC_SIZE"});
        t.controls.push_back({CtrlKind::Button, IDC_BTN_LOCK, 205, 43, 30, 30, L""});
        kvt::RegisterDialogTemplate(IDD_MODIFYCHANGE_SIZE, t);
    }
};

}  // namespace

CDlgModifyChangeSize::CDlgModifyChangeSize()
    : CDlgModifyChangePage(IDD_MODIFYCHANGE_SIZE, WM_MODIFYPAGE_REFRESH_SIZE, WM_MODIFYPAGE_ENABLE_SIZE, IDC_REF_FIRST)
{
    // The function-local static registers the template once, when the first page is constructed.
    static CSizeTemplate s_template;
}

BOOL CDlgModifyChangeSize::OnInitDialog()
{
    CDlgModifyChangePage::OnInitDialog();
    SetButtonPicture(this, IDC_BTN_LOCK, ":/icons/kvt/lock-ratio.svg", L"IDS_TRANSFORM_LOCK", m_bLock != 0);
    return TRUE;
}

void CDlgModifyChangeSize::RefreshFromSelection()
{
    // The base refresh comes first; the sizes then go over whatever it left in the X and Y fields.
    CDlgModifyChangePage::RefreshFromSelection();
    Gdiplus::RectF r{};
    if (!m_pDoc || GetCheckedRef() < 0)
        return;
    m_pDoc->GetSelectionRect(r);
    m_bEchoing = true;
    SetFloat(IDC_EDIT_X, r.Width);
    SetFloat(IDC_EDIT_Y, r.Height);
    m_bEchoing = false;
}

void CDlgModifyChangeSize::OnLock()
{
    m_bLock = m_bLock ? 0 : 1;
    SetButtonPicture(this, IDC_BTN_LOCK, m_bLock ? ":/icons/kvt/lock-ratio.svg" : ":/icons/kvt/lock-none.svg",
                     L"IDS_TRANSFORM_LOCK", m_bLock != 0);
}

void CDlgModifyChangeSize::OnWidthChanged()
{
    KeepProportion(true);
}

void CDlgModifyChangeSize::OnHeightChanged()
{
    KeepProportion(false);
}

// Works from the selection's present rectangle, not from the other field's old text, so rounding
// does not build up while typing. For a selection of 40 by 20, a typed width of 60 writes a height
// of 60 * 20 / 40 = 30.
void CDlgModifyChangeSize::KeepProportion(bool bFromWidth)
{
    if (!m_bLock || m_bEchoing || !m_pDoc)
        return;
    Gdiplus::RectF r{};
    m_pDoc->GetSelectionRect(r);
    // Either side is a divisor below. The negated test also turns away NaN.
    if (!(r.Width > 1e-4f && r.Height > 1e-4f))
        return;
    const float typed = GetFloat(bFromWidth ? IDC_EDIT_X : IDC_EDIT_Y);
    if (!std::isfinite(typed))
        return;
    m_bEchoing = true;
    if (bFromWidth)
        SetFloat(IDC_EDIT_Y, double(typed) * r.Height / r.Width);
    else
        SetFloat(IDC_EDIT_X, double(typed) * r.Width / r.Height);
    m_bEchoing = false;
}

void CDlgModifyChangeSize::Transform(bool bCopy)
{
    if (!m_pDoc || !HasTracker())
        return;
    ReadRefPoints(true);  // the view may have changed the shapes since
    const int k = GetCheckedRef();
    if (k < 0 || k >= int(m_vecRefPoints.size()))
        return;
    Gdiplus::RectF r{};
    m_pDoc->GetSelectionRect(r);
    // A side without size keeps it (a line stays a line): dividing by it
    // would blow the shapes up.
    const float sx = r.Width > kNoSize ? GetFloat(IDC_EDIT_X) / r.Width : 1.0f;
    // A height of 20 with 30 typed gives 1.5.
    const float sy = r.Height > kNoSize ? GetFloat(IDC_EDIT_Y) / r.Height : 1.0f;
    const tagPOINTF p = m_vecRefPoints[k];
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    // Copies are made only after every check has passed, so bad input leaves no duplicate behind.
    if (bCopy && !DuplicateCopies())
        return;
    m_pDoc->ResizeSelection(p, sx, sy, !bCopy);
    m_pDoc->RefreshTransformPages(1, 1);
}
