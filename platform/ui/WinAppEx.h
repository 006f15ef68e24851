// CWinAppEx: the application with workspace state (layout) kept per user
// under the registry key (QSettings).
#pragma once

#include "WinApp.h"

class CWinAppEx : public CWinApp {
    DECLARE_DYNAMIC(CWinAppEx)
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);
    // Forgets, reads and writes the saved workspace state of section lpszSectionName.
    BOOL CleanState(LPCTSTR lpszSectionName = nullptr);
    BOOL LoadState(LPCTSTR lpszSectionName = nullptr);
    BOOL SaveState(LPCTSTR lpszSectionName = nullptr);
    // When FALSE the state is not saved at exit.
    BOOL m_bSaveState = TRUE;
    CString m_strStateSection;
};
