// CMDIFrameWndEx: the MDI frame with document tabs and docking panes.
#pragma once

#include "MDIFrameWnd.h"

class CMenu;

struct CMDITabInfo {
    int m_style = CMFCTabCtrl::STYLE_3D_SCROLLED;
    int m_tabLocation = CMFCTabCtrl::LOCATION_TOP;
    BOOL m_bTabIcons = FALSE;
    BOOL m_bTabCloseButton = TRUE;
    BOOL m_bTabCustomTooltips = FALSE;
    BOOL m_bAutoColor = FALSE;
    BOOL m_bDocumentMenu = FALSE;
    BOOL m_bEnableTabSwap = TRUE;
    BOOL m_bFlatFrame = TRUE;
    BOOL m_bActiveTabCloseButton = FALSE;
    int m_nTabBorderSize = 1;
};

class CMDIFrameWndEx : public CMDIFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWndEx)
public:
    // Documents as tabs (on) or as free windows (off).
    void EnableMDITabs(BOOL bEnable = TRUE, BOOL bIcons = TRUE, int tabLocation = CMFCTabCtrl::LOCATION_TOP,
                       BOOL bTabCloseButton = FALSE, int style = CMFCTabCtrl::STYLE_3D_SCROLLED,
                       BOOL bDocumentMenu = FALSE, BOOL bActiveTabCloseButton = FALSE);
    void EnableMDITabbedGroups(BOOL bEnable, const CMDITabInfo& params);
    BOOL AreMDITabs() const { return m_bTabs; }
    void EnablePaneMenu(BOOL, UINT, LPCTSTR, UINT) {}
    // The windows dialog runs for command uiCmdID (the frame maps it).
    void EnableWindowsDialog(UINT uiCmdID, LPCTSTR, BOOL = FALSE) { m_uiWindowsDlgMenuId = uiCmdID; }
    UINT GetWindowsDialogCommand() const { return m_uiWindowsDlgMenuId; }
    // The windows dialog: the open document frames, to activate, save or close.
    void ShowWindowsDialog();
    // Asked before a popup menu of this frame or its windows shows; FALSE
    // keeps it closed.
    virtual BOOL OnShowPopupMenu(CMenu* pMenuPopup);

private:
    BOOL m_bTabs = FALSE;
    UINT m_uiWindowsDlgMenuId = 0;
};
