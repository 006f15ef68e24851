#include "FrameWnd.h"

#include <QAction>
#include <QMainWindow>

#include "CmdUI.h"
#include "OnUi.h"
#include "WidgetText.h"
#include "WinApp.h"

IMPLEMENT_DYNAMIC(CFrameWnd, CWnd)

namespace {
// Applies an update handler's state to the action.
class CActionCmdUI : public CCmdUI {
public:
    explicit CActionCmdUI(QAction* a) : m_pAction(a) {}
    void Enable(BOOL bOn) override
    {
        CCmdUI::Enable(bOn);
        m_pAction->setEnabled(bOn != FALSE);
    }
    void SetCheck(int nCheck) override
    {
        CCmdUI::SetCheck(nCheck);
        m_pAction->setCheckable(true);
        m_pAction->setChecked(nCheck != 0);
    }
    void SetText(LPCTSTR lpszText) override
    {
        CCmdUI::SetText(lpszText);
        m_pAction->setText(kvt::ToQString(lpszText));
    }

private:
    QAction* m_pAction;
};
}  // namespace

CFrameWnd::~CFrameWnd()
{
    if (m_hWnd)
        DestroyWindow();
}

QWidget* CFrameWnd::CreateWidget(QWidget* pParent) { return new QMainWindow(pParent); }

QMainWindow* CFrameWnd::GetMainWindow() const { return qobject_cast<QMainWindow*>(GetWidget()); }

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, void*)
{
    m_nIDResource = nIDResource;
    return CreateEx(0, L"KvtFrame", AfxGetAppName(), dwDefaultStyle & ~WS_VISIBLE, 0, 0, 1024, 768,
                    pParentWnd ? pParentWnd->m_hWnd : nullptr, 0);
}

QAction* CFrameWnd::AddCommand(UINT nID, LPCTSTR lpszText)
{
    return kvt::OnUi<QAction*>([&]() -> QAction* {
        QWidget* w = GetWidget();
        if (!w)
            return nullptr;
        QAction*& a = m_commands[nID];
        if (!a) {
            a = new QAction(kvt::ToQString(lpszText), w);
            HWND h = m_hWnd;
            QObject::connect(a, &QAction::triggered, a, [h, nID] {
                if (CWnd* p = CWnd::FromHandle(h))
                    p->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
            });
            w->addAction(a);
        }
        return a;
    });
}

QAction* CFrameWnd::GetCommand(UINT nID) const
{
    auto it = m_commands.find(nID);
    return it == m_commands.end() ? nullptr : it->second;
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (auto& [id, action] : m_commands) {
        CActionCmdUI ui(action);
        ui.m_nID = id;
        ui.DoUpdate(this, TRUE);
    }
}
