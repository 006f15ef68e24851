// The class of every toolbar of the program: tooltips from the UI-text table
// with the keys bound to shortcut functions, and no mouse tracking while the
// workspace layout is locked.
#pragma once

#include "MFCToolBar.h"

class QObject;

class CMyMFCToolBar : public CMFCToolBar {
    DECLARE_DYNAMIC(CMyMFCToolBar)
public:
    CMyMFCToolBar();
    ~CMyMFCToolBar() override;

    BOOL CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle = TBSTYLE_FLAT, DWORD dwStyle = AFX_DEFAULT_TOOLBAR_STYLE,
                  RECT rcBorders = RECT{1, 1, 1, 1}, UINT nID = AFX_IDW_TOOLBAR) override;

    // The tooltip of the button of command nCmdId (base text as the
    // framework would give it).
    CString GetToolTipText(UINT nCmdId, const CString& baseText) const;
    // The tooltip of a button as the mouse shows it: the command's text and
    // the keys that run it in parentheses, as its menu item shows them.
    CString BuildToolTip(UINT nCmdId) const;

private:
    QObject* m_pFilter = nullptr;  // child of the bar's widget
};
