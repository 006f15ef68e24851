/*
 * Answers questions about the program's windows by asking QApplication and mapping its widgets
 * back to CWnd objects. The Qt queries run through OnUi, while a dialog's own modal state and the
 * parent chain are read directly.
 */
#include "Foreground.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "Dialog.h"
#include "OnUi.h"

namespace kvt {

namespace {
// The window's own object: a message box is not its parent's window.
CWnd* OwnObject(const QWidget* w)
{
    CWnd* wnd = w ? CWnd::FromWidget(w) : nullptr;
    return wnd && wnd->GetWidget() == w ? wnd : nullptr;
}
}  // namespace

CWnd* GetForegroundWindow()
{
    return OnUi<CWnd*>([] { return OwnObject(QApplication::activeWindow()); });
}

bool IsInModalLoop(const CWnd* pWnd)
{
    if (!pWnd)
        return false;
    // A dialog that has ended no longer counts by its own state, even while it still reports
    // itself modal; Qt's modal widget is checked next.
    if (const auto* dlg = dynamic_cast<const CDialog*>(pWnd); dlg && dlg->IsModal() && !dlg->IsEnded())
        return true;
    return OnUi<bool>([pWnd] {
        const QWidget* modal = QApplication::activeModalWidget();
        return modal && modal == pWnd->GetWidget();
    });
}

bool IsDescendantOf(const CWnd* pWnd, const CWnd* pAncestor)
{
    if (!pWnd || !pAncestor)
        return false;
    for (const CWnd* p = pWnd->GetParent(); p; p = p->GetParent())
        if (p == pAncestor)
            return true;
    return false;
}

void EnumTopLevelWindows(const std::function<bool(CWnd*)>& fn)
{
    OnUiVoid([&] {
        // The list holds guarded pointers because fn may close windows: a widget deleted during
        // the walk reads as null and is skipped.
        std::vector<QPointer<QWidget>> tops;
        for (QWidget* w : QApplication::topLevelWidgets())
            tops.emplace_back(w);
        for (const QPointer<QWidget>& w : tops) {
            if (!w || !w->isVisible())
                continue;
            if (CWnd* wnd = OwnObject(w); wnd && !fn(wnd))
                return;
        }
    });
}

}  // namespace kvt
