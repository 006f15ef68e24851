#include "AboutDlg.h"

#include "Resource.h"
#include "UiTextSource.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}

BOOL CAboutDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    // The template holds the built-in texts; the language table's win.
    SetWindowText(kvt::UiText(L"IDS_PELLWICK_ABOUT_TITLE", L"关于 Pellwick"));
    SetDlgItemText(IDC_STATIC_ABOUT_VERSION, kvt::UiText(L"IDS_PELLWICK_ABOUT_VERSION", L"Pellwick，1.0 版"));
    SetDlgItemText(IDOK, kvt::UiText(L"IDS_PELLWICK_OK", L"确定"));
    return TRUE;
}
