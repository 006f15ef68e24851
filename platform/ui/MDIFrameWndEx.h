// CMDIFrameWndEx: the MDI frame with document tabs and docking panes.
#pragma once

#include <memory>
#include <vector>

#include "MDIFrameWnd.h"
#include "MFCToolBar.h"

class CMenu;
class QSettings;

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

    // Toolbar customisation. User-defined toolbars take the ids
    // uiUserToolbarFirst..uiUserToolbarLast (the images are the buttons' own).
    BOOL InitUserToolbars(LPCTSTR lpszRegEntry, UINT uiUserToolbarFirst, UINT uiUserToolbarLast);
    // The user-defined toolbar at index (in the id range); null when none.
    CMFCToolBar* GetUserToolBarByIndex(int iIndex) const;
    // AFX_WM_CREATETOOLBAR: a new, empty, docked user-defined toolbar named
    // by lParam (LPCTSTR); the answer is its CMFCToolBar*, 0 when the id
    // range is used up or was never set.
    LRESULT OnToolbarCreateNew(WPARAM wParam, LPARAM lParam);
    // Fills the drop-down of a toolbar's customise button (uiToolbarID the
    // bar's id); FALSE leaves it empty.
    virtual BOOL OnShowCustomizePane(CMenu* pMenuPane, UINT uiToolbarID);

    // The user-defined toolbars in the workspace state (the settings' current
    // group): ids, names and buttons. Loading makes the saved bars that do
    // not exist yet, before the bars' places are restored.
    void SaveUserToolbars(QSettings& settings) const;
    void LoadUserToolbars(QSettings& settings);

private:
    CMFCToolBar* CreateUserToolbar(UINT uiID, LPCTSTR lpszName);
    BOOL m_bTabs = FALSE;
    UINT m_uiWindowsDlgMenuId = 0;
    UINT m_uiUserToolbarFirst = 0;
    UINT m_uiUserToolbarLast = 0;
    std::vector<std::unique_ptr<CMFCToolBar>> m_vecUserToolbars;
};
