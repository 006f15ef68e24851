/*
 * Lets the user pick one of the pens that the document's shapes use. OnInitDialog collects the
 * distinct pens into m_vecPens and writes one row for each; RowPen reads the choice back from the
 * row's text, on a double click or on OK, and the result is in m_nPen before the dialog ends with
 * IDOK. The caller sets m_pDoc before showing the dialog, otherwise the list stays empty.
 */
#include "DialogSelByPen.h"

#include <algorithm>
#include <cwchar>

#include "BaseDoc.h"
#include "BaseFrame.h"
#include "BaseShape.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "ListCtrl.h"
#include "MsgBox.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CDialogSelByPen, CDialogEx)

namespace {

struct CDialogSelByPenTemplate {
    CDialogSelByPenTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_SEL_BY_PEN,
                                    {L"DLG_SEL_BY_PEN_TITLE",
                                     270,
                                     320,
                                     {{CtrlKind::ListCtrl, IDC_LIST_SEL_PENS, 10, 10, 250, 255, L""},
                                      {CtrlKind::Button, IDOK, 90, 280, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 180, 280, 80, 28, L"IDCANCEL"}}});
    }
};

CString SelByPenText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}

}  // namespace

CDialogSelByPen::CDialogSelByPen() : CDialogEx(IDD_DLG_SEL_BY_PEN)
{
    // The function-local static registers the template once, on the first construction, so it is
    // in place before a window is made from the ID.
    static CDialogSelByPenTemplate s_template;
}

std::vector<int> CDialogSelByPen::PensInUse(const std::vector<CBaseShape*>& shapes)
{
    // Null shapes are skipped. Shapes with pens 3, 0, 3 and 7 give 0, 3, 7.
    std::vector<int> pens;
    for (const CBaseShape* s : shapes)
        if (s && std::find(pens.begin(), pens.end(), s->GetPenIndex()) == pens.end())
            pens.push_back(s->GetPenIndex());
    std::sort(pens.begin(), pens.end());
    return pens;
}

BOOL CDialogSelByPen::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    m_pList = dynamic_cast<CListCtrl*>(GetDlgItem(IDC_LIST_SEL_PENS));
    if (!m_pList)
        return TRUE;
    m_pList->InsertColumn(0, SelByPenText(L"IDS_PEN_ID"), 0, 95);
    m_pList->InsertColumn(1, SelByPenText(L"IDS_PEN_COLOR"), 0, 130);
    m_pList->DeleteAllItems();
    m_vecPens = m_pDoc ? PensInUse(m_pDoc->GetShapeVector()) : std::vector<int>();
    auto* frame = dynamic_cast<CBaseFrame*>(AfxGetMainWnd());
    for (size_t i = 0; i < m_vecPens.size(); ++i) {
        CString text;
        text.Format(L"%d", m_vecPens[i]);
        // The name goes after the number because RowPen parses the leading digits; a name that
        // began with a digit would change the pen read back.
        if (m_vecPens[i] == kDefaultPen)
            text += SelByPenText(L"IDS_DEFAULT_PEN_NAME");
        const int row = m_pList->InsertItem(int(i), text);
        m_pList->SetItemText(row, 1, L"");
        if (frame)
            m_pList->SetItemColor(row, 1, frame->GetPenColor(m_vecPens[i]));
    }
    if (!m_vecPens.empty())
        m_pList->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

int CDialogSelByPen::RowPen(int nRow) const
{
    if (!m_pList || nRow < 0 || nRow >= m_pList->GetItemCount())
        return -1;
    const CString text = m_pList->GetItemText(nRow, 0);
    wchar_t* end = nullptr;
    // wcstol leaves end at the start when the text holds no number, which tells an empty cell from
    // pen 0.
    const long pen = std::wcstol(text.GetString(), &end, 10);
    return end != text.GetString() && pen >= 0 && pen <= 255 ? int(pen) : -1;
}

BOOL CDialogSelByPen::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // A double click that hits no valid row is used up here and leaves the dialog open.
    if (LOWORD(wParam) == IDC_LIST_SEL_PENS && HIWORD(wParam) == LCN_DBLCLK && m_pList) {
        if (const int pen = RowPen(m_pList->GetNotifyItem()); pen >= 0) {
            m_nPen = pen;
            EndDialog(IDOK);
        }
        return TRUE;
    }
    return CDialogEx::OnCommand(wParam, lParam);
}

void CDialogSelByPen::OnOK()
{
    const std::vector<int> rows = m_pList ? m_pList->GetSelectedItems() : std::vector<int>();
    // When several rows are selected, the first one counts.
    if (rows.empty() || RowPen(rows.front()) < 0) {
        AfxMessageBox(SelByPenText(L"IDS_CHOOSE_COLOR"), MB_OK);
        return;
    }
    m_nPen = RowPen(rows.front());
    EndDialog(IDOK);
}
