// CMFCToolBar: a bar of command buttons (QToolBar). A button sends
// WM_COMMAND with its id to the frame; the frame's update handlers enable,
// check and caption the buttons at idle time. Toolbar resources (the button
// ids of a bar) are registered in code by id.
#pragma once

#include <functional>
#include <vector>

#include "BasePane.h"
#include "MFCToolBarButton.h"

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

    static BOOL m_bAltCustomization;

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    QAction* MakeButton(UINT nID, const CString& text);
    // Inserts before the item at iInsertAt (or at the end); the new index.
    int InsertAt(INT_PTR iInsertAt, const std::function<void(QToolBar*, QAction*)>& insert);
    UINT m_uiResID = 0;
};

namespace kvt {
// Registers (or replaces) the button ids of toolbar resource id (0 =
// separator).
void RegisterToolBarResource(UINT id, std::vector<UINT> buttons);
}  // namespace kvt
