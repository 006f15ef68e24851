// CAboutDlg: the about box (dialog 100): program name and version, the
// maker's contact lines from the system parameters, the licence text.
#pragma once

#include "DialogEx.h"

#define IDD_ABOUTBOX 100
#define IDC_STATIC_APPNAME 1003
#define IDC_EDIT_LICENCE 2025
#define IDC_STATIC_VERSION 2079

class CAboutDlg : public CDialogEx {
public:
    CAboutDlg();
    BOOL OnInitDialog() override;

    // The version lines and the contact lines of the static 2079.
    static CString VersionText(const CString& company, const CString& tel, const CString& web);
    // The licence text with every line ended by CR LF; false when the file cannot be read.
    static bool ReadLicence(const CString& path, CString& text);
};
