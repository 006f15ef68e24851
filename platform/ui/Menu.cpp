/*
 * Builds a handle-based menu interface on QMenu, where an HMENU is the QMenu pointer itself and a
 * command item keeps its id on its QAction. MakeItem makes the items and wires a triggered one to
 * send WM_COMMAND to the nearest owner found up the parent chain. Before a menu opens, the same
 * search finds the window whose update handlers set the items' state. TrackPopupMenu goes another
 * way: it clears the owner, gets one choice from a handler or the screen, and returns or posts it.
 * Menus are handled on the UI thread; a mutex guards the registered resources and the popup
 * handler.
 */
#include "Menu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>
#include <mutex>

#include "ActionCmdUI.h"
#include "CommandIcons.h"
#include "FrameWnd.h"
#include "MDIFrameWndEx.h"
#include "MsgBox.h"
#include "OnUi.h"
#include "WidgetText.h"

namespace {
const char* const kOwnerProperty = "kvtMenuOwner";

// Guards g_popupHandler and g_resources only. The key source and the wrappers have no lock and
// must be touched on the UI thread alone.
std::mutex g_menuMutex;
kvt::PopupMenuHandler g_popupHandler;
kvt::MenuKeyTextSource g_keyText;  // UI thread
std::map<UINT, std::vector<kvt::MenuItemDef>> g_resources;
std::map<QMenu*, std::unique_ptr<CMenu>> g_wrappers;  // FromHandle's wrappers (UI thread)

// An unchecked cast: it holds only because each handle stored here began as a QMenu pointer.
QMenu* Q(HMENU h)
{
    return static_cast<QMenu*>(h);
}

// The window a menu's commands go to: the nearest menu up the chain that has
// one.
HWND OwnerOf(const QObject* o)
{
    for (; o; o = o->parent()) {
        const QVariant v = o->property(kOwnerProperty);
        // A stored null owner is still a valid value, so the search ends here with null and does
        // not go on to the parent. That is how TrackPopupMenu silences a whole popup.
        if (v.isValid())
            return reinterpret_cast<HWND>(v.value<qulonglong>());
    }
    return nullptr;
}

// The item's text, then a tab and its keys (the key column of the menu).
void ShowKeyText(QAction* a)
{
    QString text = a->text();
    // Cuts any earlier key column first, so keys do not pile up: "Save\tCtrl+S" with the keys now
    // F2 becomes "Save", then "Save\tF2". With no keys it stays "Save", even if the tab came with
    // the caption.
    if (const qsizetype tab = text.indexOf(QLatin1Char('\t')); tab >= 0)
        text.truncate(tab);
    const std::wstring keys = kvt::MenuKeyText(kvt::GetActionCommand(a));
    if (!keys.empty())
        text += QLatin1Char('\t') + QString::fromStdWString(keys);
    if (text != a->text())
        a->setText(text);
}

// Before a menu opens its items take their state from the owner's handlers.
void UpdateItems(QMenu* m, HWND hOwner)
{
    CWnd* pOwner = CWnd::FromHandle(hOwner);
    if (!pOwner)
        return;
    const QList<QAction*> actions = m->actions();  // a handler may remove its item
    for (int i = 0; i < actions.size(); ++i) {
        QAction* a = actions[i];
        if (a->isSeparator() || a->menu() || !kvt::GetActionCommand(a))
            continue;
        kvt::CActionCmdUI ui(a);
        ui.m_pMenu = CMenu::FromHandle(m);
        // Counts separators and sub-menus too, so it is the same index that MF_BYPOSITION takes.
        ui.m_nIndex = (UINT)i;
        ui.DoUpdate(pOwner, TRUE);
        // Comes after the handler, which may have replaced the caption and the key column with it.
        ShowKeyText(a);
    }
}

// The menu an item stands in.
QMenu* HostOf(QAction* a)
{
    // A sub-menu's item is its own menuAction, so that sub-menu is passed over; the host is the
    // menu that lists the item. Null when no menu does.
    for (QObject* o : a->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o); m && m->menuAction() != a)
            return m;
    return nullptr;
}

void WireMenu(QMenu* m)
{
    // The owner is looked up at each opening, so SetOwner also works on a menu that is already
    // built.
    QObject::connect(m, &QMenu::aboutToShow, m, [m] { UpdateItems(m, OwnerOf(m)); });
}

void Build(CMenu& menu, const std::vector<kvt::MenuItemDef>& items)
{
    for (const kvt::MenuItemDef& d : items) {
        if (d.nFlags & MF_POPUP) {
            CMenu sub;
            sub.CreatePopupMenu();
            Build(sub, d.sub);
            // The sub-menu is filled before it is appended. Detach empties the local wrapper,
            // whose destructor then leaves the menu to its new parent.
            menu.AppendMenu(d.nFlags, reinterpret_cast<UINT_PTR>(sub.Detach()), d.text.c_str());
        } else {
            menu.AppendMenu(d.nFlags, d.nID, d.text.c_str());
        }
    }
}
}  // namespace

CMenu::~CMenu()
{
    DestroyMenu();
}

QMenu* CMenu::GetQMenu() const
{
    return Q(m_hMenu);
}

// One wrapper per QMenu, made on first use and then reused, so repeated calls give the same
// pointer. It stays valid until the QMenu is destroyed.
CMenu* CMenu::FromHandle(HMENU hMenu)
{
    if (!hMenu)
        return nullptr;
    return kvt::OnUi<CMenu*>([&] {
        QMenu* q = Q(hMenu);
        std::unique_ptr<CMenu>& w = g_wrappers[q];
        if (!w) {
            w = std::make_unique<CMenu>();
            w->m_hMenu = hMenu;
            // The wrapper must go with its menu, or a later QMenu at the same address would find
            // the old entry. It never took ownership, so erasing it does not delete the menu
            // again.
            QObject::connect(q, &QObject::destroyed, [q] { g_wrappers.erase(q); });
        }
        return w.get();
    });
}

BOOL CMenu::CreateMenu()
{
    return CreatePopupMenu();
}

BOOL CMenu::CreatePopupMenu()
{
    // Refuses when a menu is already held, as overwriting the handle would lose that menu.
    if (m_hMenu)
        return FALSE;
    kvt::OnUiVoid([&] {
        auto* m = new QMenu;
        WireMenu(m);
        m_hMenu = m;
    });
    m_bOwnsMenu = true;
    return m_hMenu != nullptr;
}

BOOL CMenu::LoadMenu(UINT nIDResource)
{
    std::vector<kvt::MenuItemDef> items;
    {
        std::lock_guard<std::mutex> lock(g_menuMutex);
        auto it = g_resources.find(nIDResource);
        if (it == g_resources.end())
            return FALSE;
        // Copied so that the lock is released before the UI thread is called; holding it there
        // could block against UI code that takes the same mutex.
        items = it->second;
    }
    if (!CreateMenu())
        return FALSE;
    kvt::OnUiVoid([&] { Build(*this, items); });
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu)
        return FALSE;
    QMenu* m = Q(m_hMenu);
    // Cleared for non-owning wrappers too: they just forget the handle. Only an owner goes on to
    // delete, and only a menu without a parent.
    m_hMenu = nullptr;
    // A menu placed inside another belongs to that one.
    if (m_bOwnsMenu)
        kvt::OnUiVoid([&] {
            if (!m->parent())
                delete m;
        });
    m_bOwnsMenu = false;
    return TRUE;
}

// Takes ownership: unless the menu gets a parent or is detached, the destructor deletes it.
BOOL CMenu::Attach(HMENU hMenu)
{
    if (m_hMenu || !hMenu)
        return FALSE;
    m_hMenu = hMenu;
    m_bOwnsMenu = true;
    return TRUE;
}

// The QMenu lives on, and whoever receives the handle has to place or delete it.
HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    m_bOwnsMenu = false;
    return h;
}

// Makes the item but does not place it; callers add or insert the action. Needs a held menu and
// the UI thread, and for MF_POPUP a sub-menu handle that is not null.
QAction* CMenu::MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    QMenu* m = Q(m_hMenu);
    // This flag says how a position is read and is no property of the item.
    nFlags &= ~MF_BYPOSITION;
    QAction* a;
    if (nFlags & MF_SEPARATOR) {
        a = new QAction(m);
        a->setSeparator(true);
        return a;
    }
    const QString text = kvt::ToQString(lpszNewItem);
    if (nFlags & MF_POPUP) {
        QMenu* sub = Q(reinterpret_cast<HMENU>(nIDNewItem));
        // The flags are passed along because setParent without them would turn the popup into a
        // plain child widget. The parent link also keeps DestroyMenu from deleting the sub-menu
        // and lets its items find the owner above.
        sub->setParent(m, sub->windowFlags());
        sub->setTitle(text);
        a = sub->menuAction();
    } else {
        a = new QAction(kvt::CommandIcon((UINT)nIDNewItem), text, m);
        kvt::SetActionCommand(a, (UINT)nIDNewItem);
        const UINT id = (UINT)nIDNewItem;
        QObject::connect(a, &QAction::triggered, a, [a, id] {
            // Looked up when the item is triggered, not when it is made, so the current owner gets
            // the command; without one nothing is sent.
            if (CWnd* p = CWnd::FromHandle(OwnerOf(a)))
                p->SendMessage(WM_COMMAND, MAKEWPARAM(id, 0), 0);
        });
        if (nFlags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
    return a;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    // MakeItem dereferences the sub-menu, so a popup without a handle is refused here.
    if (!m_hMenu || ((nFlags & MF_POPUP) && !nIDNewItem))
        return FALSE;
    kvt::OnUiVoid([&] { Q(m_hMenu)->addAction(MakeItem(nFlags, nIDNewItem, lpszNewItem)); });
    return TRUE;
}

QAction* CMenu::FindItem(UINT nPosition, UINT nFlags) const
{
    if (!m_hMenu)
        return nullptr;
    const QList<QAction*> actions = Q(m_hMenu)->actions();
    // A position covers this menu's own items only. A negative one cast to UINT is huge and finds
    // nothing.
    if (nFlags & MF_BYPOSITION)
        return nPosition < (UINT)actions.size() ? actions[(qsizetype)nPosition] : nullptr;
    for (QAction* a : actions) {
        if (a->menu()) {
            // Borrows the sub-menu to search it depth first, so the first match in menu order
            // wins. Setting the handle directly takes no ownership.
            CMenu sub;
            sub.m_hMenu = a->menu();
            QAction* found = sub.FindItem(nPosition, nFlags);
            sub.Detach();
            if (found)
                return found;
        } else if (!a->isSeparator() && kvt::GetActionCommand(a) == nPosition) {
            return a;
        }
    }
    return nullptr;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        if (!m_hMenu)
            return FALSE;
        QAction* before = FindItem(nPosition, nFlags);
        // Inserting by position past the end appends.
        if (!before && !(nFlags & MF_BYPOSITION))
            return FALSE;
        // A command may have been found in a sub-menu, and the new item then goes in there, beside
        // it.
        QMenu* host = before ? HostOf(before) : Q(m_hMenu);
        if (!host)
            return FALSE;
        // A borrowed wrapper, so that MakeItem gives the item the host as parent and not the menu
        // the call was made on.
        CMenu where;
        where.m_hMenu = host;
        host->insertAction(before, where.MakeItem(nFlags, nIDNewItem, lpszNewItem));
        where.Detach();
        return TRUE;
    });
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        QAction* a = FindItem(nPosition, nFlags);
        if (!a)
            return FALSE;
        // The same sub-menu again only takes the new caption: its action is the
        // item itself, so replacing it would drop the item.
        if ((nFlags & MF_POPUP) && a->menu() && a->menu() == Q(reinterpret_cast<HMENU>(nIDNewItem))) {
            if (lpszNewItem)
                a->menu()->setTitle(kvt::ToQString(lpszNewItem));
            return TRUE;
        }
        // A command item cannot turn into a separator or sub-menu, or back, in place; it needs a
        // new action.
        if ((nFlags & (MF_POPUP | MF_SEPARATOR)) || a->menu() || a->isSeparator()) {
            // A change of kind replaces the item where it stands.
            QMenu* host = HostOf(a);
            if (!host)
                return FALSE;
            CMenu where;
            where.m_hMenu = host;
            // Inserted first, while the old item still marks the place, and only then is the old
            // one taken out.
            host->insertAction(a, where.MakeItem(nFlags, nIDNewItem, lpszNewItem));
            where.Detach();
            host->removeAction(a);
            return TRUE;
        }
        // A null text keeps the present caption.
        if (lpszNewItem)
            a->setText(kvt::ToQString(lpszNewItem));
        kvt::SetActionCommand(a, (UINT)nIDNewItem);
        a->setEnabled(!(nFlags & (MF_GRAYED | MF_DISABLED)));
        return TRUE;
    });
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    return kvt::OnUi<BOOL>([&]() -> BOOL {
        QAction* a = FindItem(nPosition, nFlags);
        if (!a)
            return FALSE;
        // Takes the action out of the widgets that show it but does not delete it; a removed
        // sub-menu still belongs to its parent.
        for (QObject* o : a->associatedObjects())
            if (auto* w = qobject_cast<QWidget*>(o))
                w->removeAction(a);
        return TRUE;
    });
}

int CMenu::GetMenuItemCount() const
{
    return kvt::OnUi<int>([&] { return m_hMenu ? (int)Q(m_hMenu)->actions().size() : -1; });
}

UINT CMenu::GetMenuItemID(int nPos) const
{
    return kvt::OnUi<UINT>([&]() -> UINT {
        QAction* a = FindItem((UINT)nPos, MF_BYPOSITION);
        if (!a)
            return (UINT)-1;
        if (a->menu())
            return (UINT)-1;
        return a->isSeparator() ? 0 : kvt::GetActionCommand(a);
    });
}

// The text includes the key column once an opening has added it: "Save\tCtrl+S" gives 11, not 4.
// An item that is not found empties rString and gives 0.
int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString = kvt::OnUi<CString>([&] {
        QAction* a = FindItem(nIDItem, nFlags);
        return a ? CString(kvt::FromQString(a->text()).c_str()) : CString();
    });
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    QMenu* sub = kvt::OnUi<QMenu*>([&]() -> QMenu* {
        QAction* a = FindItem((UINT)nPos, MF_BYPOSITION);
        return a ? a->menu() : nullptr;
    });
    return FromHandle(sub);
}

UINT CMenu::ChangeItem(UINT nItem, UINT nFlags, const std::function<UINT(QAction*)>& change)
{
    return kvt::OnUi<UINT>([&]() -> UINT {
        QAction* a = FindItem(nItem, nFlags & MF_BYPOSITION);
        return a ? change(a) : (UINT)-1;
    });
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    return ChangeItem(nIDEnableItem, nEnable, [nEnable](QAction* a) -> UINT {
        // Qt has one disabled state, so an item disabled with MF_DISABLED is also reported as
        // MF_GRAYED.
        const UINT was = a->isEnabled() ? MF_ENABLED : MF_GRAYED;
        a->setEnabled(!(nEnable & (MF_GRAYED | MF_DISABLED)));
        return was;
    });
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    return ChangeItem(nIDCheckItem, nCheck, [nCheck](QAction* a) -> UINT {
        const UINT was = a->isChecked() ? MF_CHECKED : MF_UNCHECKED;
        // Needed before the check can show; clearing a check also leaves the item checkable.
        a->setCheckable(true);
        a->setChecked((nCheck & MF_CHECKED) != 0);
        return was;
    });
}

void CMenu::SetOwner(HWND hOwner)
{
    kvt::OnUiVoid([&] {
        if (m_hMenu)
            Q(m_hMenu)->setProperty(kOwnerProperty,
                                    QVariant::fromValue<qulonglong>(reinterpret_cast<uintptr_t>(hOwner)));
    });
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT)
{
    if (!m_hMenu || !pWnd)
        return FALSE;
    // The top-level frame may keep the menu closed.
    if (auto* pFrame = dynamic_cast<CMDIFrameWndEx*>(pWnd->GetTopLevelParent() ? pWnd->GetTopLevelParent() : pWnd);
        pFrame && !pFrame->OnShowPopupMenu(this))
        return FALSE;
    const HWND hOwner = pWnd->m_hWnd;
    // No owner while it runs: the chosen command is delivered below (or
    // returned).
    SetOwner(nullptr);
    kvt::PopupMenuRequest req{hOwner, {}};
    kvt::OnUiVoid([&] {
        // Called directly because the cleared owner makes the update on opening find no window,
        // and because a handler answers without the menu being opened.
        UpdateItems(Q(m_hMenu), hOwner);
        for (QAction* a : Q(m_hMenu)->actions())
            if (!a->isSeparator() && !a->menu() && a->isEnabled())
                req.items.emplace_back(kvt::GetActionCommand(a), kvt::FromQString(a->text()));
    });
    kvt::PopupMenuHandler handler;
    {
        std::lock_guard<std::mutex> lock(g_menuMutex);
        // Copied and then called unlocked; the mutex is not recursive, so a handler that set
        // another handler would otherwise block itself.
        handler = g_popupHandler;
    }
    UINT chosen = 0;
    if (handler) {
        chosen = handler(req);
    } else if (kvt::ScreenAvailable()) {
        kvt::OnUiVoid([&] {
            // Blocks until the menu closes; a menu closed without a choice gives null and leaves
            // 0.
            QAction* a = Q(m_hMenu)->exec(QPoint(x, y));
            chosen = a ? kvt::GetActionCommand(a) : 0;
        });
    }
    if (nFlags & TPM_RETURNCMD)
        return (BOOL)chosen;
    // Posted, so the command runs after this call has returned. Choosing 101 posts 101 and returns
    // TRUE; with TPM_RETURNCMD it returns 101 and posts nothing.
    if (chosen)
        pWnd->PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

namespace kvt {
void RegisterMenuResource(UINT id, std::vector<MenuItemDef> items)
{
    std::lock_guard<std::mutex> lock(g_menuMutex);
    // Menus loaded earlier keep their items, as LoadMenu builds from a copy.
    g_resources[id] = std::move(items);
}

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler)
{
    std::lock_guard<std::mutex> lock(g_menuMutex);
    PopupMenuHandler old = std::move(g_popupHandler);
    g_popupHandler = std::move(handler);
    return old;
}

std::wstring MenuKeyText(UINT nID)
{
    return g_keyText ? g_keyText(nID) : std::wstring();
}

MenuKeyTextSource SetMenuKeyTextSource(MenuKeyTextSource source)
{
    // Swapped on the UI thread because g_keyText is read there without a lock.
    return OnUi<MenuKeyTextSource>([&] {
        MenuKeyTextSource old = std::move(g_keyText);
        g_keyText = std::move(source);
        return old;
    });
}
}  // namespace kvt
