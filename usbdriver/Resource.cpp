/*
 * Describes both dialogs in code and registers each under its id; InitInstance does this before it
 * creates the main dialog.
 */
#include "Resource.h"

#include "DialogTemplate.h"

void RegisterPellwickTemplates()
{
    // The texts are the language keys; the dialogs show the table's texts.
    using kvt::CtrlKind;
    kvt::DialogTemplate about{L"IDS_PELLWICK_ABOUT_TITLE", 300, 110, {}};
    // The four numbers are left, top, width and height: the OK button spans 200 to 280 of the 300
    // wide box.
    about.controls = {{CtrlKind::Static, IDC_STATIC_ABOUT_VERSION, 20, 20, 260, 20, L"IDS_PELLWICK_ABOUT_VERSION"},
                      {CtrlKind::Button, IDOK, 200, 70, 80, 26, L"IDS_PELLWICK_OK", BS_DEFPUSHBUTTON}};
    kvt::RegisterDialogTemplate(IDD_ABOUTBOX, about);

    kvt::DialogTemplate main{L"IDS_PELLWICK_TITLE", 640, 360, {}};
    // List and status line start without text and are filled by ScanDevices. The right edge is 630
    // for the list (10 + 620) and the close button (540 + 90), which leaves 10 of 640.
    main.controls = {
        {CtrlKind::ListBox, IDC_LIST_DEVICES, 10, 10, 620, 220, L""},
        {CtrlKind::Static, IDC_STATIC_STATUS, 10, 238, 620, 22, L""},
        {CtrlKind::ComboBox, IDC_COMBO_OS_VERSION, 10, 272, 120, 26, L"", CBS_DROPDOWNLIST},
        {CtrlKind::Button, IDC_BTN_MANUAL_INSTALL, 140, 272, 90, 26, L"IDS_PELLWICK_MANUAL_INSTALL"},
        {CtrlKind::Button, IDC_BTN_SCAN, 10, 316, 90, 30, L"IDS_PELLWICK_SCAN"},
        {CtrlKind::Button, IDC_BTN_INSTALL, 110, 316, 90, 30, L"IDS_PELLWICK_INSTALL"},
        {CtrlKind::Button, IDC_BTN_UNINSTALL, 210, 316, 90, 30, L"IDS_PELLWICK_UNINSTALL"},
        {CtrlKind::Button, IDC_BTN_START_SOFTWARE, 430, 316, 100, 30, L"IDS_PELLWICK_START"},
        {CtrlKind::Button, IDCANCEL, 540, 316, 90, 30, L"IDS_PELLWICK_CLOSE"},
    };
    kvt::RegisterDialogTemplate(IDD_PELLWICK_DIALOG, main);
}
