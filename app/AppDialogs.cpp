#include "AppDialogs.h"

#include "DialogTemplate.h"
#include "DlgLogin.h"
#include "DlgNewPassword.h"

using kvt::CtrlKind;

void RegisterAppDialogTemplates()
{
    kvt::RegisterDialogTemplate(IDD_DLG_LOGIN,
                                {L"",
                                 320,
                                 150,
                                 {{CtrlKind::Static, IDC_STATIC_USER, 15, 20, 80, 22, L""},
                                  {CtrlKind::ComboBox, IDC_COMBO_USER, 100, 18, 200, 24, L"", CBS_DROPDOWN},
                                  {CtrlKind::Static, IDC_STATIC_PWD, 15, 60, 80, 22, L""},
                                  {CtrlKind::Edit, IDC_EDIT_PSW, 100, 58, 200, 24, L"", ES_PASSWORD},
                                  {CtrlKind::Button, IDOK, 120, 105, 85, 28, L"IDOK", BS_DEFPUSHBUTTON},
                                  {CtrlKind::Button, IDCANCEL, 215, 105, 85, 28, L"IDCANCEL"}}});
    kvt::RegisterDialogTemplate(IDD_DLG_NEWPSW,
                                {L"",
                                 320,
                                 150,
                                 {{CtrlKind::Static, IDC_STATIC_NEWPWD, 15, 20, 80, 22, L""},
                                  {CtrlKind::Edit, IDC_EDIT_NEWPSW, 100, 18, 200, 24, L"", ES_PASSWORD},
                                  {CtrlKind::Static, IDC_STATIC_NEWPWD2, 15, 60, 80, 22, L""},
                                  {CtrlKind::Edit, IDC_EDIT_NEWPSW2, 100, 58, 200, 24, L"", ES_PASSWORD},
                                  {CtrlKind::Button, IDOK, 120, 105, 85, 28, L"IDOK", BS_DEFPUSHBUTTON},
                                  {CtrlKind::Button, IDCANCEL, 215, 105, 85, 28, L"IDCANCEL"}}});
    kvt::RegisterDialogTemplate(542, {L"IDS_NUMPAD_TITLE",
                                      260,
                                      120,
                                      {{CtrlKind::Static, 2016, 15, 15, 230, 22, L""},
                                       {CtrlKind::Edit, 2015, 15, 42, 230, 24, L""},
                                       {CtrlKind::Button, IDOK, 70, 80, 80, 28, L"IDOK", BS_DEFPUSHBUTTON},
                                       {CtrlKind::Button, IDCANCEL, 160, 80, 80, 28, L"IDCANCEL"}}});
    kvt::RegisterDialogTemplate(100, {L"",
                                      420,
                                      330,
                                      {{CtrlKind::Static, 1003, 15, 15, 390, 30, L""},
                                       {CtrlKind::Static, 2079, 15, 50, 390, 120, L""},
                                       {CtrlKind::Edit, 2025, 15, 175, 390, 105, L"", ES_MULTILINE | ES_READONLY},
                                       {CtrlKind::Button, IDOK, 320, 290, 85, 28, L"IDOK", BS_DEFPUSHBUTTON}}});
    kvt::RegisterDialogTemplate(549, {L"", 320, 90, {{CtrlKind::Static, 2026, 15, 15, 290, 60, L""}}});
    kvt::RegisterDialogTemplate(576, {L"", 320, 80, {{CtrlKind::Static, 0xFFFF, 15, 15, 290, 50, L""}}});
}
