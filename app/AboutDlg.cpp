/*
 * Fills the about box as it opens: OnInitDialog sets the title and the name line, then takes the
 * version text from VersionText and the licence from ReadLicence. Both helpers are static and
 * touch no window, though VersionText needs the language table for its fallback line. A licence
 * that cannot be opened brings up a message, and the box still opens.
 */
#include "AboutDlg.h"

#include <QFont>
#include <QWidget>

#include "AppIdent.h"
#include "BuildInfo.h"
#include "Lang.h"
#include "MsgBox.h"
#include "ParaMgr.h"
#include "TextFileRead.h"
#include "WinApp.h"

CAboutDlg::CAboutDlg() : CDialogEx(IDD_ABOUTBOX) {}

CString CAboutDlg::VersionText(const CString& company, const CString& tel, const CString& web)
{
    CString text = L"Current Version " + ProgramVersion() + L"\r\nBuild on " + ProgramBuildTime() +
                   L"\r\nRelease Version " + ProgramVersion() + L"\r\nSystem Version " + ProgramArchitecture();
    // Trimmed copies make a field of blanks count as empty: a blank company gives the
    // IDC_STATIC_WARN text, while a blank phone or website simply adds no line.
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
    // Cleared only once the file is open, so on failure the caller's text is left as it was.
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
        name->SetWindowText(CString(AfxGetAppName()) + L"  " + ProgramVersion());
    }
    const tagSysPar& sys = CParaMgr::Instance()->m_SysPar;
    SetDlgItemText(IDC_STATIC_VERSION, VersionText(sys.strCompany, sys.strTel, sys.strWebsite));
    CString licence;
    // The language files' folder is "lang": names are case-sensitive here.
    // The licence is read in the user's language when the table names one.
    CString file = lang->GetString(L"IDS_LICENCE_FILE");
    // A name containing "/" is refused, which keeps the file directly inside the lang folder:
    // "a/b.txt" falls back to licence_chs.txt.
    if (!lang->HasString(L"IDS_LICENCE_FILE") || file.IsEmpty() || file.Find(L'/') >= 0)
        file = L"licence_chs.txt";
    if (ReadLicence(g_strExeDir + L"/lang/" + file, licence))
        SetDlgItemText(IDC_EDIT_LICENCE, licence);
    else
        AfxMessageBox(lang->GetString(L"IDS_LICENCE_OPEN_FAIL"));
    return TRUE;
}
