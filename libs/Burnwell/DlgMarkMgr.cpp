#include "DlgMarkMgr.h"

#include "BurnwellIds.h"
#include "Button.h"
#include "DialogTemplates.h"
#include "ListBox.h"

namespace {
kvt::DialogTemplate MakeMarkMgrTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"", 205, 600, {}};
    t.controls = {
        {CtrlKind::ListBox, IDC_MGR_PENLIST, 2, 2, 200, 560, L""},
        {CtrlKind::CheckBox, IDC_MGR_DEFAULT, 2, 570, 200, 20, L"IDS_MGR_USE_DEFAULT"},
    };
    return t;
}
}  // namespace

IMPLEMENT_DYNAMIC(CDlgMarkMgr, CDialog)

BEGIN_MESSAGE_MAP(CDlgMarkMgr, CDialog)
ON_WM_SIZE()
ON_BN_CLICKED(IDC_MGR_DEFAULT, OnDefaultClicked)
ON_LBN_SELCHANGE(IDC_MGR_PENLIST, OnPenSelected)
END_MESSAGE_MAP()

CDlgMarkMgr::CDlgMarkMgr() : CDialog(IDD_DLG_MARKMGR)
{
    RegisterTemplateOnce(IDD_DLG_MARKMGR, MakeMarkMgrTemplate);
}

BOOL CDlgMarkMgr::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return CDialog::Create(nIDTemplate, pParentWnd);
}

BOOL CDlgMarkMgr::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillList();
    return TRUE;
}

void CDlgMarkMgr::OnSize(UINT, int cx, int cy)
{
    const int kCheckHeight = 20, kGap = 2;
    CWnd* list = GetDlgItem(IDC_MGR_PENLIST);
    CWnd* check = GetDlgItem(IDC_MGR_DEFAULT);
    if (!list || !check || cx <= 2 * kGap || cy <= kCheckHeight + 3 * kGap)
        return;
    list->MoveWindow(kGap, kGap, cx - 2 * kGap, cy - kCheckHeight - 3 * kGap);
    check->MoveWindow(kGap, cy - kCheckHeight - kGap, cx - 2 * kGap, kCheckHeight);
}

CString CDlgMarkMgr::PenText(int pen, const tagPenPar& par)
{
    CString text;
    text.Format(L"%c %2d  %s  %.0f mm/s  %.0f%%  %.0f kHz", par.nEnable == 1 ? L'+' : L'-', pen,
                par.strName.GetString(), par.fSpeed, par.fPower, par.fFreq);
    return text;
}

void CDlgMarkMgr::FillList()
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MGR_PENLIST));
    if (!list)
        return;
    list->ResetContent();
    if (m_pPens)
        for (size_t i = 0; i < m_pPens->size(); ++i)
            list->AddString(PenText(static_cast<int>(i), (*m_pPens)[i]));
    list->SetCurSel(m_nCurPen);
}

void CDlgMarkMgr::SetUseDefaultParam(int use)
{
    m_bUseDefaultParam = use ? 1 : 0;
    if (CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MGR_DEFAULT)))
        check->SetCheck(m_bUseDefaultParam);
}

void CDlgMarkMgr::UpdatePenListState(int pen)
{
    CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MGR_PENLIST));
    if (!m_pPens || pen < 0 || pen >= static_cast<int>(m_pPens->size()))
        return;
    m_nCurPen = pen;
    if (!list)
        return;
    if (list->GetCount() != static_cast<int>(m_pPens->size())) {
        FillList();
        return;
    }
    list->DeleteString(pen);
    list->InsertString(pen, PenText(pen, (*m_pPens)[pen]));
    list->SetCurSel(pen);
}

void CDlgMarkMgr::UpdateList(std::vector<tagPenPar>* pens)
{
    m_pPens = pens;
    if (!m_pPens || m_nCurPen >= static_cast<int>(m_pPens->size()))
        m_nCurPen = -1;
    FillList();
}

void CDlgMarkMgr::UpdateContent(int pen)
{
    if (!m_pPens || pen < 0 || pen >= static_cast<int>(m_pPens->size()))
        return;
    m_nCurPen = pen;
    if (CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MGR_PENLIST)))
        list->SetCurSel(pen);
}

void CDlgMarkMgr::OnDefaultClicked()
{
    CButton* check = static_cast<CButton*>(GetDlgItem(IDC_MGR_DEFAULT));
    m_bUseDefaultParam = check && check->GetCheck() ? 1 : 0;
}

void CDlgMarkMgr::OnPenSelected()
{
    if (CListBox* list = static_cast<CListBox*>(GetDlgItem(IDC_MGR_PENLIST)))
        m_nCurPen = list->GetCurSel();
}
