#include "WinApp.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>
#include <QSocketNotifier>
#include <QTimer>
#include <QWheelEvent>

#include <cstdlib>
#include <optional>
#include <thread>

#include "CodePage.h"
#include "DocTemplate.h"
#include "Document.h"
#include "FileDialog.h"
#include "FrameWnd.h"
#include "IdlePass.h"
#include "KeyState.h"
#include "KeyTarget.h"
#include "QuitRequest.h"
#include "SharedIconStyle.h"
#include "StopSignal.h"
#include "View.h"
#include "WidgetText.h"
#include "Wnd.h"

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

// New and open are mapped by the applications that want them (a frame may
// have its own open prompt); exit is everyone's.
BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

namespace {
CWinApp* g_pApp = nullptr;

QString Key(LPCTSTR section, LPCTSTR entry)
{
    return kvt::ToQString(section) + QLatin1Char('/') + kvt::ToQString(entry);
}

// Offers key presses and wheel turns to PreTranslateMessage before the
// widgets see them (notify runs once per event, before any propagation).
class KvtApplication : public QApplication {
public:
    KvtApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override
    {
        // Handlers read the modifiers of the event they handle (a key typed
        // while the program was busy comes late, the keyboard changed since).
        std::optional<kvt::CInputKeyState> keys;
        if (event->isInputEvent())
            keys.emplace(int(static_cast<QInputEvent*>(event)->modifiers()));
        const QEvent::Type t = event->type();
        if ((t == QEvent::KeyPress || t == QEvent::Wheel || t == QEvent::MouseButtonPress) && receiver->isWidgetType())
            if (PreTranslate(static_cast<QWidget*>(receiver), event))
                return true;
        if (t == QEvent::Wheel && receiver->isWidgetType())
            if (QWidget* field = UnfocusedField(static_cast<QWidget*>(receiver))) {
                // Only a field with the focus changes by the wheel; scrolling
                // over one moves what holds it.
                QWidget* holder = field->parentWidget();
                return holder ? QApplication::notify(holder, event) : true;
            }
        return QApplication::notify(receiver, event);
    }

private:
    // The combo or spin box w is (or is a part of) when it lacks the focus.
    static QWidget* UnfocusedField(QWidget* w)
    {
        for (int depth = 0; w && depth < 2; ++depth, w = w->parentWidget())
            if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
                return w->hasFocus() ? nullptr : w;
        return nullptr;
    }
    bool PreTranslate(QWidget* w, QEvent* event)
    {
        CWinApp* pApp = AfxGetApp();
        if (!pApp)
            return false;
        CWnd* pWnd = CWnd::FromWidget(w);
        MSG msg{};
        msg.hwnd = pWnd ? pWnd->m_hWnd : nullptr;
        if (event->type() == QEvent::KeyPress) {
            auto* ke = static_cast<QKeyEvent*>(event);
            msg.message = WM_KEYDOWN;
            msg.wParam = (WPARAM)kvt::QtKeyToVk(ke->key());
            msg.lParam = ke->isAutoRepeat() ? (LPARAM)0x40000000 : 0;
            if (!msg.wParam)
                return false;
            // The routing may ask whether the widget itself keeps the key.
            kvt::KeyReceiverScope scope(w);
            return pApp->PreTranslateMessage(&msg) != FALSE;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            // Left presses only (the frame reads clicks on its status bar).
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() != Qt::LeftButton)
                return false;
            msg.message = WM_LBUTTONDOWN;
            msg.wParam = MK_LBUTTON;
            const QPoint local = pWnd && pWnd->GetWidget()
                                     ? pWnd->GetWidget()->mapFromGlobal(me->globalPosition().toPoint())
                                     : me->position().toPoint();
            msg.lParam = MAKELPARAM((WORD)(SHORT)local.x(), (WORD)(SHORT)local.y());
            msg.pt = POINT{(LONG)me->globalPosition().x(), (LONG)me->globalPosition().y()};
            return pApp->PreTranslateMessage(&msg) != FALSE;
        }
        auto* we = static_cast<QWheelEvent*>(event);
        const QPoint d = we->angleDelta();
        const bool horizontal = d.x() != 0 && d.y() == 0;
        msg.message = horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL;
        const int delta = horizontal ? d.x() : d.y();
        msg.wParam = MAKEWPARAM(0, (WORD)(SHORT)delta);
        const QPointF gp = we->globalPosition();
        msg.lParam = MAKELPARAM((WORD)(SHORT)gp.x(), (WORD)(SHORT)gp.y());
        msg.pt = POINT{(LONG)gp.x(), (LONG)gp.y()};
        const HWND original = msg.hwnd;
        if (pApp->PreTranslateMessage(&msg))
            return true;
        if (msg.hwnd == original)
            return false;
        // Re-addressed: the wheel goes to the window the routing chose.
        CWnd* pTarget = CWnd::FromHandle(msg.hwnd);
        if (!pTarget || !pTarget->GetWidget())
            return false;
        QWidget* tw = pTarget->GetWidget();
        QWheelEvent copy(tw->mapFromGlobal(gp), gp, we->pixelDelta(), we->angleDelta(), we->buttons(), we->modifiers(),
                         we->phase(), we->inverted());
        QApplication::notify(tw, &copy);
        return true;
    }
};
}  // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    g_pApp = this;
    if (lpszAppName)
        m_strAppName = lpszAppName;
    m_pszAppName = m_strAppName.GetString();
}

CWinApp::~CWinApp()
{
    DeleteDocTemplates();
    // A quit its main window's end posted dies with the application: the
    // next application's loops would otherwise end before they start.
    kvt::DropQuit();
    if (g_pApp == this)
        g_pApp = nullptr;
}

void CWinApp::DeleteDocTemplates()
{
    m_templateList.clear();
    m_templates.clear();
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate)
        return;
    m_templates.emplace_back(pTemplate);
    m_templateList.push_back(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const
{
    return kvt::FirstPos(m_templateList);
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const
{
    return kvt::NextAt(m_templateList, pos);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    if (m_templateList.empty() || !lpszFileName || !*lpszFileName)
        return nullptr;
    // A document already open comes to the front instead of opening twice.
    for (CDocTemplate* t : m_templateList)
        for (CDocument* d : t->GetDocuments())
            if (d->IsOpenedFrom(lpszFileName)) {
                if (!d->GetViews().empty())
                    if (CFrameWnd* f = d->GetViews().front()->GetParentFrame())
                        f->ActivateFrame();
                return d;
            }
    return m_templateList.front()->OpenDocumentFile(lpszFileName);
}

BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* t : m_templateList)
        if (!t->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templateList)
        t->CloseAllDocuments(bEndSession);
}

void CWinApp::OnFileNew()
{
    if (!m_templateList.empty())
        m_templateList.front()->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen()
{
    CString filter;
    if (!m_templateList.empty())
        filter = m_templateList.front()->m_strFilter;
    CFileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST,
                    filter.IsEmpty() ? nullptr : filter.GetString(), m_pMainWnd);
    if (dlg.DoModal() == IDOK)
        OpenDocumentFile(dlg.GetPathName());
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        m_pMainWnd->PostMessage(WM_CLOSE);
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return 0;
}

int CWinApp::Run()
{
    // A quit asked before the loop ran (the main window closed during the
    // start) ends it before it starts, as a posted quit message would.
    if (QCoreApplication::instance() && !kvt::TakeQuit()) {
        CIdlePass idle([this](LONG count) { return OnIdle(count); });
        kvt::CMessageLoopRun running;
        QCoreApplication::exec();
        kvt::TakeQuit();
    }
    return ExitInstance();
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg)
{
    for (CWnd* p = CWnd::FromHandle(pMsg->hwnd); p; p = p->GetParent()) {
        if (p->PreTranslateMessage(pMsg))
            return TRUE;
        if (p == m_pMainWnd)
            break;
    }
    return FALSE;
}

BOOL CWinApp::OnIdle(LONG /*lCount*/)
{
    if (m_pMainWnd && m_pMainWnd->m_hWnd)
        m_pMainWnd->OnIdleUpdateCmdUI();
    return FALSE;
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    m_strRegistryKey = lpszRegistryKey;
    QCoreApplication::setOrganizationName(kvt::ToQString(lpszRegistryKey));
}

namespace {
CString RecentFileKey(UINT i)
{
    CString key;
    key.Format(L"File%u", i);
    return key;
}
}  // namespace

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    m_nMaxMRU = nMaxMRU;
    m_vecRecentFiles.clear();
    for (UINT i = 1; i <= nMaxMRU; ++i) {
        const CString path = GetProfileString(L"Recent File List", RecentFileKey(i), L"");
        if (!path.IsEmpty())
            m_vecRecentFiles.push_back(path);
    }
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (!lpszPathName || !*lpszPathName || m_nMaxMRU == 0)
        return;
    const CString path(lpszPathName);
    std::erase_if(m_vecRecentFiles, [&](const CString& p) { return p == path; });
    m_vecRecentFiles.insert(m_vecRecentFiles.begin(), path);
    if (m_vecRecentFiles.size() > m_nMaxMRU)
        m_vecRecentFiles.resize(m_nMaxMRU);
    WriteRecentFileList();
}

void CWinApp::RemoveFromRecentFileList(LPCTSTR lpszPathName)
{
    const CString path(lpszPathName ? lpszPathName : L"");
    if (std::erase_if(m_vecRecentFiles, [&](const CString& p) { return p == path; }))
        WriteRecentFileList();
}

void CWinApp::ClearRecentFileList()
{
    m_vecRecentFiles.clear();
    WriteRecentFileList();
}

void CWinApp::WriteRecentFileList()
{
    for (UINT i = 1; i <= std::max<UINT>(m_nMaxMRU, UINT(m_vecRecentFiles.size())); ++i)
        WriteProfileString(L"Recent File List", RecentFileKey(i),
                           i <= m_vecRecentFiles.size() ? m_vecRecentFiles[i - 1].GetString() : nullptr);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) const
{
    QSettings s;
    return kvt::FromQString(s.value(Key(lpszSection, lpszEntry), kvt::ToQString(lpszDefault)).toString());
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    QSettings s;
    if (lpszValue)
        s.setValue(Key(lpszSection, lpszEntry), kvt::ToQString(lpszValue));
    else
        s.remove(Key(lpszSection, lpszEntry));
    return TRUE;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) const
{
    QSettings s;
    return (UINT)s.value(Key(lpszSection, lpszEntry), nDefault).toInt();
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    QSettings s;
    s.setValue(Key(lpszSection, lpszEntry), nValue);
    return TRUE;
}

CWinApp* AfxGetApp()
{
    return g_pApp;
}

CWnd* AfxGetMainWnd()
{
    return g_pApp ? g_pApp->m_pMainWnd : nullptr;
}

LPCTSTR AfxGetAppName()
{
    return g_pApp ? g_pApp->m_strAppName.GetString() : L"";
}

HINSTANCE AfxGetInstanceHandle()
{
    return nullptr;
}

namespace kvt {

QApplication* EnsureApplication(int argc, char** argv)
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!qpa || !*qpa) && (!display || !*display) && (!wayland || !*wayland))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int s_argc = 1;
    static char s_arg0[] = "KvtApp";
    static char* s_argv[] = {s_arg0, nullptr};
    if (argc <= 0 || !argv) {
        argc = s_argc;
        argv = s_argv;
    }
    // The application lives until the process ends (argc must outlive it).
    static int keptArgc = argc;
    auto* app = new KvtApplication(keptArgc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    UseSharedIconStyle();
    return app;
}

namespace {
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    kvt::SetStopSignalPending(true);  // work holding the UI thread ends early
    const char c = 1;
    (void)!write(g_signalPipe[1], &c, 1);  // async-signal-safe hand-over to the UI thread
}

// The main window closes from the message loop itself: a box, dialog or menu
// on top of it is ended first (as cancelled), a handler that waits while
// pumping is waited for, so no handler is on the stack when the window goes.
void CloseFromMessageLoop(CWinApp* pApp)
{
    if (kvt::IsQuitPosted())
        return;
    CWnd* main = pApp->m_pMainWnd;
    if (!main || !main->GetSafeHwnd())
        return;
    if (kvt::AtMessageLoop()) {
        main->SendMessage(WM_CLOSE);
        return;
    }
    kvt::EndModalLoops();
    QTimer::singleShot(20, QCoreApplication::instance(), [pApp] { CloseFromMessageLoop(pApp); });
}

// The stop is taken once the message loop is back at its top: until then
// the work on the stack that holds the UI thread (a read under a pump, or
// before the loop runs) ends early. A close refused there leaves later
// work alone.
void ClearStopSignalAtLoop()
{
    if (kvt::AtMessageLoop()) {
        kvt::SetStopSignalPending(false);
        return;
    }
    QTimer::singleShot(20, QCoreApplication::instance(), ClearStopSignalAtLoop);
}

}  // namespace

// SIGTERM and Ctrl+C end the program in order: the first closes the main
// window (as the user would, so modified documents are offered for saving
// and the workers stop), a second one while the close is still refused ends
// the message loop. Before the message loop runs (a start-up prompt) the
// close is posted: the window closes under the prompt and the start ends.
void InstallStopSignals(CWinApp* pApp)
{
    if (g_signalPipe[0] >= 0 || pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, [pApp] {
        char buf[16];
        while (read(g_signalPipe[0], buf, sizeof buf) > 0) {
        }
        ClearStopSignalAtLoop();
        static int s_count = 0;
        HWND main = pApp->m_pMainWnd ? pApp->m_pMainWnd->GetSafeHwnd() : nullptr;
        if (++s_count == 1 && main) {
            if (kvt::IsMessageLoopRunning()) {
                CloseFromMessageLoop(pApp);
                return;
            }
            if (PostMessageW(main, WM_CLOSE, 0, 0))
                return;
        }
        kvt::PostQuit();
    });
    struct sigaction sa = {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

int RunApplication(CWinApp* pApp, int argc, char** argv)
{
    if (!pApp)
        return 1;
    QApplication* app = EnsureApplication(argc, argv);
    // The first picture read from a file (a style's standard button, the
    // first tool bar) loads every image-format plugin to ask each whether it
    // reads the file: a worker loads them meanwhile, off the window's way.
    std::thread imagePlugins([] { QImageReader::supportedImageFormats(); });
    std::vector<std::wstring> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(Utf8ToWideStr(argv[i] ? argv[i] : ""));
    pApp->SetArgs(std::move(args));
    if (!pApp->m_strAppName.IsEmpty())
        QCoreApplication::setApplicationName(ToQString(pApp->m_strAppName));
    InstallStopSignals(pApp);
    int code;
    if (!pApp->InitInstance()) {
        code = pApp->ExitInstance();
    } else {
        code = pApp->Run();
    }
    // Past here no widget can be deleted, so nothing may hold one any more.
    pApp->DeleteDocTemplates();
    imagePlugins.join();
    delete app;
    return code;
}

}  // namespace kvt

int AfxWinMain(int argc, char** argv)
{
    return kvt::RunApplication(AfxGetApp(), argc, argv);
}
