#include "MyMFCToolBar.h"

#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QToolBar>
#include <QToolTip>

#include "ActionCmdUI.h"
#include "MainFrame.h"
#include "Menu.h"
#include "OnUi.h"
#include "OrvCADApp.h"
#include "ToolBarTips.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CMyMFCToolBar, CMFCToolBar)

namespace {

// Builds each tooltip when it is asked for, and drops mouse moves while the
// workspace layout is locked (no hot tracking, no button dragging).
class CToolBarFilter : public QObject {
public:
    CToolBarFilter(CMyMFCToolBar* pBar, QObject* parent) : QObject(parent), m_pBar(pBar) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* bar = qobject_cast<QToolBar*>(watched);
        if (!bar)
            return false;
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            QAction* action = bar->actionAt(help->pos());
            if (!action || action->isSeparator())
                return false;
            const UINT id = kvt::GetActionCommand(action);
            const CString text = m_pBar->BuildToolTip(id);
            QToolTip::showText(help->globalPos(), kvt::ToQString(text), bar);
            return true;
        }
        if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
            auto* app = dynamic_cast<COrvCADApp*>(AfxGetApp());
            return app && app->m_bLockWorkspace;
        }
        return false;
    }

private:
    CMyMFCToolBar* m_pBar;
};

}  // namespace

CMyMFCToolBar::CMyMFCToolBar() = default;

CMyMFCToolBar::~CMyMFCToolBar() = default;

BOOL CMyMFCToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID)
{
    if (!CMFCToolBar::CreateEx(pParentWnd, dwCtrlStyle, dwStyle, rcBorders, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar()) {
            m_pFilter = new CToolBarFilter(this, bar);
            bar->installEventFilter(m_pFilter);
        }
    });
    return TRUE;
}

CString CMyMFCToolBar::BuildToolTip(UINT nCmdId) const
{
    // The framework's base text: a placeholder, then the command's keys.
    CString base = L"initial";
    if (const std::wstring keys = kvt::MenuKeyText(nCmdId); !keys.empty())
        base += CString((L" (" + keys + L")").c_str());
    return GetToolTipText(nCmdId, base);
}

CString CMyMFCToolBar::GetToolTipText(UINT nCmdId, const CString& baseText) const
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return ToolBarTipText(nCmdId, baseText, frame ? frame->GetShortCutMgr() : nullptr);
}
