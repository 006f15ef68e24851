#include "AboutDlg.h"

#include <QFont>
#include <QWidget>

#include "AppIdent.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "TextFileRead.h"
#include "WinApp.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}

CString CAboutDlg::VersionText(const CString& company, const CString& tel, const CString& web)
{
    CString text =
        L"Current Version 17227(Temp)\r\nBuild on 20260427 19:19:38\r\nRelease Version "
        L"\r\nSystem Version X64";
    CString c = company, t = tel, w = web;
    c.Trim();
    t.Trim();
    w.Trim();
    if (c.IsEmpty())
        text += L"\r\n" + CLang::Instance()->GetString(L"IDC_STATIC_WARN");
    else
        text += L"\r\nCompany: " + c;
    if (!t.IsEmpty())
        text += L"\r\nTel: " + t;
    if (!w.IsEmpty())
        text += L"\r\nWebsite: " + w;
    return text;
}

bool CAboutDlg::ReadLicence(const CString& path, CString& text)
{
    CTextFileRead file(path);
    if (!file.IsOpen())
        return false;
    text.Empty();
    std::wstring line;
    while (file.ReadLine(line))
        text += CString(line.c_str()) + L"\r\n";
    return true;
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    CLang* lang = CLang::Instance();
    SetWindowText(lang->GetString(L"DLG_ABT_CAD") + AfxGetAppName());
    SetDlgItemText(IDOK, lang->GetString(L"IDOK"));
    if (CWnd* name = GetDlgItem(IDC_STATIC_APPNAME)) {
        if (QWidget* w = name->GetWidget())
            w->setFont(QFont(QStringLiteral("Arial"), 15));
        name->SetWindowText(CString(AfxGetAppName()) + L"  5.2.8B");
    }
    const tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    SetDlgItemText(IDC_STATIC_VERSION, VersionText(sys.strCompany, sys.strTel, sys.strWebsite));
    CString licence;
    // The language files' folder is "lang": names are case-sensitive here.
    if (ReadLicence(g_strExeDir + L"/lang/licence_chs.txt", licence))
        SetDlgItemText(IDC_EDIT_LICENCE, licence);
    else
        AfxMessageBox(lang->GetString(L"IDS_LICENCE_OPEN_FAIL"));
    return TRUE;
}
