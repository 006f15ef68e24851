// CMenu: a menu bar or popup menu over QMenu, with command ids. A frame
// shows its menu as the menu bar; items send WM_COMMAND to that frame and
// run the update handlers before a menu opens. Popup menus go through a
// seam that tests script (with no screen nothing is chosen).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "String.h"
#include "UiTypes.h"

class QAction;
class QMenu;
class CWnd;

class CMenu {
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;  // the QMenu
    HMENU GetSafeHmenu() const { return m_hMenu; }
    QMenu* GetQMenu() const;
    // A wrapper of a live menu handle (owned by the layer; do not delete).
    static CMenu* FromHandle(HMENU hMenu);

    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    // Builds the menu registered under nIDResource; FALSE when none is.
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    BOOL Attach(HMENU hMenu);
    HMENU Detach();

    // nIDNewItem is the command id, or for MF_POPUP the submenu's handle
    // (the submenu then belongs to this menu).
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    BOOL DeleteMenu(UINT nPosition, UINT nFlags) { return RemoveMenu(nPosition, nFlags); }
    int GetMenuItemCount() const;
    // The command id at nPos; (UINT)-1 for a submenu, 0 for a separator.
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    // Shows the menu at screen point x, y for pWnd. With TPM_RETURNCMD the
    // chosen id is returned; otherwise it is posted to pWnd as WM_COMMAND.
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // The window that gets this menu's commands (a frame sets itself).
    void SetOwner(HWND hOwner);

private:
    QAction* FindItem(UINT nPosition, UINT nFlags) const;
    QAction* MakeItem(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem);
    // Runs change on the item (on the UI thread); (UINT)-1 when there is none.
    UINT ChangeItem(UINT nItem, UINT nFlags, const std::function<UINT(QAction*)>& change);
    bool m_bOwnsMenu = false;
};

namespace kvt {
struct MenuItemDef {
    UINT nFlags = MF_STRING;
    UINT nID = 0;
    std::wstring text;
    std::vector<MenuItemDef> sub;  // for MF_POPUP
};
// Registers (or replaces) the menu resource id (the role of the resource
// script).
void RegisterMenuResource(UINT id, std::vector<MenuItemDef> items);

struct PopupMenuRequest {
    HWND owner;
    std::vector<std::pair<UINT, std::wstring>> items;  // enabled command items, in order
};
// Answers with the chosen command id (0: none). Returns the previous handler.
using PopupMenuHandler = std::function<UINT(const PopupMenuRequest&)>;
PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);
// The keys that run a command ("Ctrl+S"), shown in the item's key column
// each time a menu opens, so a changed binding shows at once; empty: none.
// The program installs its shortcut manager's answer. Returns the previous.
using MenuKeyTextSource = std::function<std::wstring(UINT nID)>;
MenuKeyTextSource SetMenuKeyTextSource(MenuKeyTextSource source);
// The keys of nID from the installed source (UI thread); empty: none. Menu
// items and toolbar tooltips show the same.
std::wstring MenuKeyText(UINT nID);
}  // namespace kvt
