#include "OrvCADApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "AboutDlg.h"
#include "AppDialogs.h"
#include "AppIdent.h"
#include "AppStartup.h"
#include "BaseMarkMgr.h"
#include "BuildInfo.h"
#include "CmdLineArgs.h"
#include "CodePage.h"
#include "CommandIds.h"
#include "DialogEx.h"
#include "DlgLogin.h"
#include "Document.h"
#include "ExeAttachPrag.h"
#include "Files.h"
#include "IniFile.h"
#include "KeyState.h"
#include "KeyTarget.h"
#include "Lang.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "MsgBox.h"
#include "OrvDrawParam.h"
#include "ParaMgr.h"
#include "Profile.h"
#include "QtTranslation.h"
#include "ShortCutIds.h"
#include "View.h"

namespace {
CString g_strFolderForTests;

const wchar_t* const kSysPar = L"SYSPAR";
const wchar_t* const kMainConfig = L"config\\KvtCAD.cfg";

// The special-marking dialogs keep the keys typed in them.
bool IsSpecialMarkDialog(const CWnd* pWnd)
{
    static const char* const kNames[] = {"CDlgRotAngleMark", "CDlgRotExtMark", "CDlgRotTextMark", "CDlgMoveMark",
                                         "CDlgSupRuler",     "CDlgFilesMark",  "CDlgBlockMark",   "CDlgProjectMark"};
    if (!pWnd)
        return false;
    for (const CRuntimeClass* c = pWnd->GetRuntimeClass(); c; c = c->m_pBaseClass)
        for (const char* name : kNames)
            if (std::strcmp(c->m_lpszClassName, name) == 0)
                return true;
    return false;
}

// Wheel turns over these windows stay with them.
bool KeepsWheel(const CString& className)
{
    for (const wchar_t* part : {L"#32770", L"SysListView32", L"ComboLBox", L"#32769"})
        if (className.Find(part) >= 0)
            return true;
    return false;
}

// A line for whoever started the program from a terminal.
void SayOnTerminal(const CString& text)
{
    std::fprintf(stderr, "KvtApp: %s\n", kvt::WideToUtf8Str(text.str()).c_str());
}

// A second start ends at once: it says what became of it, and how to run a
// program of its own.
void SayHandedOver(const std::wstring& fileName)
{
    CLang* lang = CLang::Instance();
    SayOnTerminal(lang->GetString(L"APP_RAISED_RUNNING"));
    if (!fileName.empty()) {
        CString text;
        text.Format(lang->GetString(L"APP_HANDED_FILE").GetString(), fileName.c_str());
        SayOnTerminal(text);
    }
    SayOnTerminal(lang->GetString(L"APP_RUN_APART"));
}

// The placeholder main window until the main frame is linked in.
class CPlaceholderFrame : public CFrameWnd {};
}  // namespace

BEGIN_MESSAGE_MAP(COrvCADApp, CWinAppEx)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_HELP_DOC, OnHelpDoc)
ON_COMMAND(ID_LOCK_LAYOUT, OnLockWorkspaceLayout)
ON_COMMAND(ID_RESET_LAYOUT, OnResetWorkspaceLayout)
END_MESSAGE_MAP()

COrvCADApp::COrvCADApp() : CWinAppEx(TRUE)
{
    m_strAppName = L"KvtApp";
    m_pszAppName = m_strAppName.GetString();
}

COrvCADApp::~COrvCADApp() = default;

void COrvCADApp::SetProgramFolderForTests(const CString& folder)
{
    g_strFolderForTests = folder;
}

UINT COrvCADApp::MenuIdOfLangType(int n)
{
    static const UINT table[19] = {111, 562, 559, 572, 563, 564, 565, 566, 567, 568,
                                   569, 570, 571, 573, 574, 575, 577, 576, 578};
    return n >= 0 && n < 19 ? table[n] : 111;
}

CString COrvCADApp::VersionText()
{
    return L"[" + ProgramVersion() + L" " + ProgramBuildTime() + L" " + ProgramArchitecture() + L"]";
}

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
    // The running instance works in another folder: a path typed relative
    // to this start's folder is handed over (and opened) whole.
    if (!fileName.empty())
        fileName = QDir::cleanPath(QFileInfo(QString::fromStdWString(fileName)).absoluteFilePath()).toStdWString();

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
        CLogger::Instance()->Log(1, L"language file %s could not be read", langFile.GetString());
        AfxMessageBox(L"load lang resouse fail!");
        m_nExitCode = 1;
        return FALSE;
    }
    InstallQtTranslation();

    Trace("Registry");
    SetRegistryKey(g_strAppKey);
    LoadStdProfileSettings(7);

    // A second start hands over and ends before it touches the layout or the
    // configuration, so it cannot use up the running instance's reset request.
    Trace("SingleInstance");
    m_pInstance = std::make_unique<CSingleInstance>(g_strAppIdentVer);
    const CSingleInstance::Result result = m_pInstance->Acquire(fileName, [&fileName] { SayHandedOver(fileName); });
    switch (result) {
        case CSingleInstance::kFirst:
            break;
        case CSingleInstance::kHandedOver:
            m_pInstance.reset();
            return FALSE;
        case CSingleInstance::kNotOpened:
            // The running instance said why; this start only reports failure.
            SayOnTerminal(CLang::Instance()->GetString(L"APP_HANDED_NOT_OPENED"));
            m_pInstance.reset();
            m_nExitCode = 1;
            return FALSE;
        case CSingleInstance::kStopped:
            // Ended by a stop signal before the running instance answered.
            m_pInstance.reset();
            m_nExitCode = 1;
            return FALSE;
        case CSingleInstance::kRefused: {
            CString text;
            text.Format(CLang::Instance()->GetString(L"APP_RUNDIR_REFUSED").GetString(),
                        kvt::Utf8ToWideStr(m_pInstance->GetRuntimeFolder()).c_str());
            m_pInstance.reset();
            AfxMessageBox(text);
            m_nExitCode = 1;
            return FALSE;
        }
        case CSingleInstance::kNoHandOver:
        case CSingleInstance::kError: {
            // The file named is not opened anywhere: say why and what to do.
            const bool running = result == CSingleInstance::kNoHandOver;
            CString text;
            text.Format(
                CLang::Instance()->GetString(running ? L"APP_RUNNING_NO_HANDOVER" : L"APP_LOCK_FAILED").GetString(),
                kvt::Utf8ToWideStr(m_pInstance->GetCause()).c_str());
            CLogger::Instance()->Log(1, L"%ls", text.GetString());
            m_pInstance.reset();
            AfxMessageBox(text);
            m_nExitCode = 1;
            return FALSE;
        }
        default:
            m_pInstance.reset();
            if (fileName.empty()) {
                AfxMessageBox(CLang::Instance()->GetString(L"APP_ISRUNING"));
            } else {
                // Still coming up, or not answering: the file went nowhere.
                CString text;
                text.Format(CLang::Instance()->GetString(L"APP_RUNNING_NOT_READY").GetString(), fileName.c_str());
                AfxMessageBox(text);
                m_nExitCode = 1;
            }
            return FALSE;
    }

    Trace("LayoutReset");
    if (cfg.GetInt(kSysPar, L"RESETLAYOUT", 0) != 0) {
        CleanState(g_strAppKey);
        LoadState(g_strAppKey);
        SaveState(g_strAppKey);
        WritePrivateProfileStringW(L"CDlgMarkMgr", L"ListHeight", L"160", m_strConfigPath);
        WritePrivateProfileStringW(kSysPar, L"RESETLAYOUT", L"0", m_strConfigPath);
        // The open object stays unchanged, so it never saves: what the login
        // and the frame write to the file during this start is kept, and so
        // is the reset done.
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
    CAppStartup& startup = kvt::app::AppStartup();
    if (!startup.CreateDocTemplate(m_nMenuId))
        return FALSE;

    Trace("InitLibraries");
    InitOrvParaDLL();
    InitOrvDrawDLL();

    Trace("MainFrame");
    m_pOwnedFrame.reset(startup.CreateMainFrame());
    if (!m_pOwnedFrame)
        m_pOwnedFrame = std::make_unique<CPlaceholderFrame>();
    if (!m_pOwnedFrame || !m_pOwnedFrame->LoadFrame(110, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        m_pOwnedFrame.reset();
        return FALSE;
    }
    m_pMainWnd = m_pOwnedFrame.get();
    m_pMainWnd->DragAcceptFiles();

    Trace("ShellCommand");
    if (fileName.empty()) {
        startup.OpenNewDocument(cfg.GetInt(kSysPar, L"OPENNEWWHENLAUNCH", 1) != 0);
    } else if (startup.OpenDocument(fileName)) {
        if (!pArgs->m_strDocPath.empty() && !pArgs->m_strDevId.empty())
            startup.AssocDocToDev(pArgs->m_strDocPath, pArgs->m_strDevId);
    }
    CCmdLineArgs::Release();

    Trace("ShowFrame");
    m_pMainWnd->ShowWindow(SW_SHOWMAXIMIZED);
    m_pMainWnd->UpdateWindow();

    Trace("MenuCaptions");
    startup.SetMenuCaptions();

    m_bLockWorkspace = cfg.GetInt(kSysPar, L"bLockWorkpace", 1);

    Trace("FirstStartGuide");
    startup.RunFirstStartGuide();

    // The main window exists: later starts may hand their files over now.
    if (!m_pInstance->Listen([this](const std::wstring& path) { return OnHandOver(path); })) {
        CString text;
        text.Format(CLang::Instance()->GetString(L"APP_HANDOVER_UNAVAILABLE").GetString(),
                    kvt::Utf8ToWideStr(m_pInstance->GetCause()).c_str());
        SayOnTerminal(text);
        CLogger::Instance()->Log(1, L"%ls", text.GetString());
    }
    Trace("Ready");
    return TRUE;
}

bool COrvCADApp::OnHandOver(const std::wstring& path)
{
    if (!m_pMainWnd)
        return false;
    if (m_pMainWnd->IsIconic())
        m_pMainWnd->ShowWindow(SW_RESTORE);
    bool opened = true;
    if (!path.empty()) {
        CLogger::Instance()->Log(2, L"收到文件%s", path.c_str());
        // The main frame takes it as WM_COPYDATA: UTF-16 code units, no terminator.
        std::u16string units = kvt::WideToUtf16(path);
        COPYDATASTRUCT cds{0, (DWORD)(units.size() * 2), units.data()};
        opened = m_pMainWnd->SendMessage(WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)) != 0;
    }
    m_pMainWnd->FlashWindow(TRUE);
    m_pMainWnd->SetForegroundWindow();
    return opened;
}

BOOL COrvCADApp::RouteKey(MSG* pMsg, bool bWithDocument)
{
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    CWnd* pParent = pWnd ? pWnd->GetParent() : nullptr;
    // A dialog's own key handling: what it does not take goes on to its control.
    if (bWithDocument && IsSpecialMarkDialog(pParent))
        return pParent->PreTranslateMessage(pMsg);
    // Text fields, dialogs and other windows keep their keys; only the main
    // window's view and panes feed the shortcuts.
    const bool stays = kvt::KeyStaysWithWindow(pMsg, m_pMainWnd);
    const bool isEdit = pWnd && pWnd->GetClassName().Left(10).CompareNoCase(L"edit") == 0;
    // The modifiers the key was typed with: a key queued while the program
    // was busy is handled after they may have been let go.
    const bool ctrl = GetKeyState(VK_CONTROL) != 0;
    const bool shift = GetKeyState(VK_SHIFT) != 0;
    const bool alt = GetKeyState(VK_MENU) != 0;
    if (!stays && kvt::app::AppStartup().ShortCutProcessKey(LOWORD(pMsg->wParam), ctrl, shift, alt, isEdit))
        return TRUE;
    if (bWithDocument && pParent && pParent->IsKindOf(RUNTIME_CLASS(CDialogEx))) {
        // A page embedded in a dialog: the dialog around it sees the key too.
        for (CWnd* p = pParent; p && p->IsKindOf(RUNTIME_CLASS(CDialogEx)); p = p->GetParent())
            if (p->PreTranslateMessage(pMsg))
                return TRUE;
        return FALSE;
    }
    return CWinAppEx::PreTranslateMessage(pMsg);
}

BOOL COrvCADApp::PreTranslateMessage(MSG* pMsg)
{
    auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd);
    if (!pFrame || !pMsg)
        return CWinAppEx::PreTranslateMessage(pMsg);
    CDocument* pDoc = pFrame->GetActiveDocument();
    if (!pDoc) {
        // Without a document only the new-file and exit keys are shortcuts.
        if (pMsg->message == WM_KEYDOWN && !kvt::KeyStaysWithWindow(pMsg, m_pMainWnd)) {
            const WORD key = LOWORD(pMsg->wParam);
            const WORD keyNew = kvt::app::AppStartup().ShortCutKeyOfFunc(SCID_SYSTEM_FILE_NEW);
            const WORD keyExit = kvt::app::AppStartup().ShortCutKeyOfFunc(SCID_SYSTEM_FILE_EXITAPP);
            if ((keyNew && key == keyNew) || (keyExit && key == keyExit))
                if (RouteKey(pMsg, false))
                    return TRUE;
        }
        return CWinAppEx::PreTranslateMessage(pMsg);
    }
    if (pMsg->message == WM_KEYDOWN)
        return RouteKey(pMsg, true);
    if (pMsg->message == WM_MOUSEWHEEL || pMsg->message == WM_MOUSEHWHEEL) {
        // The message already names the window under the cursor.
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        CWnd* pParent = pWnd ? pWnd->GetParent() : nullptr;
        CFrameWnd* pActive = pFrame->GetActiveFrame();
        CView* pView = pActive ? pActive->GetActiveView() : nullptr;
        if (!pView)
            pView = pFrame->GetActiveView();
        const bool keep =
            (pWnd && KeepsWheel(pWnd->GetClassName())) || (pParent && KeepsWheel(pParent->GetClassName()));
        if (!keep && pView)
            pMsg->hwnd = pView->m_hWnd;
    }
    return CWinAppEx::PreTranslateMessage(pMsg);
}

void COrvCADApp::OnStateDropped(LPCTSTR lpszReason)
{
    CLogger::Instance()->Log(1, L"saved window layout dropped, default layout used: %s", lpszReason);
}

void COrvCADApp::OnAppAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

void COrvCADApp::OnHelpDoc()
{
    // The guide is HTML in the table's language, opened in the desktop's browser.
    const CString path = g_strExeDir + L"/help/" + CLang::Instance()->GetString(L"IDS_HELPDOC_FILE");
    if (!PathFileExistsW(path)) {
        AfxMessageBox(CLang::Instance()->GetString(L"IDS_NO_HELPDOC"));
        return;
    }
    if (!ExeAttachPrag(path)) {
        // No browser launcher on this desktop: say where the guide is.
        CString text;
        text.Format(CLang::Instance()->GetString(L"IDS_HELPDOC_OPEN_FAIL").GetString(), path.GetString());
        AfxMessageBox(text, MB_OK | MB_ICONINFORMATION);
    }
}

void COrvCADApp::OnLockWorkspaceLayout()
{
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0);
    m_bLockWorkspace = !m_bLockWorkspace;
    ini.SetInt(kSysPar, L"bLockWorkpace", m_bLockWorkspace);
    ini.Save();
}

void COrvCADApp::OnResetWorkspaceLayout()
{
    if (AfxMessageBox(CLang::Instance()->GetString(L"IDS_MSG_RESET_WORKSPACE_LAYOUT"), MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // Saved with the cached object at exit; the layout resets at the next start.
    CIniFile& ini = CBaseMarkMgr::InstanceOfIni(kMainConfig, 0, 0);
    ini.SetString(kSysPar, L"RESETLAYOUT", L"1");
    ini.SetString(kSysPar, L"bFirstInitToolBar", L"1");
    m_bSaveState = FALSE;
    AfxMessageBox(CLang::Instance()->GetString(L"IDS_MSG_WORKSPACE_LAYOUT_SUCCESS"), MB_OK | MB_ICONINFORMATION);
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
    const int code = CWinAppEx::ExitInstance();
    return m_nExitCode != 0 ? m_nExitCode : code;
}
