/*
 * Carries the apply and refresh cycle that the concrete pages plug into. A refresh notice enables
 * the inputs, re-reads the reference points from the document and hands the checked one to the
 * virtual ShowRefPoint. An apply button first checks the number edits, then calls the page's
 * Transform, then updates the frame's lists. SetDocView must have bound a document and a view
 * before a transform can act; with either unset, the selection checks fail and the inputs are
 * disabled on refresh.
 */
#include "DlgModifyChangePage.h"

#include <QAbstractButton>
#include <QIcon>
#include <cmath>
#include <limits>

#include "BaseView.h"
#include "Button.h"
#include "Format.h"
#include "Lang.h"
#include "MainFrame.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "OrvCADDoc.h"
#include "ToolBarIcons.h"
#include "WidgetText.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDlgModifyChangePage, CDialogEx)

BEGIN_MESSAGE_MAP(CDlgModifyChangePage, CDialogEx)
ON_COMMAND(IDC_BTN_APPLY, OnApply)
ON_COMMAND(IDC_BTN_APPLY_COPY, OnApplyCopy)
END_MESSAGE_MAP()

CDlgModifyChangePage::CDlgModifyChangePage(UINT nTemplate, UINT nRefreshMsg, UINT nEnableMsg, int nFirstRef)
    : CDialogEx(nTemplate), m_nRefreshMsg(nRefreshMsg), m_nEnableMsg(nEnableMsg), m_nFirstRef(nFirstRef)
{
}

kvt::DialogTemplate CDlgModifyChangePage::BaseTemplate(int nFirstRef, int unitX, int unitY, const wchar_t* pszUnitKey)
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"", 250, 236, {}};
    t.controls = {{CtrlKind::Static, -1, 10, 33, 18, 22, L"X"},
                  {CtrlKind::Edit, IDC_EDIT_X, 30, 30, 110, 24, L"0.000"},
                  {CtrlKind::Static, -1, 10, 63, 18, 22, L"Y"},
                  {CtrlKind::Edit, IDC_EDIT_Y, 30, 60, 110, 24, L"0.000"},
                  {CtrlKind::Button, IDC_BTN_APPLY_COPY, 8, 202, 115, 28, L"IDC_BTN_APPLY_COPY"},
                  {CtrlKind::Button, IDC_BTN_APPLY, 128, 202, 115, 28, L"IDC_BTN_APPLY"}};
    if (unitX)
        t.controls.push_back({CtrlKind::Static, unitX, 145, 33, 60, 22, pszUnitKey});
    if (unitY)
        t.controls.push_back({CtrlKind::Static, unitY, 145, 63, 60, 22, pszUnitKey});
    // Reference points in the document's order, laid out where they lie on
    // the selection rectangle.
    static const int kCol[9] = {0, 0, 0, 1, 2, 2, 2, 1, 1};
    static const int kRow[9] = {2, 1, 0, 0, 0, 1, 2, 2, 1};
    // Index 0 is bottom left, and the numbers run up the left side, along the top, down the right
    // side and back to bottom middle (7), with the centre last (8). Index 5 has column 2 and row
    // 1, so it lands at x 95 + 48 = 143, y 122 + 24 = 146.
    for (int i = 0; i < 9; ++i)
        t.controls.push_back({CtrlKind::CheckBox, nFirstRef + i, 95 + kCol[i] * 24, 122 + kRow[i] * 24, 22, 22, L""});
    return t;
}

void CDlgModifyChangePage::SetButtonPicture(CWnd* pDlg, int nID, const char* pszIcon, const wchar_t* pszTipKey,
                                            bool bDown)
{
    CWnd* w = pDlg ? pDlg->GetDlgItem(nID) : nullptr;
    if (!w)
        return;
    // Needed before the QIcon below is built, since its path points into these resources.
    RegisterCommandIcons();  // the pictures' resources
    // The lambda captures locals by reference, so it has to finish before this function returns.
    kvt::OnUiVoid([&] {
        auto* b = qobject_cast<QAbstractButton*>(w->GetWidget());
        if (!b)
            return;
        b->setIcon(QIcon(QString::fromLatin1(pszIcon)));
        b->setIconSize(QSize(20, 20));
        // Must precede setChecked, which Qt ignores on a button that is not checkable.
        b->setCheckable(true);
        b->setChecked(bDown);
        b->setToolTip(kvt::ToQString(CLang::Instance()->GetString(pszTipKey).GetString()));
        b->repaint();
    });
}

void CDlgModifyChangePage::SetDocView(COrvCADDoc* pDoc, CBaseView* pView)
{
    // Only stores the pointers: inputs and reference points still reflect the earlier binding
    // until RefreshFromSelection runs.
    m_pDoc = pDoc;
    m_pView = pView;
}

BOOL CDlgModifyChangePage::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // Starts on the centre point, so GetCheckedRef has an answer before the first click.
    CheckRef(8);
    EnableInputs(false);
    return TRUE;
}

// The message numbers and the first reference id are set per object by the constructor, so they
// are compared here instead of sitting in the class-wide message map. Everything else goes on to
// the base class, and through it to the map.
BOOL CDlgModifyChangePage::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The page's own notice numbers and its reference boxes.
    if (message == m_nRefreshMsg) {
        *pResult = OnRefreshMsg(wParam, lParam);
        return TRUE;
    }
    if (message == m_nEnableMsg) {
        *pResult = OnEnableMsg(wParam, lParam);
        return TRUE;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        const UINT id = LOWORD(wParam);
        if (id >= UINT(m_nFirstRef) && id < UINT(m_nFirstRef + 9)) {
            OnRefClicked(id);
            *pResult = 0;
            return TRUE;
        }
    }
    return CDialogEx::OnWndMsg(message, wParam, lParam, pResult);
}

LRESULT CDlgModifyChangePage::OnRefreshMsg(WPARAM, LPARAM)
{
    RefreshFromSelection();
    return 0;
}

LRESULT CDlgModifyChangePage::OnEnableMsg(WPARAM, LPARAM lParam)
{
    // Exactly 1 enables; any other value disables. The selection is not looked at here, unlike in
    // RefreshFromSelection.
    EnableInputs(lParam == 1);
    return 0;
}

void CDlgModifyChangePage::EnableInputs(bool bEnable)
{
    std::vector<int> ids = {IDC_EDIT_X, IDC_EDIT_Y, IDC_BTN_APPLY, IDC_BTN_APPLY_COPY};
    for (int i = 0; i < 9; ++i)
        ids.push_back(m_nFirstRef + i);
    for (int id : ExtraInputs())
        ids.push_back(id);
    // Ids without a control on this page are skipped.
    for (int id : ids)
        if (CWnd* w = GetDlgItem(id))
            w->EnableWindow(bEnable);
}

int CDlgModifyChangePage::GetCheckedRef() const
{
    for (int i = 0; i < 9; ++i)
        if (IsChecked(m_nFirstRef + i))
            return i;
    return -1;
}

void CDlgModifyChangePage::CheckRef(int nIndex)
{
    for (int i = 0; i < 9; ++i)
        SetChecked(m_nFirstRef + i, i == nIndex);
}

void CDlgModifyChangePage::OnRefClicked(UINT nID)
{
    // Sets the state outright instead of toggling, so clicking the box that is already checked
    // keeps it checked.
    CheckRef(int(nID) - m_nFirstRef);
    ShowRefPoint(GetCheckedRef());
}

bool CDlgModifyChangePage::HasUsableSelection() const
{
    return m_pDoc && m_pDoc->HasSelection(1, true) && HasTracker();
}

bool CDlgModifyChangePage::HasTracker() const
{
    return m_pView && m_pView->HasSelectedTracker();
}

void CDlgModifyChangePage::RefreshFromSelection()
{
    EnableInputs(HasUsableSelection());
    ReadRefPoints(true);
    const int k = GetCheckedRef();
    if (k < 0)
        return;
    // If several boxes were checked, GetCheckedRef returned the lowest, and this clears the
    // others.
    CheckRef(k);
    ShowRefPoint(k);
}

void CDlgModifyChangePage::ReadRefPoints(bool bOffsets)
{
    // Cleared before the document test, so an unbound page ends with empty lists; callers must
    // check their index against the size. Without bOffsets the offsets stay empty too.
    m_vecRefPoints.clear();
    m_vecRefOffsets.clear();
    if (!m_pDoc)
        return;
    // The view's own edits of the selection do not tell the document.
    m_pDoc->UpdateSelectionRect();
    m_pDoc->GetReferencePointList(m_vecRefPoints);
    if (bOffsets)
        m_pDoc->GetReferenceOffsetList(m_vecRefOffsets);
}

void CDlgModifyChangePage::FollowSelection()
{
    // The document calls below write through raw pointers, so both lists need their nine elements
    // first. No edit text is touched.
    m_vecRefPoints.assign(9, {});
    m_vecRefOffsets.assign(9, {});
    if (!m_pDoc)
        return;
    m_pDoc->GetReferencePoints(m_vecRefPoints.data());
    m_pDoc->GetReferenceOffsets(m_vecRefOffsets.data());
}

bool CDlgModifyChangePage::DuplicateCopies(bool bSelect)
{
    // Copies only where the transform can act: stacked untouched copies
    // would be marked twice.
    if (!m_pDoc || !HasTracker())
        return false;
    // An empty result counts as failure, which makes the callers stop before they transform the
    // originals in place of copies.
    return !m_pDoc->DuplicateSelection(bSelect ? 1 : 0).empty();
}

void CDlgModifyChangePage::OnApply()
{
    if (!InputsAreNumbers())
        return;
    Transform(false);
    // Runs even when Transform gave up early, as it returns no result.
    ShowTransformed();
}

void CDlgModifyChangePage::OnApplyCopy()
{
    if (!InputsAreNumbers())
        return;
    Transform(true);
    ShowTransformed();
}

bool CDlgModifyChangePage::InputsAreNumbers()
{
    for (int id : {IDC_EDIT_X, IDC_EDIT_Y, IDC_EDIT_ANGLE}) {
        // The angle edit exists on some pages only; a missing control gives null and is passed
        // over.
        CWnd* w = GetDlgItem(id);
        if (w && !std::isfinite(GetFloat(id))) {
            AfxMessageBox(CLang::Instance()->GetString(L"AFX_IDP_PARSE_REAL"), MB_ICONEXCLAMATION);
            w->SetFocus();
            return false;
        }
    }
    return true;
}

void CDlgModifyChangePage::ShowTransformed()
{
    // Every page's transform moves the selection: the property pane shows
    // its new place and size (the object list its rows).
    if (auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        frame->RefreshObjectList(2);
}

float CDlgModifyChangePage::GetFloat(int nID) const
{
    CString text;
    GetDlgItemText(nID, text);
    // Text that is no finite number, in whole (blanks around aside), gives
    // NaN, which every transform refuses.
    text.Trim();
    const wchar_t* end = nullptr;
    const float v = float(kvt::ParseDouble(text.GetString(), &end));
    // The parser must have stopped at the terminator: 12.5 is accepted, while 12.5a leaves the end
    // pointer on the a and gives NaN, as does an empty text.
    const bool whole = !text.IsEmpty() && end && *end == 0;
    return whole && std::isfinite(v) ? v : std::numeric_limits<float>::quiet_NaN();
}

void CDlgModifyChangePage::SetFloat(int nID, double value)
{
    CString text;
    // Rounds to three decimals: 12.34567 is shown as 12.346.
    text.Format(L"%5.3f", value);
    SetDlgItemText(nID, text);
}

bool CDlgModifyChangePage::IsChecked(int nID) const
{
    // A missing control, or one that is no button, casts to null and reads as unchecked.
    auto* b = dynamic_cast<CButton*>(GetDlgItem(nID));
    return b && b->GetCheck() != 0;
}

void CDlgModifyChangePage::SetChecked(int nID, bool bCheck)
{
    if (auto* b = dynamic_cast<CButton*>(GetDlgItem(nID)))
        b->SetCheck(bCheck ? 1 : 0);
}
