// CWinApp: the one application object. AfxWinMain makes the Qt application,
// runs InitInstance, the message loop and ExitInstance. Keys and wheel turns
// pass PreTranslateMessage before any window sees them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CmdTarget.h"
#include "String.h"

class CDocTemplate;
class CDocument;
class CWnd;
class QApplication;

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // The message loop until the main window is gone; returns ExitInstance's result.
    virtual int Run();
    // Before dispatch of a key or wheel message: TRUE consumes it. The base
    // offers it to the target window and its parents.
    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // Idle time, once input, a posted message or a timer has been handled
    // (and again while it returns TRUE): runs the main window's command
    // update handlers.
    virtual BOOL OnIdle(LONG lCount);

    // Per-user settings under the registry key (QSettings).
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    // Also reads the recent-file list (nMaxMRU places) from the profile.
    void LoadStdProfileSettings(UINT nMaxMRU = 4);
    // The recent-file list, newest first, kept in the profile's
    // "Recent File List" section. A path added again moves to the front;
    // nothing is kept without places.
    void AddToRecentFileList(LPCTSTR lpszPathName);
    const std::vector<CString>& GetRecentFileList() const { return m_vecRecentFiles; }
    void ClearRecentFileList();
    void RemoveFromRecentFileList(LPCTSTR lpszPathName);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr) const;
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const;
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    CString GetRegistryKey() const { return m_strRegistryKey; }

    CWnd* m_pMainWnd = nullptr;  // not owned
    CString m_strAppName;
    LPCTSTR m_pszAppName = nullptr;
    UINT m_nMaxMRU = 0;

    // Document templates (the application owns them).
    void AddDocTemplate(CDocTemplate* pTemplate);
    POSITION GetFirstDocTemplatePosition() const;
    CDocTemplate* GetNextDocTemplate(POSITION& pos) const;
    // Ends the templates. Their menus are widgets, so the application object
    // (often a static, ending after the Qt application) has them ended while
    // the Qt application still runs: RunApplication does so after ExitInstance.
    void DeleteDocTemplates();
    // Opens the file (or activates it when already open); null on failure.
    virtual CDocument* OpenDocumentFile(LPCTSTR lpszFileName);
    // Asks every modified document; FALSE when one is cancelled.
    virtual BOOL SaveAllModified();
    virtual void CloseAllDocuments(BOOL bEndSession);
    // New document of the first template; the open-file prompt.
    void OnFileNew();
    void OnFileOpen();
    void OnAppExit();

    // The command line as the program got it (argument 0 is the program).
    const std::vector<std::wstring>& GetArgs() const { return m_args; }
    void SetArgs(std::vector<std::wstring> args) { m_args = std::move(args); }

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::vector<std::unique_ptr<CDocTemplate>> m_templates;
    std::vector<CDocTemplate*> m_templateList;  // the same, for positions
    CString m_strRegistryKey;
    std::vector<CString> m_vecRecentFiles;
    void WriteRecentFileList();
    std::vector<std::wstring> m_args;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCTSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();

namespace kvt {
// Makes the Qt application (offscreen when there is no display), runs the
// application object and returns the process exit code.
int RunApplication(CWinApp* pApp, int argc, char** argv);
// Makes sure a Qt application exists (tests and tools): offscreen without a
// display; its key and wheel events pass the application's PreTranslateMessage.
QApplication* EnsureApplication(int argc = 0, char** argv = nullptr);
// SIGTERM and Ctrl+C close the application's main window in order (what
// RunApplication installs before the start).
void InstallStopSignals(CWinApp* pApp);
}  // namespace kvt

int AfxWinMain(int argc, char** argv);
