#include "WinAppEx.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QSettings>
#include <QToolBar>

#include "FrameWnd.h"
#include "MDIFrameWndEx.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

namespace {
const QString kWindowState = QStringLiteral("WindowState");
const QString kGeometry = QStringLiteral("Geometry");
const QString kWidgets = QStringLiteral("Widgets");

// The bars and panes a saved layout places, by name: a layout fits only the
// main window that has the same ones.
QStringList LayoutWidgets(const QMainWindow* mw)
{
    QStringList names;
    for (const QWidget* w : mw->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if ((qobject_cast<const QToolBar*>(w) || qobject_cast<const QDockWidget*>(w)) && !w->objectName().isEmpty())
            names << w->objectName();
    names.sort();
    return names;
}

// Restored into a hidden window that is to show maximised or full screen,
// a layout that does not fit the window's size yet is kept aside by Qt and
// laid out again at each layout pass until the window has grown. That copy
// holds the layout items of that moment: a bar or pane placed again or
// destroyed meanwhile (the frame closed while it starts) frees an item the
// copy still lays out, a crash in the toolbar areas' layout. The layout goes
// into the window in its normal state, so that nothing is kept aside; the
// window takes its state again at once.
bool RestoreLayout(QMainWindow* mw, const QByteArray& state)
{
    const Qt::WindowStates shown = mw->windowState();
    const Qt::WindowStates large = Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool deferred = !mw->isVisible() && (shown & large);
    if (deferred)
        mw->setWindowState(shown & ~large);
    const bool ok = mw->restoreState(state);
    if (deferred)
        mw->setWindowState(shown);
    return ok;
}
}  // namespace

CWinAppEx::CWinAppEx(BOOL) {}

BOOL CWinAppEx::CleanState(LPCTSTR lpszSectionName)
{
    QSettings s;
    s.remove(kvt::ToQString(lpszSectionName ? lpszSectionName : m_strStateSection.GetString()));
    return TRUE;
}

bool CWinAppEx::RestoreFrame(CFrameWnd* pFrame)
{
    QMainWindow* mw = pFrame ? pFrame->GetMainWindow() : nullptr;
    if (!mw || m_strStateSection.IsEmpty())
        return false;
    QSettings s;
    s.beginGroup(kvt::ToQString(m_strStateSection));
    const QByteArray state = s.value(kWindowState).toByteArray();
    const QByteArray geometry = s.value(kGeometry).toByteArray();
    const QStringList saved = s.value(kWidgets).toStringList();
    const char* failure = kvt::OnUi<const char*>([&]() -> const char* {
        // The user's own toolbars first, so that their places come back too.
        if (auto* pFrameEx = dynamic_cast<CMDIFrameWndEx*>(pFrame))
            pFrameEx->LoadUserToolbars(s);
        s.endGroup();
        if (state.isEmpty() && geometry.isEmpty())
            return nullptr;
        // Restoring a layout made for other bars and panes is not safe:
        // such a state is dropped whole and the frame keeps its default.
        if (!state.isEmpty() && saved != LayoutWidgets(mw))
            return "it was saved for other bars and panes";
        if (!geometry.isEmpty() && !mw->restoreGeometry(geometry))
            return "its window placement is damaged";
        if (!state.isEmpty() && !RestoreLayout(mw, state))
            return "its bar and pane layout is damaged";
        return nullptr;
    });
    if (!failure)
        return true;
    CleanState(m_strStateSection);
    OnStateDropped(kvt::FromQString(QString::fromLatin1(failure)).c_str());
    return false;
}

BOOL CWinAppEx::LoadState(LPCTSTR lpszSectionName)
{
    if (lpszSectionName)
        m_strStateSection = lpszSectionName;
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        RestoreFrame(pFrame);
    return TRUE;
}

void CWinAppEx::OnFrameLoaded(CFrameWnd* pFrame)
{
    RestoreFrame(pFrame);
}

BOOL CWinAppEx::SaveState(LPCTSTR lpszSectionName)
{
    QSettings s;
    s.beginGroup(kvt::ToQString(lpszSectionName ? lpszSectionName : m_strStateSection.GetString()));
    s.setValue(QStringLiteral("Saved"), true);
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(m_pMainWnd))
        if (QMainWindow* mw = pFrame->GetMainWindow()) {
            QByteArray state, geometry;
            kvt::OnUiVoid([&] {
                state = mw->saveState();
                geometry = mw->saveGeometry();
            });
            s.setValue(kWindowState, state);
            s.setValue(kGeometry, geometry);
            s.setValue(kWidgets, kvt::OnUi<QStringList>([&] { return LayoutWidgets(mw); }));
            if (auto* pFrameEx = dynamic_cast<CMDIFrameWndEx*>(pFrame))
                kvt::OnUiVoid([&] { pFrameEx->SaveUserToolbars(s); });
        }
    s.endGroup();
    return TRUE;
}
