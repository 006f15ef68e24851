/*
 * Registers the layouts of six dialogs under the numbers their classes pass to the base
 * constructor. InitInstance calls it before the login, so the layouts are there when the first
 * dialog opens. Login and first password share one layout through TwoFieldTemplate. Many texts are
 * empty here because the dialog classes fill them in from the language table.
 */
#include "AppDialogs.h"

#include "DialogTemplate.h"
#include "DlgLogin.h"
#include "DlgNewPassword.h"

using kvt::CtrlKind;

namespace {
// The part that differs between the two dialogs: a user list for the login, a masked edit for the
// first password.
struct tagFirstField {
    CtrlKind kind;
    int nId;
    DWORD style;
};

// A first field of the given kind and a password field under it, each with its label.
kvt::DialogTemplate TwoFieldTemplate(const tagFirstField& first, int nLabel1, int nPassword, int nLabel2)
{
    // Labels run from 15 to 95 and fields from 100 to 300, inside the width of 320. The buttons
    // end at 205 and 300, so Cancel lines up with the fields' right edge.
    return {L"",
            320,
            150,
            {{CtrlKind::Static, nLabel1, 15, 20, 80, 22, L""},
             {first.kind, first.nId, 100, 18, 200, 24, L"", first.style},
             {CtrlKind::Static, nLabel2, 15, 60, 80, 22, L""},
             {CtrlKind::Edit, nPassword, 100, 58, 200, 24, L"", ES_PASSWORD},
             {CtrlKind::Button, IDOK, 120, 105, 85, 28, L"IDOK", BS_DEFPUSHBUTTON},
             {CtrlKind::Button, IDCANCEL, 215, 105, 85, 28, L"IDCANCEL"}}};
}
}  // namespace

void RegisterAppDialogTemplates()
{
    // The login and the first password: two labelled fields over OK and Cancel.
    kvt::RegisterDialogTemplate(IDD_DLG_LOGIN, TwoFieldTemplate({CtrlKind::ComboBox, IDC_COMBO_USER, CBS_DROPDOWN},
                                                                IDC_STATIC_USER, IDC_EDIT_PSW, IDC_STATIC_PWD));
    kvt::RegisterDialogTemplate(IDD_DLG_NEWPSW,
                                TwoFieldTemplate({CtrlKind::Edit, IDC_EDIT_NEWPSW, ES_PASSWORD}, IDC_STATIC_NEWPWD,
                                                 IDC_EDIT_NEWPSW2, IDC_STATIC_NEWPWD2));
    // The numbers 2016 and 2015 are the prompt and the edit field of InputNumDlg.h, which is not
    // included here, so a change must be made in both places.
    kvt::RegisterDialogTemplate(542, {L"IDS_NUMPAD_TITLE",
                                      260,
                                      120,
                                      {{CtrlKind::Static, 2016, 15, 15, 230, 22, L""},
                                       {CtrlKind::Edit, 2015, 15, 42, 230, 24, L""},
                                       {CtrlKind::Button, IDOK, 70, 80, 80, 28, L"IDOK", BS_DEFPUSHBUTTON},
                                       {CtrlKind::Button, IDCANCEL, 160, 80, 80, 28, L"IDCANCEL"}}});
    // The ids repeat those of AboutDlg.h. The version static is 120 high because VersionText can
    // return seven lines: four fixed, one for the company or the warning, then phone and website.
    kvt::RegisterDialogTemplate(100, {L"",
                                      420,
                                      330,
                                      {{CtrlKind::Static, 1003, 15, 15, 390, 30, L""},
                                       {CtrlKind::Static, 2079, 15, 50, 390, 120, L""},
                                       {CtrlKind::Edit, 2025, 15, 175, 390, 105, L"", ES_MULTILINE | ES_READONLY},
                                       {CtrlKind::Button, IDOK, 320, 290, 85, 28, L"IDOK", BS_DEFPUSHBUTTON}}});
    // No button: BeginNotice shows this box and EndNotice hides it.
    kvt::RegisterDialogTemplate(549, {L"", 320, 90, {{CtrlKind::Static, 2026, 15, 15, 290, 60, L""}}});
    kvt::RegisterDialogTemplate(576, {L"", 320, 80, {{CtrlKind::Static, 0xFFFF, 15, 15, 290, 50, L""}}});
}
