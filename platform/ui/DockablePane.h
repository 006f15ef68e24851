// CDockablePane: a pane docked at a side of its frame (QDockWidget). The
// pane's window is the dock's client area, so child windows (the hosted
// dialog) are laid out in it; showing and hiding act on the whole dock.
#pragma once

#include "BasePane.h"

class QDockWidget;
class QIcon;

class CDockablePane : public CBasePane {
    DECLARE_DYNAMIC(CDockablePane)
public:
    CDockablePane();
    ~CDockablePane() override;

    virtual BOOL Create(LPCTSTR lpszCaption, CWnd* pParentWnd, const RECT& rect, BOOL bHasGripper, UINT nID,
                        DWORD dwStyle, DWORD dwTabbedStyle = 0, DWORD dwControlBarStyle = 0);
    QDockWidget* GetDockWidget() const;
    QWidget* GetOuterWidget() const override;
    BOOL DestroyWindow() override;

    void ShowPane(BOOL bShow, BOOL bDelay, BOOL bActivate) override;
    BOOL IsVisible() const override;
    // The frame asks before letting the pane float.
    virtual BOOL CanFloat() const { return TRUE; }
    BOOL IsFloating() const;
    void SetMinSize(const SIZE& size);
    // Puts this pane as a tab with pTabBar, or beside pTarget.
    void AttachToTabWindow(CDockablePane* pTabBar);
    void DockToWindow(CDockablePane* pTarget, DWORD dwAlignment);
    // Re-reads CanFloat (a layout lock may change it).
    void ApplyFeatures();
    // The small picture at the left of the pane's title (and of its tab).
    void SetPaneIcon(const QIcon& icon);

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    QDockWidget* m_pDock = nullptr;  // owned by the frame's window (or by this before docking)
    CString m_strCaption;
};
