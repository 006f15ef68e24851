// CCmdUI: what an update handler acts on (a menu item, toolbar button or
// control): enable, check and caption. The base records the state; the
// subclasses of the layer apply it to their Qt element.
#pragma once

#include "String.h"
#include "UiTypes.h"

class CCmdTarget;
class CMenu;
class CWnd;

class CCmdUI {
public:
    CCmdUI() = default;
    virtual ~CCmdUI() = default;

    virtual void Enable(BOOL bOn = TRUE);
    virtual void SetCheck(int nCheck = 1);
    virtual void SetRadio(BOOL bOn = TRUE);
    virtual void SetText(LPCTSTR lpszText);

    // Asks pTarget's update handler (and the command routing behind it) for
    // this id. With no update handler the element is disabled when
    // bDisableIfNoHndler and no command handler exists.
    BOOL DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

    UINT m_nID = 0;
    UINT m_nIndex = 0;
    CMenu* m_pMenu = nullptr;
    CMenu* m_pSubMenu = nullptr;
    CWnd* m_pOther = nullptr;
    BOOL m_bHandled = FALSE;

    // The last state set, for elements that apply it later and for tests.
    BOOL m_bEnabled = TRUE;
    int m_nCheck = 0;
    BOOL m_bTextSet = FALSE;
    CString m_strText;
};
