#include "WinAppEx.h"

#include <QMainWindow>
#include <QSettings>

#include "FrameWnd.h"
#include "MDIFrameWndEx.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CWinAppEx, CWinApp)

namespace {
const QString kWindowState = QStringLiteral("WindowState");
const QString kGeometry = QStringLiteral("Geometry");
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
    return kvt::OnUi<bool>([&] {
        // The user's own toolbars first, so that their places come back too.
        if (auto* pFrameEx = dynamic_cast<CMDIFrameWndEx*>(pFrame))
            pFrameEx->LoadUserToolbars(s);
        s.endGroup();
        bool ok = true;
        if (!geometry.isEmpty())
            ok = mw->restoreGeometry(geometry) && ok;
        if (!state.isEmpty())
            ok = mw->restoreState(state) && ok;
        return ok;
    });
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
            if (auto* pFrameEx = dynamic_cast<CMDIFrameWndEx*>(pFrame))
                kvt::OnUiVoid([&] { pFrameEx->SaveUserToolbars(s); });
        }
    s.endGroup();
    return TRUE;
}
