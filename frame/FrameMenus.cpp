/*
 * Builds the main window's menus as nested MenuItemDef lists and registers them as menu resources
 * under their ids. Small helpers turn a command id or a text key into an item whose text is looked
 * up at that moment, so a list shows the language loaded when it is built. The public builders
 * combine these items and share the parts that several menus have in common. The Register
 * functions hand a builder to RegisterOwnMenu, which decides whether the frame's menu may take the
 * id.
 */
#include "FrameMenus.h"

#include <functional>
#include <set>

#include "CommandTable.h"
#include "FrameIds.h"
#include "Lang.h"
#include "ToolBarIcons.h"

namespace kvt::frame {
namespace {

// Commands without a handler yet are disabled by the menu's update pass.
MenuItemDef Item(UINT id)
{
    // A command missing from the table and a row without a menu key are both tolerated: the item
    // is still made and keeps its id.
    const CommandRow* row = FindCommand(id);
    const wchar_t* key = row && row->pszMenuKey ? row->pszMenuKey : L"";
    return MenuItemDef{MF_STRING, id, CLang::Instance()->GetString(key).GetString(), {}};
}
MenuItemDef Separator()
{
    return MenuItemDef{MF_SEPARATOR, 0, L"", {}};
}
MenuItemDef Popup(const wchar_t* key, std::vector<MenuItemDef> items)
{
    // A popup carries id 0, as it opens a sub-menu and sends no command; its items are moved in to
    // spare another copy of the nested lists.
    return MenuItemDef{MF_POPUP, 0, CLang::Instance()->GetString(key).GetString(), std::move(items)};
}

MenuItemDef ViewMenu()
{
    // The title key here is MENU_VIEW_STATUS_BAR, while MENU_VIEW titles the popup made by
    // WindowMenu; swapping the two would exchange the captions.
    return Popup(L"MENU_VIEW_STATUS_BAR",
                 {Item(ID_VIEW_RULER), Item(ID_VIEW_GRID), Item(ID_VIEW_GUIDE), Item(ID_VIEW_PATH), Separator(),
                  Item(ID_SNAP_GRID), Item(ID_SNAP_GUIDE), Item(ID_SNAP_OBJECT), Separator(), Item(ID_VIEW_GCODE),
                  Item(ID_VIEW_TRACK_PREVIEW), Item(ID_VIEW_IOSTATE)});
}
// The toolbars, panes and status bar, each item showing or hiding one.
std::vector<MenuItemDef> BarItems()
{
    return {Item(ID_VIEW_TOOLBAR),    Item(IDW_TOOLBAR_DRAW),  Item(ID_PANE_OBJTOOLBAR),   Item(IDW_TOOLBAR_ZOOM),
            Item(IDW_TOOLBAR_ASSIST), Item(IDW_TOOLBAR_ALIGN), Item(IDW_TOOLBAR_NODEEDIT), Separator(),
            Item(ID_PANE_OBJLIST),    Item(ID_PANE_OBJPROP),   Item(ID_PANE_MARKOPR),      Item(ID_PANE_MARKMCD),
            Item(ID_PANE_DUIJIAO),    Item(ID_VIEW_STATUS_BAR)};
}
MenuItemDef WindowMenu()
{
    // BarItems returns a fresh list each time, so what is appended here does not show up in the
    // toolbar context menu, which starts from the same items.
    std::vector<MenuItemDef> items = BarItems();
    items.push_back(Separator());
    items.push_back(Item(ID_WINDOW_MANAGER));
    return Popup(L"MENU_VIEW", std::move(items));
}
// The rotary-axis test runs the axis settings dialog.
MenuItemDef AxisMenu()
{
    return Popup(L"MENU_AXIS", {Item(ID_AXIS_MOVE_TEST)});
}
MenuItemDef CalibMenu()
{
    return Popup(L"MENU_CALIB", {Item(ID_CALIB_NINE), Item(ID_CALIB_GRID)});
}
MenuItemDef HelpMenu()
{
    return Popup(L"MENU_HELP",
                 {Item(ID_HELP_DOC), Item(ID_APP_ABOUT), Separator(), Item(ID_LOCK_LAYOUT), Item(ID_RESET_LAYOUT)});
}

bool HasMenu(UINT id)
{
    // The menu is loaded into a local object just to learn whether the id is taken; the object
    // goes when the function returns.
    CMenu probe;
    return probe.LoadMenu(id);
}

// Registers the frame's own menu under id, built now: items take the texts
// of the table as it is, so a frame made after another language was loaded
// shows that language. A menu the application registered under the id
// stays. UI thread, as every frame's making.
void RegisterOwnMenu(UINT id, const std::function<std::vector<MenuItemDef>()>& build)
{
    // Ids this function has registered before. Without the set, a second call would find its own
    // first menu through HasMenu, take it for the application's and keep the old language's texts.
    static std::set<UINT> s_own;
    // For id 132 the first call finds no menu, builds one and records the id; the second finds the
    // id in s_own, skips the probe and builds again.
    if (!s_own.contains(id) && HasMenu(id))
        return;
    RegisterMenuResource(id, build());
    // Recorded after the registration, so a builder that throws leaves the id unclaimed.
    s_own.insert(id);
}

}  // namespace

std::vector<MenuItemDef> NoDocumentMenu()
{
    return {
        Popup(L"IDS_MENU_FILE", {Item(ID_FILE_NEW), Item(ID_FILE_OPEN), Separator(), Item(ID_FILE_SYSPARAM),
                                 Separator(), Item(ID_FILE_MRU_FILE1), Item(ID_FILE_CLEAN_RECENT), Item(ID_APP_EXIT)}),
        ViewMenu(),
        AxisMenu(),
        WindowMenu(),
        CalibMenu(),
        HelpMenu()};
}

std::vector<MenuItemDef> DocumentMenu(UINT menuId)
{
    // The file popup is filled step by step because its middle part depends on the menu id.
    std::vector<MenuItemDef> file{Item(ID_FILE_NEW),     Item(ID_FILE_OPEN),  Item(ID_FILE_SAVE),
                                  Item(ID_FILE_SAVE_AS), Item(ID_FILE_CLOSE), Separator()};
    // Menu 577, for example, gets the image library and a separator of its own; with 579 the
    // separator above is followed directly by the system parameters.
    if (menuId == 111 || (menuId >= 576 && menuId <= 578)) {
        file.push_back(Item(ID_FILE_IMGLIB));
        file.push_back(Separator());
    }
    // d is a copy on purpose: the elements of an initializer list are const and cannot be moved
    // from, but the copy can.
    for (MenuItemDef d : {Item(ID_FILE_SYSPARAM), Separator(), Item(ID_FILE_PRINT_PICTURE), Item(ID_FILE_SCANIMAGE),
                          Separator(), Item(ID_FILE_MRU_FILE1), Item(ID_FILE_CLEAN_RECENT), Item(ID_APP_EXIT)})
        file.push_back(std::move(d));

    // The view, axis, window, calibration and help popups come from the helpers that
    // NoDocumentMenu uses too, so a change there shows in both menus.
    return {
        Popup(L"IDS_MENU_FILE", std::move(file)),
        Popup(L"MENU_DRAW",
              {Item(ID_TOOL_PICK),    Item(ID_TOOL_EDITNODE), Separator(),           Item(ID_DRAW_POINT),
               Item(ID_DRAW_LINE),    Item(ID_DRAW_CURVE),    Item(ID_DRAW_RECT),    Item(ID_DRAW_CIRCLE),
               Item(ID_DRAW_ELLIPSE), Item(ID_DRAW_POLYGON),  Item(ID_DRAW_SPIRAL),  Separator(),
               Item(ID_DRAW_TEXT),    Item(ID_DRAW_BARCODE),  Item(ID_DRAW_PICTURE), Item(ID_DRAW_VECTORFILE),
               Separator(),           Item(ID_DRAW_TIMER),    Item(ID_DRAW_INPUT),   Item(ID_DRAW_OUTPUT),
               Item(ID_DRAW_EXTAXIS), Item(ID_DRAW_ENCODER)}),
        Popup(L"MENU_EDIT",
              {Item(ID_EDIT_UNDO), Item(ID_EDIT_REDO), Separator(), Item(ID_EDIT_CUT), Item(ID_EDIT_COPY),
               Item(ID_EDIT_PASTE), Item(ID_EDIT_DELETE), Separator(), Item(ID_EDIT_SELECT_ALL), Item(ID_EDIT_INVERT),
               Separator(), Item(ID_EDIT_GROUP), Item(ID_EDIT_UNGROUP), Item(ID_EDIT_COMBINE), Item(ID_EDIT_UNCOMBINE),
               Separator(), Item(ID_EDIT_TOCURVE), Item(ID_EDIT_TODASHED)}),
        Popup(L"MENU_MODI", {Item(ID_MODI_ARRAY), Item(ID_MODI_TRANSFORM), Item(ID_MODI_MODIFY), Item(ID_MODI_OFFSET),
                             Item(ID_MODI_UNGROUPTEXT), Separator(), Item(ID_MODI_TRIM), Item(ID_MODI_BREAKCROSS),
                             Item(ID_MODI_AUTOCONNECT), Separator(), Item(ID_MODI_HATCH), Item(ID_MODI_RESORT)}),
        Popup(L"MENU_SPECIAL",
              {Item(ID_SPECIAL_CHANGE_TEXT), Separator(), Item(ID_SERIAL_NEXT), Item(ID_SERIAL_PREVIOUS),
               Item(ID_SERIAL_RESET), Item(ID_SQL_TEXT_RESET), Separator(), Item(ID_SET_HOTKEY)}),
        ViewMenu(),
        AxisMenu(),
        Popup(L"MENU_LASER", {Item(ID_LASER_MARK), Item(ID_MULTI_REDLIGHT), Item(ID_MARK_PARAM), Separator(),
                              Item(ID_MARK_ROTATE), Item(ID_MARK_EXTAXIS), Item(ID_MARK_TEXT), Item(ID_MARK_RING),
                              Item(ID_MARK_SUPER_RULER), Item(ID_MARK_CUT), Item(ID_MARK_MOVE), Item(ID_MARK_PROJECT),
                              Item(ID_MARK_FILES), Separator(), Item(ID_MARK_MATERIAL), Item(ID_TCP_MARK_SERVER),
                              Separator(), Item(ID_DEVICE_MANAGER), Item(ID_FIRMWARE_UPGRADE)}),
        WindowMenu(),
        CalibMenu(),
        HelpMenu()};
}

std::vector<MenuItemDef> ToolBarPopupMenu()
{
    // The items go one level down into a single popup, because the context menu is taken from
    // sub-menu 0; returned flat, they would leave no sub-menu to show.
    std::vector<MenuItemDef> items = BarItems();
    items.push_back(Separator());
    items.push_back(Item(ID_VIEW_CUSTOMIZE));
    return {Popup(L"MENU_VIEW_SYS", std::move(items))};
}

void RegisterToolBarPopupMenu()
{
    // Called by each of the three Register functions, so it has to bear being run repeatedly.
    RegisterCommandIcons();
    RegisterOwnMenu(kToolBarPopupMenuId, ToolBarPopupMenu);
}

void RegisterNoDocumentMenu(UINT menuId)
{
    RegisterCommandIcons();
    RegisterOwnMenu(menuId, NoDocumentMenu);
}

void RegisterDocumentMenu(UINT menuId)
{
    RegisterCommandIcons();
    // RegisterOwnMenu takes a builder without parameters, so the id that shapes the document menu
    // is captured, by value.
    RegisterOwnMenu(menuId, [menuId] { return DocumentMenu(menuId); });
}

}  // namespace kvt::frame
