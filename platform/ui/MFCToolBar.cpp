#include "MFCToolBar.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QToolBar>
#include <map>
#include <mutex>

#include "ActionCmdUI.h"
#include "FrameWnd.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CMFCToolBar, CBasePane)

BOOL CMFCToolBar::m_bAltCustomization = FALSE;

namespace {
std::mutex g_mutex;
std::map<UINT, std::vector<UINT>> g_resources;
}  // namespace

namespace kvt {
void RegisterToolBarResource(UINT id, std::vector<UINT> buttons)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_resources[id] = std::move(buttons);
}
}  // namespace kvt

CMFCToolBar::CMFCToolBar() = default;

CMFCToolBar::~CMFCToolBar()
{
    if (m_hWnd)
        DestroyWindow();
}

QWidget* CMFCToolBar::CreateWidget(QWidget* pParent)
{
    QMainWindow* mw = pParent ? qobject_cast<QMainWindow*>(pParent->window()) : nullptr;
    auto* bar = new QToolBar(mw ? mw : pParent);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

QToolBar* CMFCToolBar::GetToolBar() const
{
    return qobject_cast<QToolBar*>(GetWidget());
}

BOOL CMFCToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    return CreateEx(pParentWnd, TBSTYLE_FLAT, dwStyle, RECT{1, 1, 1, 1}, nID);
}

BOOL CMFCToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, RECT, UINT nID)
{
    m_dwStyle = dwStyle;
    if (!CWnd::CreateEx(0, L"KvtToolBar", L"", (dwStyle | WS_CHILD) & ~WS_VISIBLE, 0, 0, 0, 0,
                        pParentWnd ? pParentWnd->m_hWnd : nullptr, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        QToolBar* bar = GetToolBar();
        bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
        if (auto* mw = qobject_cast<QMainWindow*>(bar->parentWidget())) {
            const DWORD a = dwStyle & CBRS_ALIGN_ANY;
            mw->addToolBar(a & CBRS_ALIGN_LEFT     ? Qt::LeftToolBarArea
                           : a & CBRS_ALIGN_RIGHT  ? Qt::RightToolBarArea
                           : a & CBRS_ALIGN_BOTTOM ? Qt::BottomToolBarArea
                                                   : Qt::TopToolBarArea,
                           bar);
        }
        bar->setVisible((dwStyle & WS_VISIBLE) != 0);
    });
    RegisterWithFrame(pParentWnd);
    return TRUE;
}

BOOL CMFCToolBar::LoadToolBar(UINT uiResID, UINT, UINT, BOOL bLocked, UINT, UINT, UINT)
{
    std::vector<UINT> ids;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_resources.find(uiResID);
        if (it == g_resources.end())
            return FALSE;
        ids = it->second;
    }
    m_uiResID = uiResID;
    SetLocked(bLocked);
    return SetButtons(ids.data(), (int)ids.size());
}

QAction* CMFCToolBar::MakeButton(UINT nID, const CString& text)
{
    auto* a = new QAction(kvt::ToQString(text), GetToolBar());
    kvt::SetActionCommand(a, nID);
    a->setToolTip(kvt::ToQString(text));
    const HWND hBar = m_hWnd;
    QObject::connect(a, &QAction::triggered, a, [hBar, nID] {
        // The command goes to the frame that holds the bar.
        CWnd* bar = CWnd::FromHandle(hBar);
        CWnd* target = bar ? static_cast<CWnd*>(bar->GetParentFrame()) : nullptr;
        if (!target && bar)
            target = bar->GetTopLevelParent();
        if (target)
            target->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    });
    return a;
}

BOOL CMFCToolBar::SetButtons(const UINT* lpIDArray, int nIDCount)
{
    RemoveAllButtons();
    for (int i = 0; i < nIDCount && lpIDArray; ++i) {
        if (lpIDArray[i] == ID_SEPARATOR)
            InsertSeparator();
        else
            InsertButton(CMFCToolBarButton(lpIDArray[i], i));
    }
    return TRUE;
}

int CMFCToolBar::InsertAt(INT_PTR iInsertAt, const std::function<void(QToolBar*, QAction*)>& insert)
{
    return kvt::OnUi<int>([&]() -> int {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return -1;
        const QList<QAction*> all = bar->actions();
        QAction* before = iInsertAt >= 0 && iInsertAt < all.size() ? all[iInsertAt] : nullptr;
        insert(bar, before);
        return before ? (int)iInsertAt : (int)all.size();
    });
}

int CMFCToolBar::InsertButton(const CMFCToolBarButton& button, INT_PTR iInsertAt)
{
    return InsertAt(iInsertAt, [&](QToolBar* bar, QAction* before) {
        bar->insertAction(before, MakeButton(button.m_nID, button.m_strText));
    });
}

int CMFCToolBar::InsertSeparator(INT_PTR iInsertAt)
{
    return InsertAt(iInsertAt, [](QToolBar* bar, QAction* before) { bar->insertSeparator(before); });
}

QAction* CMFCToolBar::GetButtonAction(int nIndex) const
{
    return kvt::OnUi<QAction*>([&]() -> QAction* {
        QToolBar* bar = GetToolBar();
        if (!bar || nIndex < 0 || nIndex >= bar->actions().size())
            return nullptr;
        return bar->actions()[nIndex];
    });
}

BOOL CMFCToolBar::RemoveButton(int iIndex)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        QAction* a = GetButtonAction(iIndex);
        if (!a)
            return FALSE;
        GetToolBar()->removeAction(a);
        delete a;
        return TRUE;
    });
}

void CMFCToolBar::RemoveAllButtons()
{
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar()) {
            const QList<QAction*> all = bar->actions();
            bar->clear();
            for (QAction* a : all)
                if (a->parent() == bar)
                    delete a;
        }
    });
}

int CMFCToolBar::GetCount() const
{
    return kvt::OnUi<int>([&] { return GetToolBar() ? (int)GetToolBar()->actions().size() : 0; });
}

UINT CMFCToolBar::GetItemID(int nIndex) const
{
    QAction* a = GetButtonAction(nIndex);
    return a && !a->isSeparator() ? kvt::GetActionCommand(a) : ID_SEPARATOR;
}

int CMFCToolBar::CommandToIndex(UINT nIDFind, int iIndexFirst) const
{
    return kvt::OnUi<int>([&]() -> int {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return -1;
        const QList<QAction*> all = bar->actions();
        for (int i = std::max(0, iIndexFirst); i < all.size(); ++i)
            if (!all[i]->isSeparator() && kvt::GetActionCommand(all[i]) == nIDFind)
                return i;
        return -1;
    });
}

BOOL CMFCToolBar::SetButtonText(int nIndex, LPCTSTR lpszText)
{
    QAction* a = GetButtonAction(nIndex);
    if (!a || a->isSeparator())
        return FALSE;
    const QString text = kvt::ToQString(lpszText);
    kvt::OnUiVoid([&] {
        a->setText(text);
        a->setToolTip(text);
    });
    return TRUE;
}

CString CMFCToolBar::GetButtonText(int nIndex) const
{
    QAction* a = GetButtonAction(nIndex);
    return a ? CString(kvt::FromQString(kvt::OnUi<QString>([&] { return a->text(); })).c_str()) : CString();
}

void CMFCToolBar::SetButtonIcon(UINT nID, const QIcon& icon)
{
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar())
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && kvt::GetActionCommand(a) == nID)
                    a->setIcon(icon);
    });
}

void CMFCToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    QToolBar* bar = GetToolBar();
    if (!bar)
        return;
    for (QAction* a : bar->actions()) {
        if (a->isSeparator())
            continue;
        kvt::CActionCmdUI ui(a);
        ui.m_pOther = this;
        ui.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

void CMFCToolBar::EnableDocking(DWORD dwAlignment)
{
    CBasePane::EnableDocking(dwAlignment);
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar()) {
            Qt::ToolBarAreas areas;
            if (dwAlignment & CBRS_ALIGN_LEFT)
                areas |= Qt::LeftToolBarArea;
            if (dwAlignment & CBRS_ALIGN_RIGHT)
                areas |= Qt::RightToolBarArea;
            if (dwAlignment & CBRS_ALIGN_TOP)
                areas |= Qt::TopToolBarArea;
            if (dwAlignment & CBRS_ALIGN_BOTTOM)
                areas |= Qt::BottomToolBarArea;
            bar->setAllowedAreas(areas);
        }
    });
}

void CMFCToolBar::SetLocked(BOOL bLocked)
{
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar())
            bar->setMovable(!bLocked);
    });
}
