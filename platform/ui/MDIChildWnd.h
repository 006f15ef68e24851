// CMDIChildWnd: a document's frame inside the MDI frame (a QMdiSubWindow,
// a tab when tabs are on). It deletes itself when destroyed.
#pragma once

#include "FrameWnd.h"

class CMDIFrameWnd;

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
public:
    CMDIChildWnd();

    // The parent is the given MDI frame, or the application's main window.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = nullptr, CCreateContext* pContext = nullptr) override;
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIActivate();
    void MDIDestroy() { DestroyWindow(); }
    void MDIMaximize() { ShowWindow(SW_SHOWMAXIMIZED); }
    void MDIRestore() { ShowWindow(SW_RESTORE); }

    void PlaceClientWindow(CWnd* pWnd) override;
    void ActivateFrame(int nCmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Tells the MDI frame first, so that another child becomes active or the
    // frame gets its own menu back.
    BOOL DestroyWindow() override;
    // This frame became active (bActivate) or stopped being active
    // (pActivateWnd null: no other child follows).
    virtual void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd);
    // The menu bar follows: this frame's menu (hMenuAlt, else the document
    // template's) while active, the MDI frame's own once no child is left.
    virtual void OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt);

    HMENU m_hMenuShared = nullptr;  // the document template's menu (not owned)

protected:
    QWidget* CreateWidget(QWidget* pParent) override;

private:
    HWND m_hMDIFrame = nullptr;
};
