/*
 * Fills a QToolBar with actions that carry command ids, and keeps enough beside them to rebuild
 * the bar. LoadToolBar takes the ids registered for a resource as the default list, SetButtons
 * turns them into actions through InsertButton and MakeButton, and a triggered action sends
 * WM_COMMAND to the frame. RemoveButton and SetButtons delete actions, so they first save texts
 * and icons by id in two maps that MakeButton reads. An Alt-drag filter and the customise
 * drop-down let the user move, remove and restore buttons. CreateEx has to come first, as buttons
 * need the widget.
 */
#include "MFCToolBar.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <mutex>

#include "ActionCmdUI.h"
#include "CommandIcons.h"
#include "FrameWnd.h"
#include "MDIFrameWndEx.h"
#include "Menu.h"
#include "OnUi.h"
#include "WidgetText.h"

IMPLEMENT_DYNAMIC(CMFCToolBar, CBasePane)

BOOL CMFCToolBar::m_bAltCustomization = FALSE;

namespace {
// Guards g_toolBarResources, which RegisterToolBarResource writes and LoadToolBar reads.
std::mutex g_toolBarMutex;
std::map<UINT, std::vector<UINT>> g_toolBarResources;

// The bar of a program toolbar under w (the bar itself or one of its buttons).
QToolBar* ToolBarAt(QWidget* w)
{
    // The nearest QToolBar up the parent chain decides: if it does not belong to a CMFCToolBar the
    // answer is null, and the search goes no further up.
    for (; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<QToolBar*>(w))
            return dynamic_cast<CMFCToolBar*>(CWnd::FromWidget(bar)) ? bar : nullptr;
    return nullptr;
}

// Customisation with the Alt key: a button dragged with Alt held moves to
// the place on a toolbar where it is let go, or leaves its bar when it is
// let go elsewhere. Locked bars and the customise button stay as they are.
class CAltDragFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded) {
            // Still being made: whether it is a button is asked at its events.
            if (QObject* child = static_cast<QChildEvent*>(e)->child(); child->isWidgetType())
                child->installEventFilter(this);
            return false;
        }
        auto* button = qobject_cast<QToolButton*>(watched);
        if (!button)
            return false;
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            QAction* a = button->defaultAction();
            QToolBar* bar = ToolBarAt(button);
            // All conditions must hold for a drag to start; otherwise the press goes on to the
            // button as a normal click. The button's default action is what moves, so a tool
            // button without one cannot be dragged.
            if (!CMFCToolBar::m_bAltCustomization || me->button() != Qt::LeftButton ||
                !(me->modifiers() & Qt::AltModifier) || !a || !bar || !bar->isMovable() ||
                a->property("kvtCustomizeButton").toBool())
                return false;
            m_dragged = a;
            m_from = bar;
            // Swallowing the press keeps the button from going down, so the drag does not also
            // trigger its command.
            return true;
        }
        if (!m_dragged)
            return false;
        if (e->type() == QEvent::MouseMove)
            return true;
        if (e->type() == QEvent::MouseButtonRelease) {
            // Qt sends the release to the widget that got the press, wherever the pointer is by
            // then, so the target has to be looked up from the global position.
            Drop(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());
            return true;
        }
        return false;
    }

private:
    void Drop(const QPoint& at)
    {
        QAction* a = m_dragged;
        QToolBar* from = m_from;
        // Cleared before any return below, so that every outcome ends the drag. The QPointers are
        // already null if the action or its bar was deleted while the button was held.
        m_dragged = nullptr;
        m_from = nullptr;
        if (!a || !from)
            return;
        QToolBar* to = ToolBarAt(QApplication::widgetAt(at));
        if (to && !to->isMovable())
            return;
        if (!to) {
            // Off its bar: gone, but the bar keeps its text and image.
            if (auto* source = dynamic_cast<CMFCToolBar*>(CWnd::FromWidget(from)))
                source->RemoveButton(int(from->actions().indexOf(a)));
            return;
        }
        // Taken out before the target place is looked up, so that a move within one bar is
        // measured against the remaining buttons.
        from->removeAction(a);
        QAction* before = to->actionAt(to->mapFromGlobal(at));
        // A drop on the free part of a bar goes before the customise button, which thus stays
        // last; without one, before stays null and insertAction appends.
        if (!before || before == a)
            for (QAction* other : to->actions())
                if (other->property("kvtCustomizeButton").toBool())
                    before = other;
        // The new bar must be the parent too: RemoveAllButtons deletes only actions whose parent
        // is the bar, and the old bar would take the action with it when destroyed.
        a->setParent(to);
        to->insertAction(before, a);
    }

    QPointer<QAction> m_dragged;
    QPointer<QToolBar> m_from;
};
}  // namespace

namespace kvt {
void RegisterToolBarResource(UINT id, std::vector<UINT> buttons)
{
    std::lock_guard<std::mutex> lock(g_toolBarMutex);
    // Bars already loaded keep their buttons, since LoadToolBar works on a copy; a replaced list
    // takes effect at the next load.
    g_toolBarResources[id] = std::move(buttons);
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
    // Installed while the bar has no buttons, because the filter learns of them through ChildAdded
    // events. The bar is its parent and deletes it.
    bar->installEventFilter(new CAltDragFilter(bar));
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
    // Created without WS_VISIBLE so that the bar does not show before it has its name and its
    // toolbar area; setVisible below then applies the style the caller asked for.
    if (!CWnd::CreateEx(0, L"KvtToolBar", L"", (dwStyle | WS_CHILD) & ~WS_VISIBLE, 0, 0, 0, 0,
                        pParentWnd ? pParentWnd->m_hWnd : nullptr, nID))
        return FALSE;
    kvt::OnUiVoid([&] {
        QToolBar* bar = GetToolBar();
        // QMainWindow saves and restores toolbar places by object name, so the name must be the
        // same in each run and differ between bars. Id 500 gives "toolbar500".
        bar->setObjectName(QStringLiteral("toolbar%1").arg(nID));
        if (auto* mw = qobject_cast<QMainWindow*>(bar->parentWidget())) {
            // The alignment bits are tested in the order left, right, bottom. A style with several
            // takes the first match, and one with none of these goes to the top.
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
        std::lock_guard<std::mutex> lock(g_toolBarMutex);
        auto it = g_toolBarResources.find(uiResID);
        if (it == g_toolBarResources.end())
            return FALSE;
        // Copied so that the lock is released before SetButtons starts working on widgets.
        ids = it->second;
    }
    m_uiResID = uiResID;
    // This list is what RestoreOriginalState, the customise drop-down and RestoreDefaultButton go
    // by; SetButtons alone does not change it.
    m_vecDefaultButtons = ids;
    SetLocked(bLocked);
    return SetButtons(ids.data(), (int)ids.size());
}

QAction* CMFCToolBar::MakeButton(UINT nID, const CString& text)
{
    // A button that comes back keeps the text and image it had.
    CString shown = text;
    if (auto it = m_mapButtonTexts.find(nID); shown.IsEmpty() && it != m_mapButtonTexts.end())
        shown = it->second;
    // The bar is the parent, which marks the action as one that RemoveAllButtons may delete.
    auto* a = new QAction(kvt::ToQString(shown), GetToolBar());
    kvt::SetActionCommand(a, nID);
    a->setToolTip(kvt::ToQString(shown));
    // An icon kept for this id, from SetButtonIcon or an earlier button, wins over the general
    // command icon.
    if (auto it = m_mapButtonIcons.find(nID); it != m_mapButtonIcons.end() && it->second)
        a->setIcon(*it->second);
    else
        a->setIcon(kvt::CommandIcon(nID));
    // The handler captures the window handle and not this, and looks the bar up at each click, so
    // it holds no pointer to a CMFCToolBar that may be gone.
    const HWND hBar = m_hWnd;
    QObject::connect(a, &QAction::triggered, a, [hBar, nID] {
        // The command goes to the frame that holds the bar.
        CWnd* bar = CWnd::FromHandle(hBar);
        // Without a parent frame the command goes to the top-level parent; without either it is
        // dropped.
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
    // Must come before the removal: the new buttons are made from ids alone and get their former
    // texts and icons from what is saved here.
    RememberButtons();
    RemoveAllButtons();
    for (int i = 0; i < nIDCount && lpIDArray; ++i) {
        if (lpIDArray[i] == ID_SEPARATOR)
            InsertSeparator();
        else
            InsertButton(CMFCToolBarButton(lpIDArray[i], i));
    }
    // RemoveAllButtons took the customise button as well, so it is made again, after the others to
    // stay last.
    if (m_iCustomizeCmd > 0)
        AppendCustomizeButton();
    return TRUE;
}

int CMFCToolBar::InsertAt(INT_PTR iInsertAt, const std::function<void(QToolBar*, QAction*)>& insert)
{
    return kvt::OnUi<int>([&]() -> int {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return -1;
        // The list is taken before the insertion, so its size is the index of an appended item.
        // With 3 items, position 1 inserts before the second and returns 1, while -1 or 7 appends
        // and returns 3. Separators count as items.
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
        // Saved first, because the text and icon go with the action.
        RememberButtons();
        GetToolBar()->removeAction(a);
        delete a;
        return TRUE;
    });
}

void CMFCToolBar::RemoveAllButtons()
{
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar()) {
            // clear only detaches the actions, so they are listed beforehand and deleted
            // afterwards. Actions with another parent are left to their owner.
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
    // An index out of range also answers ID_SEPARATOR, so the result alone does not tell a missing
    // item from a separator.
    return a && !a->isSeparator() ? kvt::GetActionCommand(a) : ID_SEPARATOR;
}

int CMFCToolBar::CommandToIndex(UINT nIDFind, int iIndexFirst) const
{
    return kvt::OnUi<int>([&]() -> int {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return -1;
        const QList<QAction*> all = bar->actions();
        // A negative start counts as 0. The customise button is matched by its command like any
        // other button.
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
        // The tooltip follows the text because in icon-only style it is the only place where the
        // text shows.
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
        // Stored even when no button has this id, so that a button inserted later gets the icon
        // from MakeButton.
        m_mapButtonIcons[nID] = std::make_shared<QIcon>(icon);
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
        // The Alt-drag filter asks isMovable too, so a lock also stops buttons from being dragged
        // off or onto the bar.
        if (QToolBar* bar = GetToolBar())
            bar->setMovable(!bLocked);
    });
}

void CMFCToolBar::RememberButtons()
{
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar())
            for (QAction* a : bar->actions()) {
                const UINT id = a->isSeparator() ? 0 : kvt::GetActionCommand(a);
                // The customise button is left out because AppendCustomizeButton makes it from its
                // own members.
                if (!id || a->property("kvtCustomizeButton").toBool())
                    continue;
                // Empty texts and null icons do not overwrite what is known. Entries are not
                // erased either, so a button taken off long ago can still come back with its
                // looks.
                if (!a->text().isEmpty())
                    m_mapButtonTexts[id] = CString(kvt::FromQString(a->text()).c_str());
                if (!a->icon().isNull())
                    m_mapButtonIcons[id] = std::make_shared<QIcon>(a->icon());
            }
    });
}

BOOL CMFCToolBar::RestoreOriginalState()
{
    return SetButtons(m_vecDefaultButtons.data(), int(m_vecDefaultButtons.size()));
}

void CMFCToolBar::EnableTextLabels(BOOL bEnable)
{
    m_bTextLabels = bEnable;
    kvt::OnUiVoid([&] {
        if (QToolBar* bar = GetToolBar())
            bar->setToolButtonStyle(bEnable ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    });
}

QAction* CMFCToolBar::GetCustomizeButtonAction() const
{
    return kvt::OnUi<QAction*>([&]() -> QAction* {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return nullptr;
        for (QAction* a : bar->actions())
            if (a->property("kvtCustomizeButton").toBool())
                return a;
        return nullptr;
    });
}

void CMFCToolBar::EnableCustomizeButton(BOOL bEnable, int iCustomizeCmd, const CString& strCustomizeText, BOOL)
{
    kvt::OnUiVoid([&] {
        // The old button goes first, so that repeated calls leave at most one; its drop-down is
        // deleted along with it.
        if (QAction* old = GetCustomizeButtonAction()) {
            GetToolBar()->removeAction(old);
            delete old;
        }
    });
    // 0 stands for no customise button, which is also the result of a command id that is not
    // positive.
    m_iCustomizeCmd = bEnable && iCustomizeCmd > 0 ? iCustomizeCmd : 0;
    m_strCustomizeText = strCustomizeText;
    if (m_iCustomizeCmd > 0)
        AppendCustomizeButton();
}

void CMFCToolBar::AppendCustomizeButton()
{
    kvt::OnUiVoid([&] {
        QToolBar* bar = GetToolBar();
        if (!bar)
            return;
        QAction* a = MakeButton(UINT(m_iCustomizeCmd), m_strCustomizeText);
        // This mark, and not the command id, is how the button is recognised when it must not be
        // dragged, remembered or followed by others.
        a->setProperty("kvtCustomizeButton", true);
        // The drop-down is filled by the frame each time it opens.
        auto* pane = new QMenu(bar);
        const HWND hBar = m_hWnd;
        QObject::connect(pane, &QMenu::aboutToShow, pane, [hBar, pane] {
            // Emptied at each opening, since the check marks depend on which buttons are on the
            // bar at that moment. Under a frame that is no CMDIFrameWndEx it stays empty.
            pane->clear();
            auto* self = dynamic_cast<CMFCToolBar*>(CWnd::FromHandle(hBar));
            auto* frame = self ? dynamic_cast<CMDIFrameWndEx*>(self->GetParentFrame()) : nullptr;
            if (frame)
                frame->OnShowCustomizePane(CMenu::FromHandle(pane), UINT(self->GetDlgCtrlID()));
        });
        // The menu's parent is the bar and not the action, so without this link each rebuild of
        // the buttons would leave another unused menu behind.
        QObject::connect(a, &QObject::destroyed, pane, &QObject::deleteLater);
        a->setMenu(pane);
        bar->addAction(a);
        // The tool button exists only once the action is on the bar. In this mode its main part
        // sends the command and its arrow opens the drop-down.
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    });
}

void CMFCToolBar::AddDefaultButtonsToPane(CMenu* pMenuPane)
{
    QMenu* pane = pMenuPane ? pMenuPane->GetQMenu() : nullptr;
    if (!pane)
        return;
    // Refreshes the saved texts, so the items show the current captions; a default button whose
    // text was never seen is listed by its id number.
    RememberButtons();
    const HWND hBar = m_hWnd;
    kvt::OnUiVoid([&] {
        for (UINT id : m_vecDefaultButtons) {
            if (id == ID_SEPARATOR)
                continue;
            auto text = m_mapButtonTexts.find(id);
            QAction* item =
                pane->addAction(text != m_mapButtonTexts.end() ? kvt::ToQString(text->second) : QString::number(id));
            item->setCheckable(true);
            item->setChecked(CommandToIndex(id) >= 0);
            // bOn is the state after the click. The bar may have changed since the menu was
            // filled, so its present buttons are checked again: an absent one gives index -1,
            // which RemoveButton refuses, and a present one is not added twice.
            QObject::connect(item, &QAction::triggered, item, [hBar, id](bool bOn) {
                auto* self = dynamic_cast<CMFCToolBar*>(CWnd::FromHandle(hBar));
                if (!self)
                    return;
                if (!bOn)
                    self->RemoveButton(self->CommandToIndex(id));
                else if (self->CommandToIndex(id) < 0)
                    self->RestoreDefaultButton(id);
            });
        }
    });
}

void CMFCToolBar::RestoreDefaultButton(UINT nID)
{
    // Its place among the defaults, less the default buttons before it that
    // are off the bar; never after the customise button.
    const auto at = std::find(m_vecDefaultButtons.begin(), m_vecDefaultButtons.end(), nID);
    // With defaults 10, 20, 0, 30 and a bar showing 10 and the separator, button 30 starts at
    // position 3, loses 1 for the absent 20 and goes in at 2, behind the separator. Separators are
    // taken to be on the bar.
    int index = int(at - m_vecDefaultButtons.begin());
    for (auto it = m_vecDefaultButtons.begin(); it != at; ++it)
        if (*it != ID_SEPARATOR && CommandToIndex(*it) < 0)
            --index;
    const int customize = m_iCustomizeCmd > 0 ? CommandToIndex(UINT(m_iCustomizeCmd)) : -1;
    // Inserting at the customise button's own index puts the new button before it: index 4 with
    // that button at 3 becomes 3, and the customise button moves on to 4.
    if (customize >= 0 && index > customize)
        index = customize;
    InsertButton(CMFCToolBarButton(nID, -1), index);
}
