// CFrameWnd: a top-level window (QMainWindow) holding a view or client
// window, bars and docking panes. Commands go to the active view (and its
// document) first, then to the frame, then to the application.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CmdUI.h"
#include "CreateContext.h"
#include "Wnd.h"

class QAction;
class QMainWindow;
class CBasePane;
class CDocument;
class CMenu;
class CView;

class CFrameWnd : public CWnd {
    DECLARE_DYNAMIC(CFrameWnd)
public:
    CFrameWnd();
    ~CFrameWnd() override;

    // Creates the window; nIDResource names its menu (kept for callers).
    // pContext (when given) makes the view for a document.
    virtual BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                           CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr);
    QMainWindow* GetMainWindow() const;
    UINT GetResourceID() const { return m_nIDResource; }

    // A command element: an action that sends WM_COMMAND id to this frame;
    // its update handler runs at idle time.
    QAction* AddCommand(UINT nID, LPCTSTR lpszText);
    QAction* GetCommand(UINT nID) const;
    void OnIdleUpdateCmdUI() override;

    // Views and documents.
    virtual CView* GetActiveView() const;
    void SetActiveView(CView* pViewNew, BOOL bNotify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    CWnd* CreateView(CCreateContext* pContext, UINT nID = AFX_IDW_PANE_FIRST);
    // Puts a child window in the frame's client area.
    virtual void PlaceClientWindow(CWnd* pWnd);
    virtual void InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible);
    virtual void ActivateFrame(int nCmdShow = -1);
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle);
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;

    // Bars and panes.
    void AddPane(CBasePane* pPane);
    void RemovePane(CBasePane* pPane);
    void EnableDocking(DWORD dwDockStyle) { m_dwDockStyle = dwDockStyle; }
    DWORD GetDockingStyle() const { return m_dwDockStyle; }
    // Docks the pane on the side given by the bar id (AFX_IDW_DOCKBAR_*) or,
    // for 0, by the pane's own alignment.
    void DockPane(CBasePane* pBar, UINT nDockBarID = 0, LPCRECT lpRect = nullptr);
    void ShowPane(CBasePane* pBar, BOOL bShow, BOOL bDelay, BOOL bActivate);
    void RecalcLayout(BOOL bNotify = TRUE);
    BOOL EnableAutoHidePanes(DWORD /*dwDockStyle*/) { return TRUE; }

    // Menu: the frame shows it as its menu bar; not owned.
    BOOL SetMenu(CMenu* pMenu);
    // Shows hMenuAlt, or the frame's own menu when it is null (a document
    // frame's activation and the last one's close come here).
    virtual void OnUpdateFrameMenu(HMENU hMenuAlt);
    CMenu* GetMenu() const { return m_pMenu; }
    void DrawMenuBar();
    // The text of the status bar's first pane (or its message area).
    void SetMessageText(LPCTSTR lpszText);

    // Frames made by document templates delete themselves when destroyed.
    BOOL m_bAutoDelete = FALSE;

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnClose();
    // ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR: show or hide the bar with that id
    // (in the maps of the frames that hold bars).
    void OnPaneCheck(UINT nID);
    void OnUpdatePaneMenu(CCmdUI* pCmdUI);
    CBasePane* GetPane(UINT nID) const;
    virtual BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext);
    QWidget* CreateWidget(QWidget* pParent) override;
    void PostNcDestroy() override;

    UINT m_nIDResource = 0;
    DWORD m_dwDockStyle = 0;
    CMenu* m_pMenu = nullptr;               // not owned
    std::unique_ptr<CMenu> m_pMenuDefault;  // the menu resource of LoadFrame

public:
    HMENU m_hMenuDefault = nullptr;  // m_pMenuDefault's handle

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::map<UINT, QAction*> m_commands;  // children of the window
    std::vector<HWND> m_panes;            // by handle: panes may go first
    HWND m_hViewActive = nullptr;
};
