/*
 * Asks for a text and keeps the dialog open until it passes. OnOK stores the field's text and
 * hands it to CheckInput; an empty key closes the dialog, any other is shown as a message and the
 * operator can try again.
 */
#include "KeyInputMark.h"

#include <cwchar>

#include "DialogTemplate.h"
#include "Edit.h"
#include "Lang.h"
#include "MsgBox.h"
#include "WinApp.h"

namespace {
kvt::DialogTemplate MakeTemplate()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate t{L"IDC_STATIC_TIP_KEY", 360, 110, {}};
    t.controls.push_back({CtrlKind::Edit, IDC_EDIT_KEYINPUT, 10, 14, 340, 26, L""});
    t.controls.push_back({CtrlKind::Button, IDOK, 150, 66, 95, 28, L"TIP_IDOK"});
    t.controls.push_back({CtrlKind::Button, IDCANCEL, 255, 66, 95, 28, L"IDCANCEL"});
    return t;
}

CString KeyInputText(const wchar_t* key)
{
    return CLang::Instance()->GetString(key);
}
}  // namespace

CKeyInputMark::CKeyInputMark(CWnd* pParent) : CDialog(IDD_DLG_KEYINPUT, pParent)
{
    // Registers the layout only when the id has none yet, so later dialogs reuse it.
    if (!kvt::FindDialogTemplate(IDD_DLG_KEYINPUT))
        kvt::RegisterDialogTemplate(IDD_DLG_KEYINPUT, MakeTemplate());
}

BOOL CKeyInputMark::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(KeyInputText(L"IDC_STATIC_TIP_KEY") + L"_" + m_strTitle);
    // Over the lower part of the main window, where the operator looks.
    if (CWnd* main = AfxGetMainWnd(); main && main->GetSafeHwnd()) {
        RECT r{}, own{};
        main->GetWindowRect(&r);
        GetWindowRect(&own);
        const int w = own.right - own.left, h = own.bottom - own.top;
        // Centred, 18 above the bottom edge: a main window from 0 to 1000 across with its bottom
        // at 800 puts a 360 by 110 dialog at (320, 672).
        MoveWindow(r.left + (r.right - r.left) / 2 - w / 2, r.bottom - h - 18, w, h);
    }
    SetForegroundWindow();
    if (CWnd* edit = GetDlgItem(IDC_EDIT_KEYINPUT))
        GotoDlgCtrl(edit);
    // FALSE keeps the focus just set; TRUE would let the system choose the control.
    return FALSE;
}

CString CKeyInputMark::CheckInput(const CString& text, bool& bSelect) const
{
    bSelect = true;
    // The length check comes first and applies to any text, digits or not.
    if (m_bExactLen && text.GetLength() != m_nExactLen)
        return L"IDC_MESSAGE_FONTLENGTH";
    if (!m_bMin && !m_bMax)
        return L"";
    // With a bound set only 0 to 9 pass, so signs, points and spaces are refused.
    for (int i = 0; i < text.GetLength(); ++i)
        if (text[i] < L'0' || text[i] > L'9') {
            bSelect = false;
            return L"IDS_INPUT_NUMBER";
        }
    // An empty text counts as 0 and fails a lower bound of 1. A double takes long digit strings
    // without wrapping round.
    const double value = text.IsEmpty() ? 0.0 : std::wcstod(text.GetString(), nullptr);
    if (m_bMin && value < double(m_ullMin))
        return L"IDC_CHECK_MINVALUE_FAIL";
    if (m_bMax && value > double(m_ullMax))
        return L"IDC_CHECK_MAXVALUE_FAIL";
    return L"";
}

void CKeyInputMark::OnOK()
{
    GetDlgItemText(IDC_EDIT_KEYINPUT, m_strInput);
    bool select = false;
    const CString key = CheckInput(m_strInput, select);
    if (key.IsEmpty()) {
        CDialog::OnOK();
        return;
    }
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(IDC_EDIT_KEYINPUT)); edit && select) {
        GotoDlgCtrl(edit);
        edit->SetSel(0, -1);
    }
    CString msg = KeyInputText(key);
    // The length message gets the required number appended, such as " 10".
    if (key == L"IDC_MESSAGE_FONTLENGTH") {
        CString n;
        n.Format(L" %d", m_nExactLen);
        msg += n;
    }
    AfxMessageBox(msg, MB_OK);
}
