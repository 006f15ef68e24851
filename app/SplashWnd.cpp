/*
 * Shows a picture in a popup window that removes itself after one timer tick. ShowSplashScreen
 * makes the object, Create loads the picture and CreateWidget hands it over as the window's
 * widget. OnCreate then starts the timer, OnTimer destroys the window, and PostNcDestroy frees the
 * object.
 */
#include "SplashWnd.h"

#include <QLabel>
#include <QPixmap>

#include "AppIdent.h"
#include "WidgetText.h"
#include "WinApp.h"

BOOL CSplashWnd::s_bShowSplashWnd = FALSE;
CSplashWnd* CSplashWnd::s_pSplashWnd = nullptr;

BEGIN_MESSAGE_MAP(CSplashWnd, CWnd)
ON_WM_CREATE()
ON_WM_TIMER()
END_MESSAGE_MAP()

CSplashWnd::CSplashWnd() = default;

CSplashWnd::~CSplashWnd()
{
    if (s_pSplashWnd == this)
        s_pSplashWnd = nullptr;
}

void CSplashWnd::ShowSplashScreen(CWnd* pParentWnd)
{
    if (!s_bShowSplashWnd || s_pSplashWnd)
        return;
    s_pSplashWnd = new CSplashWnd;
    if (!s_pSplashWnd->Create(pParentWnd)) {
        // The destructor clears s_pSplashWnd, so after a failure such as a missing picture a later
        // call can try again.
        delete s_pSplashWnd;
        return;
    }
    s_pSplashWnd->UpdateWindow();
}

QWidget* CSplashWnd::CreateWidget(QWidget* pParent)
{
    QWidget* w = m_pPicture;
    // Cleared so that ownership passes to the caller and the delete in Create then frees nothing.
    m_pPicture = nullptr;
    if (w && pParent)
        w->setParent(pParent, w->windowFlags());
    return w;
}

BOOL CSplashWnd::Create(CWnd* pParentWnd)
{
    QPixmap picture(kvt::ToQString(g_strExeDir + L"/res/login.bmp"));
    if (picture.isNull())
        return FALSE;
    auto* label = new QLabel;
    label->setPixmap(picture);
    label->setCursor(Qt::ArrowCursor);
    m_pPicture = label;
    const BOOL ok = CreateEx(0, L"KvtSplash", nullptr, WS_POPUP | WS_VISIBLE, 0, 0, picture.width(), picture.height(),
                             pParentWnd ? pParentWnd->m_hWnd : nullptr, 0);
    delete m_pPicture;  // still here when creation did not take it
    m_pPicture = nullptr;
    return ok;
}

int CSplashWnd::OnCreate(LPCREATESTRUCT)
{
    CenterWindow();
    SetTimer(1, 160, nullptr);
    return 0;
}

void CSplashWnd::OnTimer(UINT_PTR)
{
    // One tick is enough; the timer is stopped first because no member may be touched after
    // DestroyWindow.
    KillTimer(1);
    DestroyWindow();  // deletes this
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->UpdateWindow();
}

void CSplashWnd::PostNcDestroy()
{
    delete this;
}

void ShowSplashScreen(CWnd* pFrame)
{
    CSplashWnd::EnableSplashScreen(TRUE);
    CSplashWnd::ShowSplashScreen(pFrame);
}
