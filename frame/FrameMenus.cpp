#include "FrameMenus.h"

#include "FrameIds.h"
#include "Lang.h"
#include "ToolBarIcons.h"

namespace kvt::frame {
namespace {

// Commands without a handler yet are disabled by the menu's update pass.
MenuItemDef Item(UINT id, const wchar_t* key)
{
    return MenuItemDef{MF_STRING, id, CLang::Instance()->GetString(key).GetString(), {}};
}
MenuItemDef Separator()
{
    return MenuItemDef{MF_SEPARATOR, 0, L"", {}};
}
MenuItemDef Popup(const wchar_t* key, std::vector<MenuItemDef> items)
{
    return MenuItemDef{MF_POPUP, 0, CLang::Instance()->GetString(key).GetString(), std::move(items)};
}

MenuItemDef ViewMenu()
{
    return Popup(L"MENU_VIEW_STATUS_BAR",
                 {Item(32001, L"MENU_VIEW_RULER"), Item(32798, L"MENU_VIEW_GRID"), Item(32010, L"MENU_VIEW_GUILD"),
                  Separator(), Item(32869, L"MENU_VIEW_SNAPGRID"), Item(32916, L"MENU_VIEW_SNAPGUILD"),
                  Item(32868, L"MENU_VIEW_SNAPOBJECT"), Separator(), Item(46001, L"MENU_VIES_GENCODE")});
}
// The toolbars, panes and status bar, each item showing or hiding one.
std::vector<MenuItemDef> BarItems()
{
    return {Item(59392, L"MENU_VIEW_TOOL_BAR"),    Item(31002, L"MENU_Draw_TOOL_BAR"),
            Item(46085, L"MENU_DRAW_TWOTOOL_BAR"), Item(31001, L"MENU_ZOOM_TOOL_BAR"),
            Item(31008, L"MENU_ASSIST_TOOL_BAR"),  Item(31005, L"MENU_ALIGN_TOOL_BAR"),
            Item(31003, L"MENU_TOOL_EDIT"),        Separator(),
            Item(32054, L"IDS_VIEW_OBJLIST"),      Item(32043, L"IDS_VIEW_OBJPROP"),
            Item(32061, L"IDS_VIEW_MARKOPR"),      Item(32072, L"IDS_VIEW_MARKMCD"),
            Item(32056, L"IDS_VIEW_DUIJIAO"),      Item(59393, L"MENU_VIEW_STATUS_BAR")};
}
MenuItemDef WindowMenu()
{
    std::vector<MenuItemDef> items = BarItems();
    items.push_back(Separator());
    items.push_back(Item(ID_WINDOW_MANAGER, L"MENU_WINDOW_MANAGER"));
    return Popup(L"MENU_VIEW", std::move(items));
}
// The rotary-axis test runs the axis settings dialog.
MenuItemDef AxisMenu()
{
    return Popup(L"MENU_AXIS", {Item(46011, L"MENU_ROTOTA_MOVE_TEST")});
}
MenuItemDef CalibMenu()
{
    return Popup(L"MENU_CALIB", {Item(46040, L"IDM_NINE_POS_CALIB"), Item(46042, L"IDM_GRID_METHOD")});
}
MenuItemDef HelpMenu()
{
    return Popup(L"MENU_HELP",
                 {Item(40020, L"MENU_HELP_DOC"), Item(57664, L"MENU_ABOUT"), Separator(),
                  Item(46077, L"MENU_LOCK_WORKSPACE_LAYOUT"), Item(46016, L"MENU_RESET_WORKSPACE_LAYOUT")});
}

bool HasMenu(UINT id)
{
    CMenu probe;
    return probe.LoadMenu(id);
}

}  // namespace

std::vector<MenuItemDef> NoDocumentMenu()
{
    return {Popup(L"IDS_MENU_FILE", {Item(57600, L"IDS_MENU_FILE_NEW"), Item(57601, L"IDS_MENU_FILE_OPEN"), Separator(),
                                     Item(32970, L"MENU_FILE_SYSTEM"), Separator(),
                                     Item(46080, L"IDS_MENU_FILE_CLEAN_FILE"), Item(57665, L"IDS_MENU_FILE_EXIT")}),
            ViewMenu(),
            AxisMenu(),
            WindowMenu(),
            CalibMenu(),
            HelpMenu()};
}

std::vector<MenuItemDef> DocumentMenu(UINT menuId)
{
    std::vector<MenuItemDef> file{Item(57600, L"IDS_MENU_FILE_NEW"),   Item(57601, L"IDS_MENU_FILE_OPEN"),
                                  Item(57603, L"MENU_FILE_SAVE"),      Item(57604, L"MENU_FILE_SAVE_AS"),
                                  Item(57602, L"IDS_MENU_FILE_CLOSE"), Separator()};
    if (menuId == 111 || (menuId >= 576 && menuId <= 578)) {
        file.push_back(Item(46070, L"MENU_FILE_IMGLIB"));
        file.push_back(Separator());
    }
    for (MenuItemDef d : {Item(32970, L"MENU_FILE_SYSTEM"), Separator(), Item(32968, L"MENU_FILE_PRINT"),
                          Item(32960, L"MENU_FILE_SCANIMAGE"), Separator(), Item(46080, L"IDS_MENU_FILE_CLEAN_FILE"),
                          Item(57665, L"IDS_MENU_FILE_EXIT")})
        file.push_back(std::move(d));

    return {Popup(L"IDS_MENU_FILE", std::move(file)),
            Popup(L"MENU_DRAW", {Item(32787, L"ID_TOOL_PICK_32787"),
                                 Item(32788, L"MENU_TOOL_EDIT"),
                                 Separator(),
                                 Item(32876, L"MENU_DRAW_POINT"),
                                 Item(32789, L"MENU_DRAW_LINE"),
                                 Item(32790, L"MENU_DRAW_CURVE"),
                                 Item(32792, L"MENU_DRAW_RECT"),
                                 Item(32799, L"MENU_DRAW_CIRCLE"),
                                 Item(32800, L"MENU_DRAW_ELLIPSE"),
                                 Item(32801, L"MENU_DRAW_POLY"),
                                 Item(32967, L"MENU_DRAW_SCREW"),
                                 Separator(),
                                 Item(32802, L"MENU_DRAW_TEXT"),
                                 Item(32804, L"ID_TOOL_BARCODE_32805"),
                                 Item(32817, L"MENU_DRAW_PICF"),
                                 Item(32803, L"MENU_DRAW_VECTORFILE"),
                                 Separator(),
                                 Item(32805, L"MENU_DRAW_TIMER"),
                                 Item(32807, L"MENU_DRAW_INPUT"),
                                 Item(32818, L"MENU_DRAW_OUTPUT"),
                                 Item(45050, L"ID_DRAW_EXTAXI"),
                                 Item(32985, L"MENU_DRAW_ENCODERDIST")}),
            Popup(L"MENU_EDIT", {Item(57643, L"MENU_EDIT_UNDO"), Item(57644, L"MENU_EDIT_REDO"), Separator(),
                                 Item(57635, L"MENU_EDIT_CUT"), Item(57634, L"MENU_EDIT_COPY"),
                                 Item(57637, L"MENU_EDIT_PASTE"), Item(32910, L"MENU_EDIT_DEL"), Separator(),
                                 Item(57642, L"MENU_EDTI_ALL"), Item(32911, L"MENU_EDIT_UNALL"), Separator(),
                                 Item(32862, L"MENU_EDIT_GROUP"), Item(32863, L"MENU_EDIT_UNGROUP"),
                                 Item(32864, L"MENU_EDIT_COMBINE"), Item(32865, L"MENU_EDIT_UNCOMBINE"), Separator(),
                                 Item(32912, L"MENU_EDIT_TOCURVE"), Item(32913, L"MENU_EDIT_TODASHED")}),
            Popup(L"MENU_MODI",
                  {Item(32827, L"MENU_MODI_ARRAY"), Item(32828, L"MENU_MODI_TRANSFORM"), Item(32929, L"MENU_MODI_MOD"),
                   Item(40063, L"MENU_EDIT_OFFSET"), Item(32936, L"MENU_EDIT_UNGROUPTEXT"), Separator(),
                   Item(32940, L"MENU_MODI_TRIM"), Item(32944, L"MENU_MODI_BKCRSPT"), Item(32945, L"MENU_MODI_AUTOCON"),
                   Separator(), Item(32795, L"MENU_EDIT_HATCH"), Item(32899, L"MENU_MODI_RESORT")}),
            Popup(L"MENU_SPECIAL",
                  {Item(32983, L"MENU_SPE_CHGTXT"), Separator(), Item(32990, L"MENU_SPE_SNEXTADD"),
                   Item(32991, L"MENU_SPE_SNEXTDEL"), Item(32992, L"MENU_SPE_SNEXTRESET"),
                   Item(46054, L"MENU_SPE_SQL_VARTXT_RESET"), Separator(), Item(45060, L"ID_MENU_SETHOTKEY")}),
            ViewMenu(),
            AxisMenu(),
            Popup(L"MENU_LASER",
                  {Item(46024, L"MENU_LAS_MARK"), Item(46026, L"MENU_LAS_REDLIGHT"), Item(46027, L"MENU_LAS_MARKPARAM"),
                   Separator(), Item(32972, L"MENU_LAS_ANGLEROTATE"), Item(32820, L"MENU_LAS_EXTAXI"),
                   Item(40062, L"ID_LASER_TEXT"), Item(33006, L"MENU_LAS_RINGMARKF5"), Item(45020, L"IDM_SUPER_RULER"),
                   Item(40034, L"MENU_LAS_CUTMARK"), Item(40033, L"MENU_LAS_MOVEMARK"),
                   Item(40066, L"ID_LASER_PROJECT"), Item(40025, L"MENU_LAS_FILESMARK"), Separator(),
                   Item(33007, L"MENU_LAS_CAILIAO"), Item(46072, L"MENU_TCP_MARK_SERVER"), Separator(),
                   Item(46096, L"IDD_DEVICEMANAGE_TITLE"), Item(46067, L"IDS_MENU_FPGA_UPGRADE")}),
            WindowMenu(),
            CalibMenu(),
            HelpMenu()};
}

std::vector<MenuItemDef> ToolBarPopupMenu()
{
    std::vector<MenuItemDef> items = BarItems();
    items.push_back(Separator());
    items.push_back(Item(ID_VIEW_CUSTOMIZE, L"IDS_CUSTOMIZED"));
    return {Popup(L"MENU_VIEW_SYS", std::move(items))};
}

void RegisterToolBarPopupMenu()
{
    RegisterCommandIcons();
    if (!HasMenu(kToolBarPopupMenuId))
        RegisterMenuResource(kToolBarPopupMenuId, ToolBarPopupMenu());
}

void RegisterNoDocumentMenu(UINT menuId)
{
    RegisterCommandIcons();
    if (!HasMenu(menuId))
        RegisterMenuResource(menuId, NoDocumentMenu());
}

void RegisterDocumentMenu(UINT menuId)
{
    RegisterCommandIcons();
    if (!HasMenu(menuId))
        RegisterMenuResource(menuId, DocumentMenu(menuId));
}

}  // namespace kvt::frame
