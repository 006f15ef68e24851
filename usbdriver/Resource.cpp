#include "Resource.h"

#include "DialogTemplate.h"

void RegisterPellwickTemplates()
{
    using kvt::CtrlKind;
    kvt::DialogTemplate about{L"关于 Pellwick", 300, 110, {}};
    about.controls = {{CtrlKind::Static, IDC_STATIC_ABOUT_VERSION, 20, 20, 260, 20, L"Pellwick，1.0 版"},
                      {CtrlKind::Button, IDOK, 200, 70, 80, 26, L"确定", BS_DEFPUSHBUTTON}};
    kvt::RegisterDialogTemplate(IDD_ABOUTBOX, about);

    kvt::DialogTemplate main{L"驱动助手", 640, 360, {}};
    main.controls = {
        {CtrlKind::ListBox, IDC_LIST_DEVICES, 10, 10, 620, 220, L""},
        {CtrlKind::Static, IDC_STATIC_STATUS, 10, 238, 620, 22, L""},
        {CtrlKind::ComboBox, IDC_COMBO_OS_VERSION, 10, 272, 120, 26, L"", CBS_DROPDOWNLIST},
        {CtrlKind::Button, IDC_BTN_MANUAL_INSTALL, 140, 272, 90, 26, L"手动安装"},
        {CtrlKind::Button, IDC_BTN_SCAN, 10, 316, 90, 30, L"扫描"},
        {CtrlKind::Button, IDC_BTN_INSTALL, 110, 316, 90, 30, L"安装"},
        {CtrlKind::Button, IDC_BTN_UNINSTALL, 210, 316, 90, 30, L"卸载"},
        {CtrlKind::Button, IDC_BTN_START_SOFTWARE, 430, 316, 100, 30, L"启动软件"},
        {CtrlKind::Button, IDCANCEL, 540, 316, 90, 30, L"关闭"},
    };
    kvt::RegisterDialogTemplate(IDD_PELLWICK_DIALOG, main);
}
