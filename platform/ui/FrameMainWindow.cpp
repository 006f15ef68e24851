/*
 * Turns Qt events on a frame's window into messages for the CWnd that belongs to it. A right click
 * is traced to the bar beneath it and sent with its screen position; dropped local files are
 * packed into a tagDropFiles and sent as WM_DROPFILES.
 */
#include "FrameMainWindow.h"

#include <QContextMenuEvent>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QToolBar>

#include "DropFiles.h"
#include "Wnd.h"

namespace kvt {

void CFrameMainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The early returns leave the event ignored; it is accepted only after the frame has been sent
    // the message.
    event->ignore();
    // The bar under the point: the menu bar, a toolbar, or a pane outside
    // its contents (its title bar).
    QWidget* bar = nullptr;
    for (QWidget* w = childAt(event->pos()); w && w != this && !bar; w = w->parentWidget()) {
        // Climbs from the deepest child until the parent is this window, since the bar sought is a
        // direct child.
        if (w->parentWidget() != this)
            continue;
        if (qobject_cast<QMenuBar*>(w) || qobject_cast<QToolBar*>(w)) {
            bar = w;
        } else if (auto* dock = qobject_cast<QDockWidget*>(w)) {
            if (dock->widget() && dock->widget()->geometry().contains(dock->mapFrom(this, event->pos())))
                return;
            bar = w;
        }
    }
    CWnd* pFrame = CWnd::FromWidget(this);
    if (!bar || !pFrame)
        return;
    CWnd* pBar = CWnd::FromWidget(bar);
    const QPoint g = event->globalPos();
    // Each coordinate is cut to 16 bits through SHORT, so a negative one keeps its sign for a
    // receiver that reads it as signed.
    pFrame->SendMessage(AFX_WM_TOOLBARMENU, reinterpret_cast<WPARAM>(pBar ? pBar->m_hWnd : nullptr),
                        MAKELPARAM((WORD)(SHORT)g.x(), (WORD)(SHORT)g.y()));
    event->accept();
}

namespace {
std::vector<std::wstring> LocalFiles(const QMimeData* data)
{
    std::vector<std::wstring> out;
    if (data && data->hasUrls())
        for (const QUrl& u : data->urls())
            if (u.isLocalFile())
                out.push_back(u.toLocalFile().toStdWString());
    return out;
}
}  // namespace

void CFrameMainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).empty())
        event->acceptProposedAction();
}

void CFrameMainWindow::dropEvent(QDropEvent* event)
{
    // The drop lives on the stack, so its HDROP is valid only until SendMessage returns.
    tagDropFiles drop;
    drop.paths = LocalFiles(event->mimeData());
    CWnd* pFrame = CWnd::FromWidget(this);
    if (drop.paths.empty() || !pFrame)
        return;
    event->acceptProposedAction();
    pFrame->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(static_cast<HDROP>(&drop)), 0);
}

}  // namespace kvt
