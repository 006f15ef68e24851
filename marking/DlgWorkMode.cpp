/*
 * Asks a question of three text lines with a Yes and a No button in a window without a close
 * button. The layout is registered under the dialog's id with empty labels, and the texts come
 * from the language table each time the dialog opens.
 */
#include "DlgWorkMode.h"

#include <QWidget>

#include "DialogTemplate.h"
#include "Lang.h"
#include "OnUi.h"

namespace {
struct CDlgWorkModeTemplate {
    CDlgWorkModeTemplate()
    {
        using kvt::CtrlKind;
        kvt::RegisterDialogTemplate(IDD_DLG_WORKMODE,
                                    {L"IDD_WORKMODE_TITLE",
                                     440,
                                     190,
                                     {{CtrlKind::GroupBox, 0xFFFF, 10, 8, 420, 130, L""},
                                      {CtrlKind::Static, IDC_WORKMODE_LINE1, 25, 25, 390, 34, L""},
                                      {CtrlKind::Static, IDC_WORKMODE_LINE2, 25, 62, 390, 34, L""},
                                      {CtrlKind::Static, IDC_WORKMODE_LINE3, 25, 99, 390, 34, L""},
                                      {CtrlKind::Button, IDOK, 250, 148, 85, 28, L"IDYES", BS_DEFPUSHBUTTON},
                                      {CtrlKind::Button, IDCANCEL, 345, 148, 85, 28, L"IDNO"}}});
    }
};
}  // namespace

CDlgWorkMode::CDlgWorkMode() : CDialogEx(IDD_DLG_WORKMODE)
{
    // The base constructor receives the id before this line first runs, so the layout may be
    // looked up only once the dialog is opened. As a local static it registers once, however many
    // prompts are made.
    static CDlgWorkModeTemplate s_template;
}

BOOL CDlgWorkMode::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"IDD_WORKMODE_TITLE"));
    SetDlgItemText(IDC_WORKMODE_LINE1, lang->GetString(L"IDC_WORKMODE_STATIC_INSTRUCTION1"));
    SetDlgItemText(IDC_WORKMODE_LINE2, lang->GetString(L"IDC_WORKMODE_STATIC_INSTRUCTION2"));
    SetDlgItemText(IDC_WORKMODE_LINE3, lang->GetString(L"IDC_WORKMODE_STATIC_INSTRUCTION3"));
    // No close box: the user answers with one of the buttons.
    kvt::OnUiVoid([this] {
        QWidget* w = GetWidget();
        if (!w)
            return;
        // Qt hides a window whose flags are changed, so a dialog that was already visible has to
        // be shown again afterwards.
        const bool shown = w->isVisible();
        w->setWindowFlags((w->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                          ~Qt::WindowCloseButtonHint & ~Qt::WindowSystemMenuHint);
        if (shown)
            w->show();
    });
    return TRUE;
}
