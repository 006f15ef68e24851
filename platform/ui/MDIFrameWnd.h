// CMDIFrameWnd: the main window holding document frames (CMDIChildWnd) in
// its client area (QMdiArea). Commands go to the active child frame first.
#pragma once

#include "FrameWnd.h"
#include "MFCTabCtrl.h"

class QMdiArea;
class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNAMIC(CMDIFrameWnd)
public:
    CMDIFrameWnd();
    ~CMDIFrameWnd() override;

    QMdiArea* GetMdiArea() const;
    // The active child frame (the last active while the frame is inactive); null
    // when none.
    CMDIChildWnd* MDIGetActive(BOOL* pbMaximized = nullptr) const;
    void MDIActivate(CWnd* pWndActivate);
    void MDINext();
    void MDIPrev();
    void MDICascade();
    void MDITile();
    // Every child frame, in the order they were opened.
    std::vector<CMDIChildWnd*> GetChildFrames() const;
    // pChild is being destroyed: another child becomes active, or, when it
    // was the last, it is told it lost the activation for good.
    void OnChildDestroying(CMDIChildWnd* pChild);

    CFrameWnd* GetActiveFrame() override;
    CDocument* GetActiveDocument() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
    void PlaceClientWindow(CWnd*) override {}
    void OnIdleUpdateCmdUI() override;

    // The MDI tabs (valid while the window exists).
    CMFCTabCtrl& GetMDITabs() { return m_tabs; }

protected:
    QWidget* CreateWidget(QWidget* pParent) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    // A child frame became active: tells the old and new child, then sends
    // AFX_WM_CHANGING_ACTIVE_TAB and AFX_WM_CHANGE_ACTIVE_TAB to this frame.
    virtual void OnChildActivated(CMDIChildWnd* pNew);

    void OnWindowCascade() { MDICascade(); }
    void OnWindowTile() { MDITile(); }

    DECLARE_MESSAGE_MAP()

private:
    void OnArea(void (QMdiArea::*op)());
    CMFCTabCtrl m_tabs;
    HWND m_hActiveChild = nullptr;
};
