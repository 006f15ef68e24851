// COrvCADApp: the application object. Start-up and exit in their fixed
// order, one instance per user with hand-over of a file, the login.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FrameWnd.h"
#include "SingleInstance.h"
#include "UiTypes.h"
#include "WinAppEx.h"

class COrvCADApp : public CWinAppEx {
public:
    COrvCADApp();
    ~COrvCADApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    // Keys reach the shortcut manager before any window; wheel turns go to
    // the active view unless they are over a dialog, list or drop-down.
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnStateDropped(LPCTSTR lpszReason) override;

    // The application's commands.
    void OnAppAbout();
    void OnHelpDoc();
    void OnLockWorkspaceLayout();
    void OnResetWorkspaceLayout();

    // LANGTYPE -> document menu resource id (111 for unknown values).
    static UINT MenuIdOfLangType(int nLangType);
    // The version text of the start line.
    static CString VersionText();

    // A file handed over by a later start: bring the window to the front and open it.
    // True when the main frame opened path (or there was none to open).
    bool OnHandOver(const std::wstring& path);

    CString m_strConfigPath;
    CString m_strLoginUser;
    int m_bHiColorIcons = 1;
    int m_bLockWorkspace = 1;
    UINT m_nMenuId = 111;

    // The steps taken, in order (start-up and exit), for checks.
    std::vector<std::string> m_vecTrace;
    // Test seam: the program folder instead of the executable's.
    static void SetProgramFolderForTests(const CString& folder);

protected:
    DECLARE_MESSAGE_MAP()

private:
    // The key routing: true when the shortcut manager consumed the key.
    BOOL RouteKey(MSG* pMsg, bool bWithDocument);
    void Trace(const char* step) { m_vecTrace.emplace_back(step); }
    std::unique_ptr<CSingleInstance> m_pInstance;
    std::unique_ptr<CFrameWnd> m_pOwnedFrame;
    int m_nExitCode = 0;  // non-zero: the start failed  // the frame while this object owns it
};
