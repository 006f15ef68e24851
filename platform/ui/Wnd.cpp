/*
 * Implements CWnd on top of a QWidget: each window has a handle in a registry, and Qt events
 * become window messages. AttachWidget ties object, handle and widget together and installs
 * CWndEventFilter, which sends messages through SendMessage to WindowProc, OnWndMsg and the
 * message map, with DefWindowProc for what the map leaves. Since a handler may destroy or even
 * delete its window, code that runs later or after a handler keeps the handle and looks the object
 * up again with FromHandle. Widgets are touched on the UI thread, so calls from other threads are
 * carried over there with OnUi or RunOnUiThread.
 */
#include "Wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

#include "FrameWnd.h"
#include "KeyState.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "QuitRequest.h"
#include "UiThread.h"
#include "WidgetText.h"
#include "WinApp.h"
#include "WndRegistry.h"

namespace {
// The handle is kept on the widget as a number, so that FromWidget, GetDlgItem and DestroyWindow
// can get from a widget found in the Qt tree to its CWnd.
const char* const kHandleProperty = "kvtHwnd";
const char* const kIdProperty = "kvtCtrlId";

using kvt::OnUi;
using kvt::OnUiVoid;

// WM_SIZE handlers running now (UI thread only). Qt sends a resize while it
// is still placing a window's widgets: a pane being shown is already
// visible but not yet moved from its first place.
int g_nSizeMessages = 0;
}  // namespace

// Turns the widget's own events into window messages.
class CWndEventFilter : public QObject {
public:
    explicit CWndEventFilter(CWnd* pWnd) : m_pWnd(pWnd) {}
    // Attach calls this when another CWnd takes the widget over; the filter stays installed and
    // its messages go to the new object.
    void SetWnd(CWnd* pWnd) { m_pWnd = pWnd; }
    // True ends the event here, false lets the widget have it as well. Close alone is ended here;
    // input, focus and resize events reach the widget after the window's handler has run.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A scroll area's client is its viewport: input comes from there.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWnd->m_pWidget); area && watched == area->viewport())
            return InputMessage(event);
        if (watched != m_pWnd->m_pWidget)
            return false;
        switch (event->type()) {
            case QEvent::Close: {
                // The map decides; the default handler destroys the window.
                event->ignore();
                // Kept in a local because the close may delete this filter together with the
                // window: after SendMessage no member may be read.
                HWND h = m_pWnd->m_hWnd;
                // A depth above zero tells DestroyWindow that the widget is still inside its own
                // event, so that it is deleted later and not under Qt's feet.
                ++m_pWnd->m_nEventDepth;
                m_pWnd->SendMessage(WM_CLOSE);
                // The window object may be gone now: only touch it when its handle lives.
                if (CWnd* p = CWnd::FromHandle(h))
                    --p->m_nEventDepth;
                return true;
            }
            case QEvent::Resize: {
                auto* re = static_cast<QResizeEvent*>(event);
                // Counted rather than flagged, since a WM_SIZE handler can resize another window
                // and so nest. UpdateWindow reads the count.
                ++g_nSizeMessages;
                m_pWnd->SendMessage(WM_SIZE, 0, MAKELPARAM(re->size().width(), re->size().height()));
                --g_nSizeMessages;
                return false;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                // A scroll area keeps the focus itself: its keys come from here.
                return InputMessage(event);
            default:
                // A scroll area's mouse input was delivered from its viewport already.
                return qobject_cast<QAbstractScrollArea*>(m_pWnd->m_pWidget) ? false : InputMessage(event);
        }
    }

private:
    // Packs the buttons and modifiers held during the event into the MK_ bits; a left drag with
    // Shift gives MK_LBUTTON | MK_SHIFT.
    static WPARAM KeyFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
    {
        WPARAM w = 0;
        if (buttons & Qt::LeftButton)
            w |= MK_LBUTTON;
        if (buttons & Qt::RightButton)
            w |= MK_RBUTTON;
        if (buttons & Qt::MiddleButton)
            w |= MK_MBUTTON;
        if (mods & Qt::ShiftModifier)
            w |= MK_SHIFT;
        if (mods & Qt::ControlModifier)
            w |= MK_CONTROL;
        return w;
    }
    // Sends message to the window when its map handles it; the widget still
    // gets the event (controls keep working).
    void Deliver(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (m_pWnd->FindMessageEntry(message))
            m_pWnd->SendMessage(message, wParam, lParam);
    }
    bool InputMessage(QEvent* event)
    {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove: {
                auto* me = static_cast<QMouseEvent*>(event);
                const QPoint p = me->position().toPoint();
                // The cast through SHORT keeps the sign in 16 bits: x = -5, left of the widget
                // during a drag, is packed as 0xFFFB and reads as -5 again when taken as a SHORT.
                const LPARAM l = MAKELPARAM((WORD)(SHORT)p.x(), (WORD)(SHORT)p.y());
                const WPARAM w = KeyFlags(me->buttons(), me->modifiers());
                UINT base = 0;
                switch (me->button()) {
                    case Qt::LeftButton:
                        base = WM_LBUTTONDOWN;
                        break;
                    case Qt::RightButton:
                        base = WM_RBUTTONDOWN;
                        break;
                    case Qt::MiddleButton:
                        base = WM_MBUTTONDOWN;
                        break;
                    default:
                        break;
                }
                // The down, up and double-click messages of a button have consecutive numbers, so
                // the offset 0, 1 or 2 picks one: WM_LBUTTONDOWN is 0x0201 and a double click
                // gives 0x0203. A button other than these three leaves base at 0 and sends
                // nothing.
                if (event->type() == QEvent::MouseMove)
                    Deliver(WM_MOUSEMOVE, w, l);
                else if (base)
                    Deliver(base + (event->type() == QEvent::MouseButtonPress     ? 0
                                    : event->type() == QEvent::MouseButtonRelease ? 1
                                                                                  : 2),
                            w, l);
                return false;
            }
            case QEvent::Wheel: {
                auto* we = static_cast<QWheelEvent*>(event);
                const QPoint d = we->angleDelta();
                // One message carries one axis. A delta of (120, 0) goes out as WM_MOUSEHWHEEL
                // with 120; (30, 120) goes out as WM_MOUSEWHEEL with 120 and its sideways part is
                // dropped.
                const bool horizontal = d.x() != 0 && d.y() == 0;
                // Wheel messages carry screen coordinates, unlike the mouse messages above, which
                // are relative to the widget.
                const QPointF g = we->globalPosition();
                Deliver(horizontal ? WM_MOUSEHWHEEL : WM_MOUSEWHEEL,
                        MAKEWPARAM((WORD)KeyFlags(we->buttons(), we->modifiers()),
                                   (WORD)(SHORT)(horizontal ? d.x() : d.y())),
                        MAKELPARAM((WORD)(SHORT)g.x(), (WORD)(SHORT)g.y()));
                return false;
            }
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                auto* ke = static_cast<QKeyEvent*>(event);
                const int vk = kvt::QtKeyToVk(ke->key());
                // The low word is a repeat count of 1; bit 30 says the key was down before, which
                // holds for auto-repeat. A release adds bits 30 and 31 below.
                const LPARAM l = 1 | (ke->isAutoRepeat() ? 0x40000000 : 0);
                if (event->type() == QEvent::KeyRelease) {
                    // A key without a virtual key code gives 0 and sends no key message; on a
                    // press its text can still arrive as WM_CHAR.
                    if (vk)
                        Deliver(WM_KEYUP, (WPARAM)vk, l | 0xC0000000);
                    return false;
                }
                if (vk)
                    Deliver(WM_KEYDOWN, (WPARAM)vk, l);
                // The key's text follows its WM_KEYDOWN one UTF-16 unit at a time, so a character
                // outside the basic plane comes as two WM_CHAR messages. Of the control characters
                // only return and backspace pass; tab and escape are seen through WM_KEYDOWN
                // alone.
                for (QChar c : ke->text())
                    if (c.unicode() >= 0x20 || c == QLatin1Char('\r') || c == QLatin1Char('\b'))
                        Deliver(WM_CHAR, (WPARAM)c.unicode(), l);
                return false;
            }
            case QEvent::FocusIn:
                Deliver(WM_SETFOCUS, 0, 0);
                return false;
            case QEvent::FocusOut:
                Deliver(WM_KILLFOCUS, 0, 0);
                return false;
            case QEvent::ContextMenu: {
                auto* ce = static_cast<QContextMenuEvent*>(event);
                Deliver(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_pWnd->m_hWnd),
                        MAKELPARAM((WORD)(SHORT)ce->globalPos().x(), (WORD)(SHORT)ce->globalPos().y()));
                return false;
            }
            default:
                return false;
        }
    }

    // Not owned; Attach can point it at another object.
    CWnd* m_pWnd;
};

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    // Keeps DestroyWindow from calling PostNcDestroy, which may delete the object that is already
    // being deleted. Derived parts are gone by now, so virtual calls made from here no longer
    // reach their overrides; a class that needs them must destroy its window earlier.
    m_bInDestructor = true;
    if (m_hWnd)
        DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    return hWnd ? kvt::LookupWindowHandle(hWnd) : nullptr;
}

// Finds the nearest CWnd at or above a widget. Plain Qt widgets in between are passed over, and so
// is a widget whose stored handle no longer belongs to a window.
CWnd* CWnd::FromWidget(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        const QVariant v = w->property(kHandleProperty);
        if (v.isValid())
            if (CWnd* p = FromHandle(reinterpret_cast<HWND>(v.value<qulonglong>())))
                return p;
    }
    return nullptr;
}

QWidget* CWnd::GetWidget() const
{
    return m_pWidget;
}

// The widget that stands for the client area: the viewport of a scroll area, otherwise the widget
// itself.
QWidget* CWnd::GetClientWidget() const
{
    if (auto* area = qobject_cast<QAbstractScrollArea*>(m_pWidget))
        return area->viewport();
    return m_pWidget;
}

QWidget* CWnd::CreateWidget(QWidget* pParent)
{
    return new QWidget(pParent);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID, void* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, pParentWnd ? pParentWnd->m_hWnd : nullptr, nID, pContext);
}

// Makes the widget, binds it to a handle and sends WM_CREATE, all on the UI thread. It fails when
// the object has a window already, when CreateWidget gives none, or when the WM_CREATE handler
// answers -1.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, UINT nID, void* lpParam)
{
    if (m_hWnd)
        return FALSE;
    BOOL ok = FALSE;
    kvt::RunOnUiThread([&] {
        CWnd* pParent = FromHandle(hWndParent);
        QWidget* parentWidget = pParent ? pParent->GetWidget() : nullptr;
        // Only a child is made inside the parent's widget. Any other window starts without one and
        // is then hung under the parent's top-level window with Qt::Window, so it stays a window
        // of its own but goes when that one goes.
        QWidget* w = CreateWidget((dwStyle & WS_CHILD) ? parentWidget : nullptr);
        if (!w)
            return;
        if (!(dwStyle & WS_CHILD) && parentWidget)
            w->setParent(parentWidget->window(), w->windowFlags() | Qt::Window);
        if ((dwStyle & WS_POPUP) && !(dwStyle & WS_CAPTION))
            w->setWindowFlags(w->windowFlags() | Qt::FramelessWindowHint);
        if (dwExStyle & WS_EX_TOPMOST)
            w->setWindowFlag(Qt::WindowStaysOnTopHint);
        // Without a positive width and height the position is ignored too, and Qt chooses the
        // placement.
        if (nWidth > 0 && nHeight > 0)
            w->setGeometry(x, y, nWidth, nHeight);
        kvt::SetWidgetText(w, kvt::ToQString(lpszWindowName));
        // Attached before WM_CREATE, so that the handler already has a handle and a widget to put
        // its children into.
        AttachWidget(w, nID, true, lpszClassName);
        // Lives on this stack frame: a handler may read it during WM_CREATE but must not keep the
        // pointer.
        CREATESTRUCT cs{lpParam, nullptr, nullptr,       hWndParent,     nHeight,       nWidth,
                        y,       x,       (LONG)dwStyle, lpszWindowName, lpszClassName, dwExStyle};
        if (SendMessage(WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == (LRESULT)-1) {
            // Destroying may end in PostNcDestroy deleting this object, so nothing but the local
            // ok is used afterwards.
            DestroyWindow();
            return;
        }
        // Disabling and showing wait until WM_CREATE is done, so that the window first appears
        // with the children its handler made.
        if (dwStyle & WS_DISABLED)
            w->setEnabled(false);
        if (dwStyle & WS_VISIBLE)
            w->show();
        ok = TRUE;
    });
    return ok;
}

// Gives an existing widget a handle and this object. With bOwnsWidget the widget is deleted in
// DestroyWindow; without it the widget outlives the window. A null widget or an object that
// already has a window is refused.
BOOL CWnd::AttachWidget(QWidget* pWidget, UINT nID, bool bOwnsWidget, const wchar_t* className)
{
    if (!pWidget || m_hWnd)
        return FALSE;
    m_pWidget = pWidget;
    m_bOwnsWidget = bOwnsWidget;
    m_nID = nID;
    m_strClassName = className ? className : L"";
    m_hWnd = kvt::AllocWindowHandle(this);
    pWidget->setProperty(kHandleProperty, QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(m_hWnd)));
    pWidget->setProperty(kIdProperty, nID);
    auto* filter = new CWndEventFilter(this);
    // As a child of the widget the filter goes with it, which is why WidgetGone only forgets the
    // pointer.
    filter->setParent(pWidget);
    pWidget->installEventFilter(filter);
    QWidget* client = pWidget;
    // The same filter watches both the scroll area and its viewport: mouse input comes from the
    // viewport, keys, focus, resize and close from the area.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(pWidget)) {
        client = area->viewport();
        client->installEventFilter(filter);
    }
    // Windows get every mouse move, Qt widgets only with tracking on.
    if (FindMessageEntry(WM_MOUSEMOVE))
        client->setMouseTracking(true);
    m_pFilter = filter;
    // The connection keeps the handle and not this, because Attach can move the handle to another
    // object. DestroyWindow and Detach free the handle before the widget goes, so WidgetGone runs
    // only when the widget ends on its own, such as with its Qt parent.
    HWND h = m_hWnd;
    QObject::connect(pWidget, &QObject::destroyed, [h] {
        if (CWnd* p = FromHandle(h))
            p->WidgetGone();
    });
    return TRUE;
}

// Takes a live window over from the CWnd that holds it: widget, ownership, filter and timers move
// here and the handle stays the same. It fails for an unknown handle or when this object already
// has a window.
BOOL CWnd::Attach(HWND hWnd)
{
    CWnd* pOld = FromHandle(hWnd);
    if (!pOld || m_hWnd)
        return FALSE;
    if (pOld == this)
        return TRUE;
    m_hWnd = hWnd;
    m_pWidget = pOld->m_pWidget;
    m_bOwnsWidget = pOld->m_bOwnsWidget;
    m_nID = pOld->m_nID;
    m_strClassName = pOld->m_strClassName;
    m_pFilter = pOld->m_pFilter;
    // Timers go on without being made again: their callbacks look up the handle, and after the
    // rebind below it leads to this object.
    m_timers = std::move(pOld->m_timers);
    if (m_pFilter)
        static_cast<CWndEventFilter*>(m_pFilter)->SetWnd(this);
    // The old object is left without a window, so its destructor does not destroy the one that
    // moved.
    pOld->m_hWnd = nullptr;
    pOld->m_pWidget = nullptr;
    pOld->m_pFilter = nullptr;
    pOld->m_bOwnsWidget = false;
    pOld->m_timers.clear();
    kvt::RebindWindowHandle(hWnd, this);
    return TRUE;
}

// Separates the object from the widget without destroying either: no WM_DESTROY is sent, and the
// widget is left to its Qt parent or the caller.
HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (!h)
        return nullptr;
    kvt::FreeWindowHandle(h);
    if (m_pFilter && m_pWidget)
        m_pWidget->removeEventFilter(m_pFilter);
    delete m_pFilter;
    m_pFilter = nullptr;
    m_hWnd = nullptr;
    m_pWidget = nullptr;
    m_bOwnsWidget = false;
    m_timers.clear();
    return h;
}

void CWnd::WidgetGone()
{
    // The widget went with its parent: the handle goes too.
    kvt::FreeWindowHandle(m_hWnd);
    m_hWnd = nullptr;
    m_pWidget = nullptr;
    m_pFilter = nullptr;
    // The timers are children of the widget, and Qt deletes them with it; deleting them here as
    // well would leave nothing for the map to point to. No WM_DESTROY or PostNcDestroy is sent on
    // this path.
    m_timers.clear();
}

void CWnd::ReleaseHandle()
{
    kvt::FreeWindowHandle(m_hWnd);
    m_hWnd = nullptr;
}

// Ends the window in a fixed order: WM_DESTROY while everything still exists, then child windows,
// timers and filter, then the handle, then the widget, and PostNcDestroy last.
BOOL CWnd::DestroyWindow()
{
    // A second call from within, such as from a WM_DESTROY handler, finds m_bDestroying set and
    // returns FALSE.
    if (!m_hWnd || m_bDestroying)
        return FALSE;
    if (!kvt::IsUiThread())
        return OnUi<BOOL>([this] { return DestroyWindow(); });
    m_bDestroying = true;
    SendMessage(WM_DESTROY);
    // Child windows go before this one, each with its own destruction.
    if (m_pWidget) {
        // The handles are collected first and looked up one by one, because findChildren goes
        // through all levels: destroying a child also destroys its own children, whose widget
        // pointers in a plain list would then dangle.
        std::vector<HWND> children;
        for (QWidget* c : m_pWidget->findChildren<QWidget*>()) {
            const QVariant v = c->property(kHandleProperty);
            const HWND h = v.isValid() ? reinterpret_cast<HWND>(v.value<qulonglong>()) : nullptr;
            if (h && h != m_hWnd)
                children.push_back(h);
        }
        for (HWND h : children)
            if (CWnd* p = FromHandle(h); p && p != this)
                p->DestroyWindow();
    }
    // Deleted here and not left to the widget, which may be owned elsewhere or be deleted only
    // later; until then its timers would go on firing.
    for (auto& t : m_timers)
        delete t.second;
    m_timers.clear();
    // Copied out because the members are cleared and the handle is freed before the widget is
    // deleted. The widget's destroyed signal then finds no window, and WidgetGone does not run a
    // second time.
    QWidget* w = m_pWidget;
    const bool owns = m_bOwnsWidget;
    const bool inEvent = m_nEventDepth > 0;
    if (w && m_pFilter) {
        w->removeEventFilter(m_pFilter);
        delete m_pFilter;
    }
    m_pFilter = nullptr;
    m_pWidget = nullptr;
    ReleaseHandle();
    if (w && owns) {
        // Hidden at once, since with deleteLater the widget still exists until control is back in
        // the event loop.
        w->hide();
        if (inEvent)
            w->deleteLater();  // still inside one of its own events
        else
            delete w;
    }
    if (CWinApp* pApp = AfxGetApp(); pApp && pApp->m_pMainWnd == this) {
        // The main window's end ends the message loop, and any modal
        // loop it was closed under.
        pApp->m_pMainWnd = nullptr;
        kvt::PostQuit();
    }
    // Reset before PostNcDestroy, after which no member may be touched.
    m_bDestroying = false;
    if (!m_bInDestructor)
        PostNcDestroy();  // may delete this
    return TRUE;
}

// Returns once the message has been handled, with the handler's result. From another thread the
// handle is looked up again on the UI thread, as the window may end before the call gets its turn;
// the result is then 0.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = m_hWnd;
    if (!h)
        return 0;
    if (kvt::IsUiThread())
        return WindowProc(message, wParam, lParam);
    LRESULT r = 0;
    kvt::RunOnUiThread([&] {
        if (CWnd* p = FromHandle(h))
            r = p->WindowProc(message, wParam, lParam);
    });
    return r;
}

// Returns without waiting. What wParam or lParam point to must live until the message is handled,
// and a message whose window has ended by then is dropped.
BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND h = m_hWnd;
    if (!h)
        return FALSE;
    return kvt::PostToUiThread([h, message, wParam, lParam] {
        if (CWnd* p = FromHandle(h))
            p->WindowProc(message, wParam, lParam);
    })
               ? TRUE
               : FALSE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{m_hWnd, message, wParam, lParam, 0, {0, 0}};
    // Messages nest: the default for WM_CLOSE sends WM_DESTROY while WM_CLOSE is still running.
    // The earlier message is put back afterwards so that Default in the outer handler still
    // repeats its own.
    const MSG* prev = m_pCurrentMsg;
    m_pCurrentMsg = &msg;
    LRESULT lResult = 0;
    HWND h = m_hWnd;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    // The handler may have destroyed (and deleted) this window.
    if (h == nullptr || FromHandle(h) == this)
        m_pCurrentMsg = prev;
    return lResult;
}

// Commands take the route through OnCommand; other messages go to their map entry. An entry counts
// as handled whatever it returns, so WindowProc skips the default and a handler that wants it must
// call Default.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT r = 0;
    BOOL handled = FALSE;
    if (message == WM_COMMAND) {
        handled = OnCommand(wParam, lParam);
        r = handled;
    } else if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(message)) {
        r = e->pfn(this, wParam, lParam);
        handled = TRUE;
    }
    if (pResult)
        *pResult = r;
    return handled;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    // The low word is the control or command, the high word the notification: 0x000203E9 is
    // control 1001 with code 2, a double click when the control is a list box.
    const UINT nID = LOWORD(wParam);
    const int nCode = HIWORD(wParam);
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

// What happens to messages the map leaves alone: WM_CLOSE destroys the window, WM_SETTEXT sets the
// widget's text, and anything else answers 0.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM /*wParam*/, LPARAM lParam)
{
    switch (message) {
        case WM_CLOSE:
            DestroyWindow();
            return 0;
        case WM_SETTEXT:
            if (m_pWidget)
                kvt::SetWidgetText(m_pWidget, kvt::ToQString(reinterpret_cast<const wchar_t*>(lParam)));
            return TRUE;
        default:
            return 0;
    }
}

// Gives the message being handled to DefWindowProc with its original parameters, not with values
// the handler has changed. Outside a message it does nothing and returns 0.
LRESULT CWnd::Default()
{
    if (!m_pCurrentMsg)
        return 0;
    const MSG m = *m_pCurrentMsg;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

BOOL CWnd::PreTranslateMessage(MSG* /*pMsg*/)
{
    return FALSE;
}

// 0 lets the creation go on; CreateEx takes a WM_CREATE result of -1 as a failure and destroys the
// window.
int CWnd::OnCreate(LPCREATESTRUCT)
{
    return 0;
}
void CWnd::OnDestroy() {}
// The base destroys the window. An override that returns without calling it keeps the window open,
// which is how a close is refused.
void CWnd::OnClose()
{
    DefWindowProc(WM_CLOSE, 0, 0);
}
void CWnd::OnTimer(UINT_PTR) {}
void CWnd::OnSize(UINT, int, int) {}
BOOL CWnd::OnCopyData(CWnd*, COPYDATASTRUCT*)
{
    return FALSE;
}
void CWnd::OnDropFiles(void*) {}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    if (!m_hWnd)
        return 0;
    if (!kvt::IsUiThread())
        return OnUi<UINT_PTR>([&] { return SetTimer(nIDEvent, nElapse, lpfnTimer); });
    // The reference makes an empty entry for a new id. An id already in use keeps its QTimer, and
    // start below runs it anew with the new interval.
    QTimer*& t = m_timers[nIDEvent];
    if (!t) {
        t = new QTimer(m_pWidget);
        HWND h = m_hWnd;
        // With a callback the timer calls that and sends no WM_TIMER; without one the window is
        // looked up by handle at each tick.
        QObject::connect(t, &QTimer::timeout, t, [h, nIDEvent, lpfnTimer] {
            if (lpfnTimer) {
                lpfnTimer(h, WM_TIMER, nIDEvent, (DWORD)QDateTime::currentMSecsSinceEpoch());
                return;
            }
            if (CWnd* p = FromHandle(h))
                p->SendMessage(WM_TIMER, nIDEvent, 0);
        });
    }
    t->start((int)nElapse);
    return nIDEvent ? nIDEvent : 1;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    if (!m_hWnd)
        return FALSE;
    if (!kvt::IsUiThread())
        return OnUi<BOOL>([&] { return KillTimer(nIDEvent); });
    auto it = m_timers.find(nIDEvent);
    if (it == m_timers.end())
        return FALSE;
    delete it->second;
    m_timers.erase(it);
    return TRUE;
}

// Returns whether the window was visible before the call, not whether the call worked.
BOOL CWnd::ShowWindow(int nCmdShow)
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (!m_pWidget)
            return FALSE;
        const BOOL was = m_pWidget->isVisible();
        switch (nCmdShow) {
            case SW_HIDE:
                m_pWidget->hide();
                break;
            case SW_SHOWMAXIMIZED:
                m_pWidget->showMaximized();
                break;
            case SW_SHOWMINIMIZED:
            case SW_MINIMIZE:
                m_pWidget->showMinimized();
                break;
            case SW_RESTORE:
            case SW_SHOWNORMAL:
                m_pWidget->showNormal();
                break;
            default:
                m_pWidget->show();
                break;
        }
        return was;
    });
}

BOOL CWnd::IsWindowVisible() const
{
    return OnUi<BOOL>([&] { return m_pWidget && m_pWidget->isVisible() ? TRUE : FALSE; });
}

// Returns whether the window was disabled before: disabling an enabled window gives FALSE, and so
// does a window without a widget.
BOOL CWnd::EnableWindow(BOOL bEnable)
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (!m_pWidget)
            return FALSE;
        const BOOL wasDisabled = !m_pWidget->isEnabled();
        m_pWidget->setEnabled(bEnable != FALSE);
        return wasDisabled;
    });
}

BOOL CWnd::IsWindowEnabled() const
{
    // Qt also counts the parents: a control in a disabled window reads as disabled even when it
    // was not disabled itself.
    return OnUi<BOOL>([&] { return m_pWidget && m_pWidget->isEnabled() ? TRUE : FALSE; });
}

BOOL CWnd::IsIconic() const
{
    return OnUi<BOOL>([&] { return m_pWidget && m_pWidget->isMinimized() ? TRUE : FALSE; });
}

BOOL CWnd::IsZoomed() const
{
    return OnUi<BOOL>([&] { return m_pWidget && m_pWidget->isMaximized() ? TRUE : FALSE; });
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    const QString text = kvt::ToQString(lpszString);
    OnUiVoid([&] {
        if (m_pWidget)
            kvt::SetWidgetText(m_pWidget, text);
    });
}

void CWnd::GetWindowText(CString& rString) const
{
    QString text;
    OnUiVoid([&] { text = kvt::GetWidgetText(m_pWidget); });
    rString = text.toStdWString();
}

CString CWnd::GetWindowTextString() const
{
    CString s;
    GetWindowText(s);
    return s;
}

int CWnd::GetWindowTextLength() const
{
    return GetWindowTextString().GetLength();
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* p = GetDlgItem(nID))
        p->SetWindowText(lpszString);
}

UINT CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Emptied first, so a missing control gives an empty string and a length of 0.
    rString.Empty();
    if (CWnd* p = GetDlgItem(nID))
        p->GetWindowText(rString);
    return (UINT)rString.GetLength();
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return OnUi<CWnd*>([&]() -> CWnd* {
        if (!m_pWidget)
            return nullptr;
        // Searches all levels below this window, so a control inside a group or pane is found too.
        // With an id used twice the first one Qt lists is returned.
        for (QWidget* c : m_pWidget->findChildren<QWidget*>()) {
            const QVariant id = c->property(kIdProperty);
            if (id.isValid() && id.toInt() == nID && c != m_pWidget) {
                const QVariant h = c->property(kHandleProperty);
                if (h.isValid())
                    return FromHandle(reinterpret_cast<HWND>(h.value<qulonglong>()));
            }
        }
        return nullptr;
    });
}

int CWnd::GetDlgCtrlID() const
{
    return (int)m_nID;
}

void CWnd::SetDlgCtrlID(int nID)
{
    m_nID = (UINT)nID;
    OnUiVoid([&] {
        if (m_pWidget)
            m_pWidget->setProperty(kIdProperty, nID);
    });
}

CWnd* CWnd::GetParent() const
{
    // Starts at the widget's parent, and FromWidget passes over plain Qt containers, so this may
    // be a window several widgets up.
    return OnUi<CWnd*>([&]() -> CWnd* { return m_pWidget ? FromWidget(m_pWidget->parentWidget()) : nullptr; });
}

CWnd* CWnd::GetTopLevelParent() const
{
    return OnUi<CWnd*>([&]() -> CWnd* { return m_pWidget ? FromWidget(m_pWidget->window()) : nullptr; });
}

CFrameWnd* CWnd::GetParentFrame() const
{
    return OnUi<CFrameWnd*>([&]() -> CFrameWnd* {
        // Starts above this window, so a frame gets the frame around it and never itself; windows
        // that are not frames are passed over.
        for (QWidget* w = m_pWidget ? m_pWidget->parentWidget() : nullptr; w; w = w->parentWidget())
            if (auto* f = dynamic_cast<CFrameWnd*>(FromWidget(w)))
                return f;
        return nullptr;
    });
}

CString CWnd::GetClassName() const
{
    return m_strClassName;
}

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL /*bRepaint*/)
{
    OnUiVoid([&] {
        if (m_pWidget)
            m_pWidget->setGeometry(x, y, nWidth, nHeight);
    });
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = RECT{0, 0, 0, 0};
    OnUiVoid([&] {
        // Scroll bars are not client area.
        if (QWidget* w = GetClientWidget())
            *lpRect = RECT{0, 0, w->width(), w->height()};
    });
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    *lpRect = RECT{0, 0, 0, 0};
    OnUiVoid([&] {
        if (!m_pWidget)
            return;
        // Taken from the widget's own corner, so a title bar drawn by the window system is not
        // included. A widget at (100, 50) of size 200 by 80 gives {100, 50, 300, 130}: right and
        // bottom lie just outside.
        const QPoint tl = m_pWidget->mapToGlobal(QPoint(0, 0));
        *lpRect = RECT{tl.x(), tl.y(), tl.x() + m_pWidget->width(), tl.y() + m_pWidget->height()};
    });
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (!m_pWidget)
            return FALSE;
        if (!(nFlags & SWP_NOZORDER)) {
            // The argument can be one of the special handle values cast to a pointer instead of a
            // real window, so it is only compared and must not be dereferenced.
            HWND after = reinterpret_cast<HWND>(const_cast<CWnd*>(pWndInsertAfter));
            if (after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
                const bool top = after == HWND_TOPMOST;
                // The flag is changed only when it differs, because the change hides the window
                // and showing it again can flicker.
                if (m_pWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != top) {
                    const bool visible = m_pWidget->isVisible();
                    m_pWidget->setWindowFlag(Qt::WindowStaysOnTopHint, top);
                    if (visible)
                        m_pWidget->show();  // changing flags hides a window
                }
            } else {
                m_pWidget->raise();
            }
        }
        // For a top-level window Qt's move counts the window frame, while resize sets the size
        // without it.
        if (!(nFlags & SWP_NOMOVE))
            m_pWidget->move(x, y);
        if (!(nFlags & SWP_NOSIZE))
            m_pWidget->resize(cx, cy);
        if (nFlags & SWP_SHOWWINDOW)
            m_pWidget->show();
        if (nFlags & SWP_HIDEWINDOW)
            m_pWidget->hide();
        return TRUE;
    });
}

BOOL CWnd::IsTopMost() const
{
    return OnUi<BOOL>(
        [&] { return m_pWidget && m_pWidget->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? TRUE : FALSE; });
}

void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    OnUiVoid([&] {
        if (!m_pWidget)
            return;
        QRect area;
        // Centred on the whole top-level window of the alternate owner or the parent; without
        // either, on the primary screen less its task bars.
        QWidget* owner = pAlternateOwner ? pAlternateOwner->GetWidget() : m_pWidget->parentWidget();
        if (owner)
            area = QRect(owner->window()->mapToGlobal(QPoint(0, 0)), owner->window()->size());
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        if (area.isValid()) {
            // The frame is included because move places the frame's corner. For an owner at (100,
            // 100) of 800 by 600 and a framed window of 400 by 300, the corner goes to (300, 250).
            QRect g = m_pWidget->frameGeometry();
            g.moveCenter(area.center());
            m_pWidget->move(g.topLeft());
        }
    });
}

BOOL CWnd::SetForegroundWindow()
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (!m_pWidget)
            return FALSE;
        m_pWidget->raise();
        m_pWidget->activateWindow();
        return TRUE;
    });
}

void CWnd::BringWindowToTop()
{
    OnUiVoid([&] {
        if (m_pWidget)
            m_pWidget->raise();
    });
}

BOOL CWnd::FlashWindow(BOOL /*bInvert*/)
{
    return OnUi<BOOL>([&]() -> BOOL {
        if (!m_pWidget)
            return FALSE;
        QApplication::alert(m_pWidget->window());
        return TRUE;
    });
}

CWnd* CWnd::SetFocus()
{
    return OnUi<CWnd*>([&]() -> CWnd* {
        // Read before the focus moves, since the caller gets the window that had it; null when no
        // CWnd holds the focused widget.
        CWnd* prev = FromWidget(QApplication::focusWidget());
        if (m_pWidget)
            m_pWidget->setFocus();
        return prev;
    });
}

void CWnd::Invalidate(BOOL /*bErase*/)
{
    // The client area: a scroll area's viewport is not repainted with the area.
    OnUiVoid([&] {
        if (QWidget* w = GetClientWidget())
            w->update();
    });
}

void CWnd::UpdateWindow()
{
    OnUiVoid([&] {
        // Inside a resize a paint now would draw the window's widgets where
        // Qt has not placed them yet, and those pixels stay once they move
        // (a pane shown for the first time over the menu bar): the paint
        // comes once the layout is done, in this same pass of the loop.
        const auto paint = [](QWidget* w) { g_nSizeMessages > 0 ? w->update() : w->repaint(); };
        if (m_pWidget)
            paint(m_pWidget);
        // A scroll area's viewport is painted on its own; the comparison keeps a plain widget from
        // being painted twice.
        if (QWidget* client = GetClientWidget(); client && client != m_pWidget)
            paint(client);
    });
}

// Waits until the window system has exposed the top-level window, then paints it at once, for use
// before long work that would block the loop. A hidden window is left alone.
void CWnd::PaintShownWindowNow(DWORD timeoutMs)
{
    OnUiVoid([&] {
        using kvt::CPumpScope;
        QWidget* top = m_pWidget ? m_pWidget->window() : nullptr;
        if (!top || !top->isVisible())
            return;
        CPumpScope pumping;
        QElapsedTimer waited;
        waited.start();
        // The native window may not exist yet, so it is tested before isExposed. When the time
        // runs out the loop ends and the paint is still tried; a timeout of 0 does not wait at
        // all.
        while (!(top->windowHandle() && top->windowHandle()->isExposed()) && waited.elapsed() < qint64(timeoutMs)) {
            // Keys, clicks and sockets are held back so that the user cannot start a command from
            // in here. Timers and posted messages still run, so their handlers must expect it.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
            // Asked again so that the short sleep, which keeps the loop from spinning, is skipped
            // once the window is exposed.
            if (!top->windowHandle() || !top->windowHandle()->isExposed())
                QThread::msleep(2);
        }
        top->repaint();
        QGuiApplication::sync();  // the pixels leave for the display before the work starts
    });
}

void CWnd::RedrawWindow()
{
    UpdateWindow();
}

HICON CWnd::SetIcon(HICON hIcon, BOOL /*bBigIcon*/)
{
    return hIcon;
}

void CWnd::DragAcceptFiles(BOOL bAccept)
{
    OnUiVoid([&] {
        if (m_pWidget)
            m_pWidget->setAcceptDrops(bAccept != FALSE);
    });
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    return kvt::ShowMessageBox(m_hWnd, lpszText, lpszCaption, nType);
}
