// CMFCToolBarsCustomizeDialog: the modeless toolbar customisation of a frame.
// Its page lists the frame's toolbars with a check that shows or hides each,
// resets the selected bar to its default buttons, switches the selected
// bar's text labels and, when user-defined toolbars are allowed, makes a new
// one through the frame (AFX_WM_CREATETOOLBAR, lParam the name; the frame
// answers the new CMFCToolBar*).
//
// Menu shadows and menu animations have no counterpart in Qt's menus: their
// flags are kept but change nothing.
#pragma once

#include <vector>

#include "String.h"
#include "UiTypes.h"

#define AFX_CUSTOMIZE_MENU_SHADOWS 0x0001u
#define AFX_CUSTOMIZE_TEXT_LABELS 0x0002u
#define AFX_CUSTOMIZE_MENU_ANIMATIONS 0x0004u
#define AFX_CUSTOMIZE_NOHELP 0x0008u
#define AFX_CUSTOMIZE_NO_LARGE_ICONS 0x0020u

// Asks a frame for a new user-defined toolbar: lParam the name (LPCTSTR);
// the answer is the new CMFCToolBar* or 0.
#define AFX_WM_CREATETOOLBAR 0xC110u

class CFrameWnd;
class CMFCToolBar;
class QDialog;
class QWidget;

class CMFCToolBarsCustomizeDialog {
public:
    CMFCToolBarsCustomizeDialog(CFrameWnd* pWndParentFrame, BOOL bAutoSetFromMenus = FALSE,
                                UINT uiFlags = AFX_CUSTOMIZE_MENU_SHADOWS | AFX_CUSTOMIZE_TEXT_LABELS |
                                               AFX_CUSTOMIZE_MENU_ANIMATIONS);
    ~CMFCToolBarsCustomizeDialog();
    CMFCToolBarsCustomizeDialog(const CMFCToolBarsCustomizeDialog&) = delete;
    CMFCToolBarsCustomizeDialog& operator=(const CMFCToolBarsCustomizeDialog&) = delete;

    void EnableUserDefinedToolbars(BOOL bEnable = TRUE) { m_bUserToolbars = bEnable; }
    UINT GetFlags() const { return m_uiFlags; }
    // Builds the page and shows it without blocking; FALSE without a frame window.
    BOOL Create();
    BOOL IsVisible() const;
    void DestroyWindow();
    QDialog* GetDialog() const { return m_pDialog; }

    // The frame's toolbars (the menu bar is not one), in the order they were made.
    std::vector<CMFCToolBar*> GetToolBars() const;
    CMFCToolBar* GetSelectedToolBar() const;
    void SelectToolBar(CMFCToolBar* pBar);
    BOOL ShowToolBar(CMFCToolBar* pBar, BOOL bShow);
    BOOL ResetToolBar(CMFCToolBar* pBar);
    // Text labels of the selected bar.
    void EnableTextLabels(BOOL bEnable);
    // A new user-defined bar from the frame; an empty name takes "Custom n".
    CMFCToolBar* CreateNewToolBar(const CString& strName);

private:
    void FillList();
    void OnSelectionChanged();

    CFrameWnd* m_pWndParentFrame;  // not owned
    UINT m_uiFlags;
    BOOL m_bUserToolbars = FALSE;
    QDialog* m_pDialog = nullptr;  // child of the frame's window; null once it is gone
    std::vector<HWND> m_vecBars;   // the list's rows
};
