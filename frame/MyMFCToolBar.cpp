#include "MyMFCToolBar.h"

#include <QAction>
#include <QChildEvent>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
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

// Builds each tooltip when it is asked for, and drops the mouse's moves while
// the workspace layout is locked (no hot tracking, no button dragging). The
// buttons get the events first: each is watched as it joins the bar.
class CToolBarFilter : public QObject {
public:
    CToolBarFilter(CMyMFCToolBar* pBar, QToolBar* bar) : QObject(bar), m_pBar(pBar), m_bar(bar)
    {
        for (QWidget* child : bar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            child->installEventFilter(this);
        bar->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished)) {
            // Still being made at its addition: whether it is a button is
            // asked at its events. Once polished it is watched again, ahead
            // of the customisation's own drag filter.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType()) {
                child->removeEventFilter(this);
                child->installEventFilter(this);
            }
            return false;
        }
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || (watched != m_bar && !qobject_cast<QToolButton*>(watched)))
            return false;
        switch (event->type()) {
            case QEvent::ToolTip:
                return ShowTip(widget, static_cast<QHelpEvent*>(event));
            case QEvent::Enter:
                // The style draws the hover frame of a button under the mouse.
                if (!Locked())
                    return false;
                widget->setAttribute(Qt::WA_UnderMouse, false);
                return true;
            case QEvent::HoverEnter:
            case QEvent::HoverMove:
            case QEvent::MouseMove:
                return Locked();
            case QEvent::MouseButtonPress:
                // Alt and a press would start moving the button off its place.
                return Locked() && (static_cast<QMouseEvent*>(event)->modifiers() & Qt::AltModifier);
            default:
                return false;
        }
    }

private:
    static bool Locked()
    {
        auto* app = dynamic_cast<COrvCADApp*>(AfxGetApp());
        return app && app->m_bLockWorkspace;
    }
    bool ShowTip(QWidget* widget, QHelpEvent* help)
    {
        auto* button = qobject_cast<QToolButton*>(widget);
        QAction* action = button ? button->defaultAction() : m_bar->actionAt(widget->mapTo(m_bar, help->pos()));
        if (!action || action->isSeparator())
            return false;
        const CString text = m_pBar->BuildToolTip(kvt::GetActionCommand(action));
        QToolTip::showText(help->globalPos(), kvt::ToQString(text), widget);
        return true;
    }

    CMyMFCToolBar* m_pBar;
    QToolBar* m_bar;
};

}  // namespace

CMyMFCToolBar::CMyMFCToolBar() = default;

CMyMFCToolBar::~CMyMFCToolBar() = default;

BOOL CMyMFCToolBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, RECT rcBorders, UINT nID)
{
    if (!CMFCToolBar::CreateEx(pParentWnd, dwCtrlStyle, dwStyle, rcBorders, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar())
            m_pFilter = new CToolBarFilter(this, bar);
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
