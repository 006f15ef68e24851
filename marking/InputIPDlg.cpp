/*
 * Edits one IPv4 address as dotted text and holds it as a single number. A caller may preset it
 * with SetAddress; OnInitDialog shows it, OnOK parses the edited text back, and GetAddress returns
 * it as text.
 */
#include "InputIPDlg.h"

#include "DialogTemplate.h"
#include "FrameCardService.h"
#include "Lang.h"
#include "MsgBox.h"

namespace {
struct CInputIPDlgTemplate {
    CInputIPDlgTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_INPUTIP,
                                    {L"IDD_INPUTIP_TITLE",
                                     320,
                                     130,
                                     {{CtrlKind::Edit, IDC_IPADDRESS, 15, 15, 290, 24, L""},
                                      {CtrlKind::Static, IDC_STATIC_IPNOTE, 15, 48, 290, 36, L""},
                                      {CtrlKind::Button, IDOK, 220, 90, 85, 28, L"IDOK", BS_DEFPUSHBUTTON}}});
    }
};

CString InputIpText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}
}  // namespace

CInputIPDlg::CInputIPDlg() : CDialogEx(IDD_DLG_INPUTIP)
{
    static CInputIPDlgTemplate s_template;
}

BOOL CInputIPDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    SetWindowText(InputIpText(L"IDD_INPUTIP_TITLE"));
    SetDlgItemText(IDC_STATIC_IPNOTE, InputIpText(L"IDC_STATIC_IPNOTE"));
    CString text;
    // The field starts with the address held, which is the class default unless a caller set
    // another one.
    GetAddress(text);
    SetDlgItemText(IDC_IPADDRESS, text);
    return TRUE;
}

// The address control takes four numbers 0-255 only: anything else is said
// and the dialog stays open.
void CInputIPDlg::OnOK()
{
    CString text;
    GetDlgItemText(IDC_IPADDRESS, text);
    text.Trim();
    unsigned char b[4];
    // On a bad text m_dwAddress is untouched and EndDialog is not reached, so the user can correct
    // the entry.
    if (!ParseIpv4(text, b)) {
        AfxMessageBox(InputIpText(L"IDS_IP_INVALID").GetString(), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    m_dwAddress = (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
    EndDialog(IDOK);
}

// Unlike OnOK it does not trim the text and reports nothing on failure.
void CInputIPDlg::SetAddress(const CString& text)
{
    unsigned char b[4];
    if (ParseIpv4(text, b))
        m_dwAddress = (unsigned long)b[0] << 24 | (unsigned long)b[1] << 16 | (unsigned long)b[2] << 8 | b[3];
}

// Undoes the packing: each cast keeps the low 8 bits, so 0xC0A80001 yields 192, 168, 0 and 1.
void CInputIPDlg::GetAddress(CString& text) const
{
    const unsigned char b[4] = {static_cast<unsigned char>(m_dwAddress >> 24),
                                static_cast<unsigned char>(m_dwAddress >> 16),
                                static_cast<unsigned char>(m_dwAddress >> 8), static_cast<unsigned char>(m_dwAddress)};
    text = Ipv4Text(b);
}
