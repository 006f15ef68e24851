// CSplashWnd: the start-up picture ("res/login.bmp" of the program folder),
// shown for 160 ms once the main frame allows it. At most one exists.
#pragma once

#include "Wnd.h"

class CSplashWnd : public CWnd {
public:
    CSplashWnd();
    ~CSplashWnd() override;

    // Shows the splash over pParentWnd unless it is not enabled, one is up
    // already, or the picture cannot be loaded.
    static void ShowSplashScreen(CWnd* pParentWnd);
    static void EnableSplashScreen(BOOL bEnable) { s_bShowSplashWnd = bEnable; }
    static CSplashWnd* GetSplash() { return s_pSplashWnd; }

protected:
    BOOL Create(CWnd* pParentWnd);
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnTimer(UINT_PTR nIDEvent);
    QWidget* CreateWidget(QWidget* pParent) override;
    void PostNcDestroy() override;

    DECLARE_MESSAGE_MAP()

private:
    static BOOL s_bShowSplashWnd;
    static CSplashWnd* s_pSplashWnd;
    QWidget* m_pPicture = nullptr;  // made by Create, owned by the window
};

// The main frame's start-up call: allows the splash and shows it over pFrame.
void ShowSplashScreen(CWnd* pFrame);
