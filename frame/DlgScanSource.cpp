/*
 * Lets the user choose a scanner, a scan mode and a resolution in one dialog. The caller fills
 * m_vecSources and m_settings before showing it; OnInitDialog copies them into the controls, and
 * OnOK checks the resolution and writes the choices back into m_settings. With no modes, or no
 * positive resolution, the control concerned is disabled and that setting keeps its value.
 */
#include "DlgScanSource.h"

#include <algorithm>
#include <cwchar>

#include "ComboBox.h"
#include "DialogTemplate.h"
#include "Lang.h"
#include "MsgBox.h"

IMPLEMENT_DYNAMIC(CDlgScanSource, CDialog)

namespace {

struct CDlgScanSourceTemplate {
    CDlgScanSourceTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_SCAN_SOURCE,
                                    {L"IDS_SCAN_SOURCE_TITLE",
                                     420,
                                     175,
                                     {{CtrlKind::Static, IDC_STATIC_SCAN_SOURCE, 15, 18, 120, 22, L"IDS_SCAN_SOURCE"},
                                      {CtrlKind::ComboBox, IDC_COMBO_SCAN_SOURCE, 140, 15, 265, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_SCAN_MODE, 15, 52, 120, 22, L"IDS_SCAN_MODE"},
                                      {CtrlKind::ComboBox, IDC_COMBO_SCAN_MODE, 140, 49, 265, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_SCAN_DPI, 15, 86, 120, 22, L"IDS_SCAN_RESOLUTION"},
                                      {CtrlKind::Edit, IDC_EDIT_SCAN_DPI, 140, 83, 100, 24, L""},
                                      {CtrlKind::Button, IDOK, 235, 130, 80, 28, L"TIP_IDOK", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 325, 130, 80, 28, L"IDCANCEL"}}});
    }
};

}  // namespace

CDlgScanSource::CDlgScanSource(CWnd* pParent) : CDialog(IDD_DLG_SCAN_SOURCE, pParent)
{
    // Static, so the template is registered once, at the first construction.
    static CDlgScanSourceTemplate s_template;
}

BOOL CDlgScanSource::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (auto* c = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_SCAN_SOURCE))) {
        for (const tagScanSource& s : m_vecSources)
            c->AddString(s.strLabel);
        // nSource is a position in m_vecSources; the labels are added in that order so that the
        // two agree.
        c->SetCurSel(m_settings.nSource);
    }
    if (auto* c = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_SCAN_MODE))) {
        for (const CString& m : m_settings.vecModes)
            c->AddString(m);
        c->SelectString(-1, m_settings.strMode);
        c->EnableWindow(!m_settings.vecModes.empty());
    }
    if (CWnd* e = GetDlgItem(IDC_EDIT_SCAN_DPI)) {
        CString dpi;
        // Zero or less means there is no resolution to set: the field stays empty and disabled,
        // and OnOK skips it.
        if (m_settings.nResolution > 0)
            dpi.Format(L"%d", m_settings.nResolution);
        e->SetWindowText(dpi);
        e->EnableWindow(m_settings.nResolution > 0);
    }
    return TRUE;
}

void CDlgScanSource::OnOK()
{
    // No selection is -1 and becomes 0, the first scanner.
    if (auto* c = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_SCAN_SOURCE)))
        m_settings.nSource = std::max(0, c->GetCurSel());
    if (auto* c = static_cast<CComboBox*>(GetDlgItem(IDC_COMBO_SCAN_MODE)); c && c->GetCurSel() >= 0)
        c->GetLBText(c->GetCurSel(), m_settings.strMode);
    if (CWnd* e = GetDlgItem(IDC_EDIT_SCAN_DPI); e && m_settings.nResolution > 0) {
        const CString text = e->GetWindowTextString().Trim();
        wchar_t* end = nullptr;
        // end stops at the first character outside the number: "300dpi" leaves it on the d and is
        // refused below.
        const long dpi = std::wcstol(text.GetString(), &end, 10);
        // Without a positive maximum there is no range to keep and only dpi > 0 counts. With 75 to
        // 600, 1200 is refused.
        const bool inRange = m_settings.nMaxDpi <= 0 || (dpi >= m_settings.nMinDpi && dpi <= m_settings.nMaxDpi);
        if (text.IsEmpty() || (end && *end) || dpi <= 0 || !inRange) {
            CString msg;
            msg.Format(CLang::Instance()->GetString(L"IDS_SCAN_DPI_RANGE").GetString(), m_settings.nMinDpi,
                       m_settings.nMaxDpi);
            AfxMessageBox(msg.GetString(), MB_OK | MB_ICONEXCLAMATION);
            // EndDialog is not reached, so the dialog stays open for another entry.
            return;
        }
        m_settings.nResolution = int(dpi);
    }
    EndDialog(IDOK);
}
