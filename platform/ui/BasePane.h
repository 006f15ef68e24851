// CBasePane: a bar or pane of a frame (toolbar, status bar, docking pane,
// menu bar): its command elements take their state from the frame's update
// handlers at idle time.
#pragma once

#include "Wnd.h"

class CFrameWnd;

class CBasePane : public CWnd {
    DECLARE_DYNAMIC(CBasePane)
public:
    // Runs the update handlers of the pane's elements against pTarget.
    virtual void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler);
    // Where the pane may dock (CBRS_ALIGN_*); DockPane uses its alignment.
    virtual void EnableDocking(DWORD dwAlignment) { m_dwEnabledAlignment = dwAlignment; }
    DWORD GetEnabledAlignment() const { return m_dwEnabledAlignment; }
    DWORD GetCurrentAlignment() const { return m_dwStyle & CBRS_ALIGN_ANY; }
    virtual void ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate);
    // The pane's own visibility (shown, even while its frame is not yet).
    virtual BOOL IsVisible() const;
    void SetPaneStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetPaneStyle() const { return m_dwStyle; }
    // The widget a frame docks or places (the pane's outer widget).
    virtual QWidget* GetOuterWidget() const { return GetWidget(); }

protected:
    // Registers the pane with its frame for the idle update.
    void RegisterWithFrame(CWnd* pParentWnd);

    DWORD m_dwStyle = 0;
    DWORD m_dwEnabledAlignment = 0;
};
