// CFrameWnd: a top-level main window (QMainWindow) with command update
// handlers for its actions. CMDIFrameWnd(Ex) and CMDIChildWnd grow from here.
#pragma once

#include <map>

#include "CmdUI.h"
#include "Wnd.h"

class QAction;
class QMainWindow;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    // Creates the main window; nIDResource names its menu (kept for callers).
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, void* pContext = nullptr);
    QMainWindow* GetMainWindow() const;

    // A command element: a menu or toolbar action that sends WM_COMMAND id to
    // this frame; its update handler runs at idle time.
    QAction* AddCommand(UINT nID, LPCTSTR lpszText);
    QAction* GetCommand(UINT nID) const;
    void OnIdleUpdateCmdUI() override;
    UINT GetResourceID() const { return m_nIDResource; }

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    UINT m_nIDResource = 0;
    std::map<UINT, QAction*> m_commands;  // children of the window
};
