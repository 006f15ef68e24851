#include "KeyTarget.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVariant>

#include "Wnd.h"

namespace kvt {
namespace {
QWidget* g_pKeyReceiver = nullptr;

bool TakesText(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QKeySequenceEdit*>(w);
}

// The top-level window w belongs to; a floating pane belongs to its frame.
const QWidget* OwningWindow(const QWidget* w)
{
    const QWidget* top = w->window();
    while (qobject_cast<const QDockWidget*>(top) && top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}
}  // namespace

QWidget* CurrentKeyReceiver()
{
    return g_pKeyReceiver;
}

KeyReceiverScope::KeyReceiverScope(QWidget* receiver) : m_pPrevious(g_pKeyReceiver)
{
    g_pKeyReceiver = receiver;
}

KeyReceiverScope::~KeyReceiverScope()
{
    g_pKeyReceiver = m_pPrevious;
}

bool KeyStaysWith(const QWidget* w, const CWnd* pMainWnd)
{
    if (!w)
        return false;
    const QWidget* main = pMainWnd && pMainWnd->GetWidget() ? pMainWnd->GetWidget()->window() : nullptr;
    if (const QWidget* modal = QApplication::activeModalWidget(); modal && modal != main)
        return true;
    const QWidget* top = OwningWindow(w);
    if (!main || top != main)
        return true;
    for (const QWidget* p = w; p && p != top; p = p->parentWidget())
        if (TakesText(p))
            return true;
    return false;
}

bool OwnsKey(const QWidget* w, UINT nKey)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->property(kOwnKeysProperty).toList().contains(QVariant(int(nKey))))
            return true;
    return false;
}

bool KeyStaysWithWindow(const MSG* pMsg, const CWnd* pMainWnd)
{
    if (!pMsg)
        return false;
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    const QWidget* w = g_pKeyReceiver;
    if (!w || CWnd::FromWidget(w) != pWnd)
        w = pWnd ? pWnd->GetWidget() : nullptr;
    if (w && pMsg->message == WM_KEYDOWN && OwnsKey(w, UINT(pMsg->wParam)))
        return true;
    return KeyStaysWith(w, pMainWnd);
}

}  // namespace kvt
