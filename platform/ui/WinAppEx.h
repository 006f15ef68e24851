// CWinAppEx: the application with workspace state (the main frame's bars,
// panes and placement) kept per user under the registry key (QSettings).
#pragma once

#include "WinApp.h"

class CFrameWnd;

class CWinAppEx : public CWinApp {
    DECLARE_DYNAMIC(CWinAppEx)
public:
    explicit CWinAppEx(BOOL bResourceSmartUpdate = FALSE);
    // Forgets the saved workspace state of section lpszSectionName.
    BOOL CleanState(LPCTSTR lpszSectionName = nullptr);
    // Names the section and restores its state into the main frame when
    // there is one (a main frame loaded later restores it then).
    BOOL LoadState(LPCTSTR lpszSectionName = nullptr);
    // Writes the main frame's state into the section.
    BOOL SaveState(LPCTSTR lpszSectionName = nullptr);
    // A main frame was loaded: it takes the saved state.
    void OnFrameLoaded(CFrameWnd* pFrame);
    // A saved state did not fit the main frame (damaged, or made for other
    // bars and panes): it was dropped and the default layout kept.
    virtual void OnStateDropped(LPCTSTR lpszReason) { (void)lpszReason; }
    // When FALSE the state is not saved at exit.
    BOOL m_bSaveState = TRUE;
    CString m_strStateSection;

private:
    bool RestoreFrame(CFrameWnd* pFrame);
};
