#include "OrvCADApp.h"

#include <QCoreApplication>

#include "AppDialogs.h"
#include "AppIdent.h"
#include "CodePage.h"
#include "CmdLineArgs.h"
#include "DlgLogin.h"
#include "Files.h"
#include "IniFile.h"
#include "Lang.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "Profile.h"
#include "StartupHooks.h"

namespace {
CString g_strFolderForTests;

const wchar_t* const kSysPar = L"SYSPAR";

// The placeholder main window until the main frame is linked in.
class CPlaceholderFrame : public CFrameWnd {
};
}  // namespace

COrvCADApp::COrvCADApp() : CWinAppEx(TRUE)
{
    m_strAppName = L"KvtApp";
    m_pszAppName = m_strAppName.GetString();
}

COrvCADApp::~COrvCADApp() = default;

void COrvCADApp::SetProgramFolderForTests(const CString& folder) { g_strFolderForTests = folder; }

UINT COrvCADApp::MenuIdOfLangType(int n)
{
    static const UINT table[19] = {111, 562, 559, 572, 563, 564, 565, 566, 567, 568,
                                   569, 570, 571, 573, 574, 575, 577, 576, 578};
    return n >= 0 && n < 19 ? table[n] : 111;
}

CString COrvCADApp::VersionText() { return L"[5.2.8_17227 20260427 19:19:38 X64]"; }

BOOL COrvCADApp::InitInstance()
{
    Trace("InitCommonControls");
    CWinAppEx::InitInstance();
    RegisterAppDialogTemplates();

    Trace("CmdLineArgs");
    CCmdLineArgs* pArgs = CCmdLineArgs::Instance();
    // The shell command: a file name is the first argument that is no switch.
    std::wstring fileName;
    bool embedded = false;
    for (size_t i = 1; i < GetArgs().size(); ++i) {
        const std::wstring& a = GetArgs()[i];
        if (!a.empty() && (a[0] == L'/' || a[0] == L'-') && a.size() > 1 && a.find(L'/', 1) == std::wstring::npos) {
            CString sw(a.substr(1));
            if (sw.CompareNoCase(L"Embedding") == 0 || sw.CompareNoCase(L"Automation") == 0)
                embedded = true;
            continue;
        }
        if (fileName.empty())
            fileName = a;
    }

    Trace("ProgramPath");
    if (!g_strFolderForTests.IsEmpty()) {
        g_strExeDir = g_strFolderForTests;
        g_strExePath = g_strExeDir + L"/KvtApp";
    } else {
        g_strExePath = kvt::ProgramFile();
        g_strExeDir = g_strExePath.Left(g_strExePath.ReverseFind(L'/'));
    }
    m_strConfigPath = g_strExeDir + L"/" + L"config/KvtCAD.cfg";

    Trace("StartLog");
    CLogger::Instance()->Log(2, L"软件启动,当前软件版本%s", VersionText().GetString());

    Trace("Config");
    CIniFile cfg(L"config/KvtCAD.cfg");

    Trace("Lang");
    CString langPath = cfg.GetString(kSysPar, L"LANGFILEPATH", L"\\lang\\lang_chs.ini");
    langPath.Replace(L'\\', L'/');
    const CString langFile = langPath.GetLength() < MAX_PATH ? g_strExeDir + langPath : g_strExeDir;
    if (CLang::Instance()->LoadLangIni(langFile) != 0) {
        AfxMessageBox(L"load lang resouse fail!");
        return FALSE;
    }

    Trace("Registry");
    SetRegistryKey(g_strAppKey);
    LoadStdProfileSettings(7);

    // A second start hands over and ends before it touches the layout or the
    // configuration, so it cannot use up the running instance's reset request.
    Trace("SingleInstance");
    m_pInstance = std::make_unique<CSingleInstance>(g_strAppIdentVer);
    switch (m_pInstance->Acquire(fileName)) {
    case CSingleInstance::kFirst: break;
    case CSingleInstance::kHandedOver: m_pInstance.reset(); return FALSE;
    default:
        m_pInstance.reset();
        AfxMessageBox(CLang::Instance()->GetString(L"APP_ISRUNING"));
        return FALSE;
    }

    Trace("LayoutReset");
    if (cfg.GetInt(kSysPar, L"RESETLAYOUT", 0) != 0) {
        CleanState(g_strAppKey);
        LoadState(g_strAppKey);
        SaveState(g_strAppKey);
        WritePrivateProfileStringW(L"CDlgMarkMgr", L"ListHeight", L"160", m_strConfigPath);
        WritePrivateProfileStringW(kSysPar, L"RESETLAYOUT", L"0", m_strConfigPath);
        // The open object agrees with the file, so its save keeps the reset done.
        cfg.SetString(L"CDlgMarkMgr", L"ListHeight", L"160");
        cfg.SetString(kSysPar, L"RESETLAYOUT", L"0");
    }
    LoadState(g_strAppKey);

    Trace("MenuLanguage");
    m_nMenuId = MenuIdOfLangType(cfg.GetInt(kSysPar, L"LANGTYPE", 0));

    Trace("Login");
    if (!embedded) {
        if (cfg.GetInt(L"ORVCAD_CFG", L"ENUSERPSW", 0) == 1) {
            CDlgLogin dlg;
            if (dlg.DoModal() != IDOK)
                return FALSE;
            m_strLoginUser = dlg.GetLoginUser();
        } else {
            m_strLoginUser = CLang::Instance()->GetString(L"IDS_ADMIN");
        }
    }

    Trace("DocTemplate");
    if (kvt::app::CreateDocTemplate && !kvt::app::CreateDocTemplate(m_nMenuId))
        return FALSE;

    Trace("InitLibraries");
    if (InitOrvParaDLL)
        InitOrvParaDLL();
    if (InitOrvDrawDLL)
        InitOrvDrawDLL();
    if (InitOrvMarkDLL)
        InitOrvMarkDLL();
    if (InitOrvCaliDLL)
        InitOrvCaliDLL();

    Trace("MainFrame");
    m_pOwnedFrame.reset(kvt::app::CreateMainFrame ? kvt::app::CreateMainFrame() : new CPlaceholderFrame);
    if (!m_pOwnedFrame || !m_pOwnedFrame->LoadFrame(110, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        m_pOwnedFrame.reset();
        return FALSE;
    }
    m_pMainWnd = m_pOwnedFrame.get();
    m_pMainWnd->DragAcceptFiles();

    Trace("ShellCommand");
    if (fileName.empty()) {
        if (kvt::app::OpenNewDocument)
            kvt::app::OpenNewDocument(cfg.GetInt(kSysPar, L"OPENNEWWHENLAUNCH", 1) != 0);
    } else if (kvt::app::OpenDocument && kvt::app::OpenDocument(fileName)) {
        if (!pArgs->m_strDocPath.empty() && !pArgs->m_strDevId.empty() && kvt::app::AssocDocToDev)
            kvt::app::AssocDocToDev(pArgs->m_strDocPath, pArgs->m_strDevId);
    }
    CCmdLineArgs::Release();

    Trace("ShowFrame");
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();

    Trace("MenuCaptions");
    if (kvt::app::SetMenuCaptions)
        kvt::app::SetMenuCaptions();

    m_bLockWorkspace = cfg.GetInt(kSysPar, L"bLockWorkpace", 1);

    Trace("FirstStartGuide");
    if (kvt::app::RunFirstStartGuide)
        kvt::app::RunFirstStartGuide();

    // The main window exists: later starts may hand their files over now.
    m_pInstance->Listen([this](const std::wstring& path) { OnHandOver(path); });
    Trace("Ready");
    return TRUE;
}

void COrvCADApp::OnHandOver(const std::wstring& path)
{
    if (!m_pMainWnd)
        return;
    if (m_pMainWnd->IsIconic())
        m_pMainWnd->ShowWindow(SW_RESTORE);
    if (!path.empty()) {
        // The main frame takes it as WM_COPYDATA: UTF-16 code units, no terminator.
        std::u16string units = kvt::WideToUtf16(path);
        COPYDATASTRUCT cds{0, (DWORD)(units.size() * 2), units.data()};
        m_pMainWnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    }
    m_pMainWnd->FlashWindow(TRUE);
    m_pMainWnd->SetForegroundWindow();
}

int COrvCADApp::ExitInstance()
{
    Trace("ExitLog");
    CLogger::Instance()->Log(2, L"软件退出");
    Trace("DeleteMainWnd");
    if (m_pMainWnd) {
        if (m_pMainWnd == m_pOwnedFrame.get())
            m_pOwnedFrame.reset();
        m_pMainWnd = nullptr;
    }
    m_pOwnedFrame.reset();
    Trace("ReleaseInstance");
    if (m_pInstance) {
        m_pInstance->Release();
        m_pInstance.reset();
    }
    Trace("BaseExit");
    return CWinAppEx::ExitInstance();
}
