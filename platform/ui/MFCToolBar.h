// CMFCToolBar: a bar of command buttons (QToolBar). A button sends
// WM_COMMAND with its id to the frame; the frame's update handlers enable,
// check and caption the buttons at idle time. Toolbar resources (the button
// ids of a bar) are registered in code by id.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "BasePane.h"
#include "MFCToolBarButton.h"

class CMenu;
class QAction;
class QIcon;
class QToolBar;

class CMFCToolBar : public CBasePane {
    DECLARE_DYNAMIC(CMFCToolBar)
public:
    CMFCToolBar();
    ~CMFCToolBar() override;

    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE, UINT nID = AFX_IDW_TOOLBAR);
    virtual BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE,
                          RECT rcBorders = RECT{1, 1, 1, 1}, UINT nID = AFX_IDW_TOOLBAR);
    // The buttons of the registered toolbar resource; FALSE when none is
    // registered.
    virtual BOOL LoadToolBar(UINT uiResID, UINT uiColdResID = 0, UINT uiMenuResID = 0, BOOL bLocked = FALSE,
                             UINT uiDisabledResID = 0, UINT uiMenuDisabledResID = 0, UINT uiHotResID = 0);
    // ids with 0 (ID_SEPARATOR) for separators.
    BOOL SetButtons(const UINT* lpIDArray, int nIDCount);
    int InsertButton(const CMFCToolBarButton& button, INT_PTR iInsertAt = -1);
    int InsertSeparator(INT_PTR iInsertAt = -1);
    BOOL RemoveButton(int iIndex);
    void RemoveAllButtons();
    int GetCount() const;
    UINT GetItemID(int nIndex) const;
    int CommandToIndex(UINT nIDFind, int iIndexFirst = 0) const;
    BOOL SetButtonText(int nIndex, LPCTSTR lpszText);
    CString GetButtonText(int nIndex) const;
    void SetButtonIcon(UINT nID, const QIcon& icon);
    QAction* GetButtonAction(int nIndex) const;
    QToolBar* GetToolBar() const;
    UINT GetResourceID() const { return m_uiResID; }

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void EnableDocking(DWORD dwAlignment) override;
    // With the lock on, the bar cannot be moved (the workspace-layout lock).
    void SetLocked(BOOL bLocked);

    // Customisation. The default buttons are those of the loaded resource.
    const std::vector<UINT>& GetDefaultButtons() const { return m_vecDefaultButtons; }
    // Back to the default buttons (a user-defined bar becomes empty).
    virtual BOOL RestoreOriginalState();
    // Text labels under the button images.
    void EnableTextLabels(BOOL bEnable = TRUE);
    BOOL AreTextLabels() const { return m_bTextLabels; }
    // A last button that sends iCustomizeCmd; its drop-down is the
    // customisation pane that the frame fills (OnShowCustomizePane).
    void EnableCustomizeButton(BOOL bEnable, int iCustomizeCmd, const CString& strCustomizeText,
                               BOOL bQuickCustomize = TRUE);
    BOOL IsExistCustomizeButton() const { return m_iCustomizeCmd > 0; }
    QAction* GetCustomizeButtonAction() const;
    // Adds a check item per default button to pMenuPane: checked while the
    // button is on the bar; choosing it removes or puts it back.
    void AddDefaultButtonsToPane(CMenu* pMenuPane);
    // A bar made by the user (named, no resource).
    BOOL IsUserDefined() const { return m_bUserDefined; }
    void SetUserDefined(BOOL bUserDefined) { m_bUserDefined = bUserDefined; }

    static BOOL m_bAltCustomization;

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    QAction* MakeButton(UINT nID, const CString& text);
    // Inserts before the item at iInsertAt (or at the end); the new index.
    int InsertAt(INT_PTR iInsertAt, const std::function<void(QToolBar*, QAction*)>& insert);
    // Puts the default button nID back where the defaults have it.
    void RestoreDefaultButton(UINT nID);
    // Keeps the texts and images of the buttons, so that a button that
    // comes back looks as it did.
    void RememberButtons();
    void AppendCustomizeButton();

    UINT m_uiResID = 0;
    std::vector<UINT> m_vecDefaultButtons;
    std::map<UINT, CString> m_mapButtonTexts;
    std::map<UINT, std::shared_ptr<QIcon>> m_mapButtonIcons;
    BOOL m_bTextLabels = FALSE;
    BOOL m_bUserDefined = FALSE;
    int m_iCustomizeCmd = 0;
    CString m_strCustomizeText;
};

namespace kvt {
// Registers (or replaces) the button ids of toolbar resource id (0 =
// separator).
void RegisterToolBarResource(UINT id, std::vector<UINT> buttons);
}  // namespace kvt
