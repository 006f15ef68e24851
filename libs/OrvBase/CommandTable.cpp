#include "CommandTable.h"

#include <algorithm>

namespace {

#define THEME(name) ":/icons/theme/" name ".svg"
#define OWN(name) ":/icons/kvt/" name ".svg"

// Pictures: THEME names an icon of the packaged free theme, OWN one of ours.
// clang-format off
const CommandRow s_rows[] = {
    // Standard toolbar and File
    {.nId = ID_FILE_NEW, .pszMenuKey = L"IDS_MENU_FILE_NEW", .pszTipKey = L"IDS_MENU_FILE_NEW", .pszPromptKey = L"ID_FILE_NEW_57600", .pszIcon = THEME("document-new"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_FILE_OPEN, .pszMenuKey = L"IDS_MENU_FILE_OPEN", .pszTipKey = L"IDS_MENU_FILE_OPEN", .pszPromptKey = L"ID_FILE_OPEN_57601", .pszIcon = THEME("document-open"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_FILE_SAVE, .pszMenuKey = L"MENU_FILE_SAVE", .pszTipKey = L"MENU_FILE_SAVE", .pszPromptKey = L"ID_FILE_SAVE_57603", .pszIcon = THEME("document-save"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_EDIT_CUT, .pszMenuKey = L"MENU_EDIT_CUT", .pszTipKey = L"MENU_EDIT_CUT", .pszPromptKey = L"ID_EDIT_CUT_57635", .pszIcon = THEME("edit-cut"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard, .bBarGroup = true},
    {.nId = ID_EDIT_COPY, .pszMenuKey = L"MENU_EDIT_COPY", .pszTipKey = L"MENU_EDIT_COPY", .pszPromptKey = L"ID_EDIT_COPY_57634", .pszIcon = THEME("edit-copy"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_EDIT_PASTE, .pszMenuKey = L"MENU_EDIT_PASTE", .pszTipKey = L"MENU_EDIT_PASTE", .pszPromptKey = L"ID_EDIT_PASTE_57637", .pszIcon = THEME("edit-paste"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_EDIT_UNDO, .pszMenuKey = L"MENU_EDIT_UNDO", .pszTipKey = L"MENU_EDIT_UNDO", .pszPromptKey = L"ID_EDIT_UNDO_57643", .pszIcon = THEME("edit-undo"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard, .bBarGroup = true},
    {.nId = ID_EDIT_REDO, .pszMenuKey = L"MENU_EDIT_REDO", .pszTipKey = L"MENU_EDIT_REDO", .pszPromptKey = L"ID_EDIT_REDO_57644", .pszIcon = THEME("edit-redo"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard},
    {.nId = ID_FILE_SYSPARAM, .pszMenuKey = L"MENU_FILE_SYSTEM", .pszTipKey = L"MENU_FILE_SYSTEM", .pszPromptKey = L"ID_FILE_SYSPARAM_32970", .pszIcon = THEME("preferences-system"), .owner = CmdOwner::Frame, .bar = CmdBar::Standard, .bBarGroup = true},
    {.nId = ID_FILE_SAVE_AS, .pszMenuKey = L"MENU_FILE_SAVE_AS", .pszIcon = THEME("document-save-as"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_CLOSE, .pszMenuKey = L"IDS_MENU_FILE_CLOSE", .pszIcon = THEME("window-close"), .owner = CmdOwner::Frame},
    {.nId = ID_APP_EXIT, .pszMenuKey = L"IDS_MENU_FILE_EXIT", .pszIcon = THEME("application-exit"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_PRINT_PICTURE, .pszMenuKey = L"MENU_FILE_PRINT", .pszIcon = THEME("document-print"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_SCANIMAGE, .pszMenuKey = L"MENU_FILE_SCANIMAGE", .pszIcon = THEME("scanner"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_IMGLIB, .pszMenuKey = L"MENU_FILE_IMGLIB", .pszIcon = THEME("image-x-generic"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_MRU_FILE1, .pszMenuKey = L"IDS_MENU_FILE_RECENT", .pszIcon = THEME("document-open-recent"), .owner = CmdOwner::Frame},
    {.nId = ID_FILE_CLEAN_RECENT, .pszMenuKey = L"IDS_MENU_FILE_CLEAN_FILE", .pszIcon = OWN("file-clean"), .owner = CmdOwner::Frame},
    // Edit
    {.nId = ID_EDIT_DELETE, .pszMenuKey = L"MENU_EDIT_DEL", .pszTipKey = L"ID_EDIT_DELETE_32910", .pszIcon = THEME("edit-delete"), .owner = CmdOwner::Document},
    {.nId = ID_EDIT_SELECT_ALL, .pszMenuKey = L"MENU_EDTI_ALL", .pszTipKey = L"ID_EDIT_SELECT_ALL_57642", .pszIcon = THEME("edit-select-all"), .owner = CmdOwner::Document},
    {.nId = ID_EDIT_INVERT, .pszMenuKey = L"MENU_EDIT_UNALL", .pszTipKey = L"ID_EDIT_INVERT_32911", .pszIcon = OWN("edit-invert"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_EDIT_TODASHED, .pszMenuKey = L"MENU_EDIT_TODASHED", .pszIcon = OWN("edit-dashed"), .owner = CmdOwner::Frame},
    {.nId = ID_EDIT_REPEAT, .pszMenuKey = L"ID_RPOP_REPEAT_COMMAND", .pszIcon = THEME("view-refresh"), .owner = CmdOwner::View},
    {.nId = ID_EDIT_CANCEL_SELECT, .pszMenuKey = L"ID_RPOP_CANCEL_SELECT", .pszIcon = THEME("edit-clear-all"), .owner = CmdOwner::View},
    {.nId = ID_NUDGE_UP, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_DOWN, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_LEFT, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_RIGHT, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_BIG_UP, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_BIG_DOWN, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_BIG_LEFT, .owner = CmdOwner::Document},
    {.nId = ID_NUDGE_BIG_RIGHT, .owner = CmdOwner::Document},
    {.nId = ID_ROTATE_ANTI, .owner = CmdOwner::Document},
    {.nId = ID_ROTATE_CW, .owner = CmdOwner::Document},
    // Drawing toolbar and Draw
    {.nId = ID_TOOL_PICK, .pszMenuKey = L"ID_TOOL_PICK_32787", .pszTipKey = L"ID_TOOL_PICK_32787", .pszIcon = OWN("tool-pick"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_PICK, .nRepeatCode = 19, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_TOOL_EDITNODE, .pszMenuKey = L"MENU_TOOL_EDIT", .pszTipKey = L"ID_TOOL_ITEMEDIT_32788", .pszIcon = OWN("tool-node"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_EDITNODE, .nRepeatCode = 2, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_POINT, .pszMenuKey = L"MENU_DRAW_POINT", .pszTipKey = L"ID_TOOL_POINT_32876", .pszIcon = OWN("draw-point"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_POINT, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_LINE, .pszMenuKey = L"MENU_DRAW_LINE", .pszTipKey = L"ID_TOOL_LINE_32789", .pszIcon = OWN("draw-line"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_POLYLINE, .nRepeatCode = 4, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_CURVE, .pszMenuKey = L"MENU_DRAW_CURVE", .pszTipKey = L"ID_TOOL_CURVE_32790", .pszIcon = OWN("draw-curve"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_CURVE, .nRepeatCode = 8, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_RECT, .pszMenuKey = L"MENU_DRAW_RECT", .pszTipKey = L"ID_TOOL_RECTANGLE_32791", .pszIcon = OWN("draw-rect"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_RECTANGLE, .nRepeatCode = 7, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_CIRCLE, .pszMenuKey = L"MENU_DRAW_CIRCLE", .pszTipKey = L"ID_TOOL_CIRCLE_32799", .pszIcon = OWN("draw-circle"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_CIRCLE, .nRepeatCode = 5, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_ELLIPSE, .pszMenuKey = L"MENU_DRAW_ELLIPSE", .pszTipKey = L"ID_TOOL_ELLIPSE_32800", .pszIcon = OWN("draw-ellipse"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_ELLIPSE, .nRepeatCode = 6, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_POLYGON, .pszMenuKey = L"MENU_DRAW_POLY", .pszTipKey = L"ID_TOOL_POLYGON_32801", .pszIcon = OWN("draw-polygon"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_POLYGON, .nRepeatCode = 11, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_TEXT, .pszMenuKey = L"MENU_DRAW_TEXT", .pszTipKey = L"ID_TOOL_FONT_32802", .pszIcon = OWN("draw-text"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_TEXT, .nRepeatCode = 9, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_PICTURE, .pszMenuKey = L"MENU_DRAW_PICF", .pszTipKey = L"ID_TOOL_BMP_32815", .pszIcon = THEME("insert-image"), .owner = CmdOwner::Frame, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_VECTORFILE, .pszMenuKey = L"MENU_DRAW_VECTORFILE", .pszTipKey = L"ID_TOOL_VECTORS_32804", .pszIcon = OWN("draw-vectorfile"), .owner = CmdOwner::Frame, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_BARCODE, .pszMenuKey = L"ID_TOOL_BARCODE_32805", .pszTipKey = L"ID_TOOL_BARCODE_32805", .pszIcon = OWN("draw-barcode"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_BARCODE, .nRepeatCode = 10, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_TIMER, .pszMenuKey = L"MENU_DRAW_TIMER", .pszTipKey = L"ID_TOOL_TIMER_32806", .pszIcon = OWN("draw-timer"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_TIMER, .nRepeatCode = 13, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_INPUT, .pszMenuKey = L"MENU_DRAW_INPUT", .pszTipKey = L"ID_TOOL_INPORT_32807", .pszIcon = OWN("draw-input"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_INPUT, .nRepeatCode = 14, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_OUTPUT, .pszMenuKey = L"MENU_DRAW_OUTPUT", .pszTipKey = L"ID_TOOL_OUTPORT_32816", .pszIcon = OWN("draw-output"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_OUTPUT, .nRepeatCode = 15, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_EXTAXIS, .pszMenuKey = L"ID_DRAW_EXTAXI", .pszTipKey = L"ID_TOOL_EXTAXI_45050", .pszIcon = OWN("draw-axis"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_EXTAXIS, .nRight = 3, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_SPIRAL, .pszMenuKey = L"MENU_DRAW_SCREW", .pszTipKey = L"ID_TOOL_SCREW_32967", .pszIcon = OWN("draw-spiral"), .owner = CmdOwner::View, .nRepeatCode = 20, .bar = CmdBar::Draw},
    {.nId = ID_DRAW_ENCODER, .pszMenuKey = L"MENU_DRAW_ENCODERDIST", .pszIcon = OWN("draw-encoder"), .owner = CmdOwner::View, .nToolKind = CAD_TOOL_ENCODER, .nRight = 3},
    {.nId = ID_DRAW_FINISH_CURVE, .pszMenuKey = L"MENU_POP_FINISH", .pszIcon = OWN("draw-curve"), .owner = CmdOwner::View},
    {.nId = ID_DRAW_CLOSE_CURVE, .pszMenuKey = L"MENU_POP_CLOSEFINISH", .pszIcon = OWN("node-close"), .owner = CmdOwner::View},
    {.nId = ID_DRAW_END, .owner = CmdOwner::View},
    {.nId = ID_DRAW_FINISH_POLYLINE, .pszMenuKey = L"MENU_POP_FINISH", .pszIcon = OWN("draw-line"), .owner = CmdOwner::View},
    {.nId = ID_DRAW_INPUT_COOR, .pszMenuKey = L"MENU_POP_COOR", .pszIcon = THEME("input-keyboard"), .owner = CmdOwner::View},
    // Assist toolbar and Modify
    {.nId = ID_EDIT_GROUP, .pszMenuKey = L"MENU_EDIT_GROUP", .pszTipKey = L"MENU_EDIT_GROUP", .pszPromptKey = L"ID_GROUP_SHAPE_32862", .pszIcon = OWN("edit-group"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_EDIT_UNGROUP, .pszMenuKey = L"MENU_EDIT_UNGROUP", .pszTipKey = L"MENU_EDIT_UNGROUP", .pszPromptKey = L"ID_UNGROUP_SHAPE_32863", .pszIcon = OWN("edit-ungroup"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_EDIT_COMBINE, .pszMenuKey = L"MENU_EDIT_COMBINE", .pszTipKey = L"MENU_EDIT_COMBINE", .pszPromptKey = L"ID_COMBINE_SHAPE_32864", .pszIcon = OWN("edit-combine"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_EDIT_UNCOMBINE, .pszMenuKey = L"MENU_EDIT_UNCOMBINE", .pszTipKey = L"MENU_EDIT_UNCOMBINE", .pszPromptKey = L"ID_UNCOMBINE_SHAPE_32865", .pszIcon = OWN("edit-uncombine"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_MODI_HATCH, .pszMenuKey = L"MENU_EDIT_HATCH", .pszTipKey = L"MENU_EDIT_HATCH", .pszPromptKey = L"ID_FILL_SHAPE_32796", .pszIcon = OWN("edit-hatch"), .owner = CmdOwner::Document, .nRepeatCode = 21, .bar = CmdBar::Assist},
    {.nId = ID_EDIT_TOCURVE, .pszMenuKey = L"MENU_EDIT_TOCURVE", .pszTipKey = L"MENU_EDIT_TOCURVE", .pszIcon = OWN("edit-tocurve"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_LOCK_SHAPE, .pszTipKey = L"IDC_LOCK_SHAPE_32844", .pszIcon = THEME("changes-prevent"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist, .bBarGroup = true},
    {.nId = ID_UNLOCK_SHAPE, .pszTipKey = L"IDC_UNLOCK_SHAPE_32847", .pszIcon = THEME("changes-allow"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_UNLOCK_ALLSHAPE, .pszTipKey = L"IDC_UNLOCK_ALLSHAPE_32848", .pszIcon = OWN("lock-none"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_MOVESHAPE_CENTER, .pszTipKey = L"IDC_MOVESHAPE_CENTER_32849", .pszIcon = OWN("move-center"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_SEL_BY_PEN, .pszTipKey = L"IDC_SEL_BY_PEN_32850", .pszIcon = OWN("select-pen"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_MIRROR_X, .pszTipKey = L"IDC_MIRROR_X_32853", .pszIcon = THEME("object-flip-horizontal"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_MIRROR_Y, .pszTipKey = L"IDC_MIRROR_Y_32854", .pszIcon = THEME("object-flip-vertical"), .owner = CmdOwner::Document, .bar = CmdBar::Assist},
    {.nId = ID_MODI_RESORT, .pszMenuKey = L"MENU_MODI_RESORT", .pszTipKey = L"MENU_MODI_RESORT", .pszPromptKey = L"ID_EDIT_SORT_32899", .pszIcon = OWN("edit-resort"), .owner = CmdOwner::Frame, .nRepeatCode = 39, .bar = CmdBar::Assist},
    {.nId = ID_VIEW_PATH, .pszMenuKey = L"MENU_VIEW_PATH", .pszTipKey = L"IDC_GRAPH_PATH_32851", .pszIcon = OWN("view-path"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist, .bBarGroup = true},
    {.nId = ID_VIEW_SHOWSHAPE, .pszTipKey = L"ID_VIEW_SHOWSHAPE", .pszIcon = THEME("view-reveal"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_VIEW_HIDESHAPE, .pszTipKey = L"ID_VIEW_HIDESHAPE", .pszIcon = THEME("view-conceal"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_MODI_ARRAY, .pszMenuKey = L"MENU_MODI_ARRAY", .pszTipKey = L"MENU_MODI_ARRAY", .pszIcon = OWN("mark-array"), .owner = CmdOwner::Frame, .nRepeatCode = 33, .bar = CmdBar::Assist, .bBarGroup = true},
    {.nId = ID_MODI_TRANSFORM, .pszMenuKey = L"MENU_MODI_TRANSFORM", .pszIcon = OWN("edit-transform"), .owner = CmdOwner::Frame, .nRepeatCode = 34},
    {.nId = ID_MODI_MODIFY, .pszMenuKey = L"MENU_MODI_MOD", .pszTipKey = L"MENU_MODI_MOD", .pszIcon = OWN("edit-modify"), .owner = CmdOwner::Frame, .nRepeatCode = 35, .bar = CmdBar::Assist},
    {.nId = ID_MODI_OFFSET, .pszMenuKey = L"MENU_EDIT_OFFSET", .pszTipKey = L"MENU_EDIT_OFFSET", .pszIcon = OWN("mark-offset"), .owner = CmdOwner::Frame, .bar = CmdBar::Assist},
    {.nId = ID_MODI_UNGROUPTEXT, .pszMenuKey = L"MENU_EDIT_UNGROUPTEXT", .pszIcon = OWN("text-ungroup"), .owner = CmdOwner::Document},
    {.nId = ID_MODI_TRIM, .pszMenuKey = L"MENU_MODI_TRIM", .pszTipKey = L"MENU_MODI_TRIM", .pszIcon = OWN("edit-trim"), .owner = CmdOwner::Frame, .nRepeatCode = 36, .bar = CmdBar::Assist},
    {.nId = ID_MODI_BREAKCROSS, .pszMenuKey = L"MENU_MODI_BKCRSPT", .pszTipKey = L"MENU_MODI_BKCRSPT", .pszIcon = OWN("edit-breakcross"), .owner = CmdOwner::Frame, .nRepeatCode = 37, .bar = CmdBar::Assist},
    {.nId = ID_MODI_AUTOCONNECT, .pszMenuKey = L"MENU_MODI_AUTOCON", .pszTipKey = L"MENU_MODI_AUTOCON", .pszIcon = OWN("edit-autoconnect"), .owner = CmdOwner::Frame, .nRepeatCode = 38, .bar = CmdBar::Assist},
    // The object list's menu
    {.nId = ID_OBJLIST_LOCK, .pszMenuKey = L"MENU_POP_LOCK", .pszIcon = THEME("changes-prevent"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_UNLOCK, .pszMenuKey = L"MENU_POP_UNLOCK", .pszIcon = THEME("changes-allow"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_MOVEUP, .pszMenuKey = L"MENU_POP_PRE", .pszIcon = OWN("order-up"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_MOVEDOWN, .pszMenuKey = L"MENU_POP_AFT", .pszIcon = OWN("order-down"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_MOVETOP, .pszMenuKey = L"MENU_POP_TOP", .pszIcon = OWN("order-top"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_MOVEBOTTOM, .pszMenuKey = L"MENU_POP_BOT", .pszIcon = OWN("order-bottom"), .owner = CmdOwner::ObjList},
    {.nId = ID_OBJLIST_ADDREVERSECODE, .pszMenuKey = L"IDC_ADD_REVERT", .pszIcon = OWN("barcode-inverse"), .owner = CmdOwner::ObjList},
    // Sort toolbar
    {.nId = ID_SORT_RIGHT_LEFT, .pszIcon = OWN("sort-right-left"), .owner = CmdOwner::Document, .bar = CmdBar::Sort},
    {.nId = ID_SORT_LEFT_RIGHT, .pszIcon = OWN("sort-left-right"), .owner = CmdOwner::Document, .bar = CmdBar::Sort},
    {.nId = ID_SORT_BOTTOM_TOP, .pszIcon = OWN("sort-bottom-top"), .owner = CmdOwner::Document, .bar = CmdBar::Sort},
    {.nId = ID_SORT_TOP_BOTTOM, .pszIcon = OWN("sort-top-bottom"), .owner = CmdOwner::Document, .bar = CmdBar::Sort},
    // Align toolbar
    {.nId = ID_ALIGN_LEFT, .pszTipKey = L"IDC_ALIGN_LEFT_32837", .pszIcon = OWN("align-left"), .owner = CmdOwner::Document, .nRepeatCode = 40, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_RIGHT, .pszTipKey = L"IDC_ALIGN_RIGHT_32838", .pszIcon = OWN("align-right"), .owner = CmdOwner::Document, .nRepeatCode = 41, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_TOP, .pszTipKey = L"IDC_ALIGN_TOP_32840", .pszIcon = OWN("align-top"), .owner = CmdOwner::Document, .nRepeatCode = 44, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_BOTTOM, .pszTipKey = L"IDC_ALIGN_BOTTOM_32841", .pszIcon = OWN("align-bottom"), .owner = CmdOwner::Document, .nRepeatCode = 45, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_CENTER_X, .pszTipKey = L"IDC_ALIGN_CENTER_X_32842", .pszIcon = OWN("align-center-x"), .owner = CmdOwner::Document, .nRepeatCode = 43, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_CENTER_Y, .pszTipKey = L"IDC_ALIGN_CENTER_Y_32839", .pszIcon = OWN("align-center-y"), .owner = CmdOwner::Document, .nRepeatCode = 42, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_CENTER, .pszTipKey = L"IDC_ALIGN_CENTER_32843", .pszIcon = OWN("align-center"), .owner = CmdOwner::Document, .nRepeatCode = 46, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_SPACE_H, .pszTipKey = L"MENU_ALIGN_EQUAL_HOR", .pszIcon = OWN("align-space-h"), .owner = CmdOwner::Document, .bar = CmdBar::Align},
    {.nId = ID_ALIGN_SPACE_V, .pszTipKey = L"MENU_ALIGN_EQUAL_VER", .pszIcon = OWN("align-space-v"), .owner = CmdOwner::Document, .bar = CmdBar::Align},
    // Node-edit toolbar
    {.nId = ID_NODE_ADD, .pszTipKey = L"IDC_ADD_PIONT", .pszIcon = OWN("node-add"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_DELETE, .pszTipKey = L"IDC_DELETE_POINT", .pszIcon = OWN("node-delete"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_SEPARATE, .pszTipKey = L"IDC_SEPARATE_POINT", .pszIcon = OWN("node-separate"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_MERGE, .pszTipKey = L"IDC_MERGE_POINT", .pszIcon = OWN("node-merge"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_TOLINE, .pszTipKey = L"IDC_CHANGE_TO_LINE", .pszIcon = OWN("node-toline"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_TOARC, .pszTipKey = L"IDC_CHANGE_TO_ARC", .pszIcon = OWN("node-toarc"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_TOCURVE, .pszTipKey = L"IDC_CHANGE_TO_CURVE", .pszIcon = OWN("node-tocurve"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_SHARP, .pszTipKey = L"IDC_SHARPPOINT", .pszIcon = OWN("node-sharp"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_SMOOTH, .pszTipKey = L"IDC_SMOOTH_TRANSITION", .pszIcon = OWN("node-smooth"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_SYMMETRIC, .pszTipKey = L"IDC_SYMMETRICAL_TRANSITION", .pszIcon = OWN("node-symmetric"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_DIRECTION, .pszTipKey = L"IDC_CHANGE_DIRECTION", .pszIcon = OWN("node-direction"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_CLOSE, .pszTipKey = L"IDC_CLOSE_CURVE", .pszIcon = OWN("node-close"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    {.nId = ID_NODE_ALIGN, .pszTipKey = L"IDC_EDITPOINT_ALIGH", .pszIcon = OWN("node-align"), .owner = CmdOwner::View, .nRight = 3, .bar = CmdBar::NodeEdit},
    // Zoom toolbar and view
    {.nId = ID_ZOOM_WINDOW, .pszMenuKey = L"ID_ZOOM_WNDZOOM_32808", .pszTipKey = L"ID_ZOOM_WNDZOOM_32808", .pszIcon = OWN("zoom-window"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_PAN, .pszMenuKey = L"ID_ZOOM_MOVE_32809", .pszTipKey = L"ID_ZOOM_MOVE_32809", .pszIcon = OWN("zoom-pan"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_IN, .pszMenuKey = L"ID_ZOOM_ZOOMIN_32810", .pszTipKey = L"ID_ZOOM_ZOOMIN_32810", .pszIcon = THEME("zoom-in"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_OUT, .pszMenuKey = L"ID_ZOOM_ZOOMOUT_32811", .pszTipKey = L"ID_ZOOM_ZOOMOUT_32811", .pszIcon = THEME("zoom-out"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_ALL, .pszMenuKey = L"ID_ZOOM_VIEWALL_32812", .pszTipKey = L"ID_ZOOM_VIEWALL_32812", .pszIcon = THEME("zoom-fit-best"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_SELECTED, .pszMenuKey = L"ID_ZOOM_VIEWSELECTED_32813", .pszTipKey = L"ID_ZOOM_VIEWSELECTED_32813", .pszIcon = OWN("zoom-selected"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_WORKSPACE, .pszMenuKey = L"ID_ZOOM_VIEWPLACE_32814", .pszTipKey = L"ID_ZOOM_VIEWPLACE_32814", .pszIcon = OWN("zoom-field"), .owner = CmdOwner::View, .bar = CmdBar::Zoom},
    {.nId = ID_ZOOM_FIT, .pszMenuKey = L"ID_ZOOM_VIEWALL_32812", .pszIcon = THEME("zoom-fit-best"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_FIRST, .pszMenuKey = L"IDS_ZOOM_QUARTER", .pszIcon = THEME("zoom-out"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_2, .pszMenuKey = L"IDS_ZOOM_HALF", .pszIcon = THEME("zoom-out"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_3, .pszMenuKey = L"IDS_ZOOM_ONE", .pszIcon = THEME("zoom-original"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_4, .pszMenuKey = L"IDS_ZOOM_TWO", .pszIcon = THEME("zoom-in"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_5, .pszMenuKey = L"IDS_ZOOM_FOUR", .pszIcon = THEME("zoom-in"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_FACTOR_LAST, .pszMenuKey = L"IDS_ZOOM_EIGHT", .pszIcon = THEME("zoom-in"), .owner = CmdOwner::View},
    {.nId = ID_ZOOM_INPUT, .pszMenuKey = L"IDS_ZOOM_TYPED", .pszIcon = THEME("input-keyboard"), .owner = CmdOwner::Frame},
    {.nId = ID_VIEW_TRANSFORM, .pszMenuKey = L"ID_SNAP_ROTATE", .pszIcon = OWN("edit-transform"), .owner = CmdOwner::View},
    {.nId = ID_VIEW_GCODE, .pszMenuKey = L"MENU_VIES_GENCODE", .pszIcon = OWN("view-gcode"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_VIEW_TRACK_PREVIEW, .pszMenuKey = L"MENU_VIEW_TRAK", .pszIcon = OWN("view-trackpreview"), .owner = CmdOwner::Frame},
    {.nId = ID_VIEW_IOSTATE, .pszMenuKey = L"MENU_VIEW_IOSTATE", .pszIcon = OWN("view-iostate"), .owner = CmdOwner::Frame},
    {.nId = ID_GCODE_SAVEAS, .pszIcon = THEME("document-save-as"), .owner = CmdOwner::Dialog},
    {.nId = ID_GCODE_CLOSE, .pszIcon = THEME("window-close"), .owner = CmdOwner::Dialog},
    {.nId = ID_VIEW_RULER, .pszMenuKey = L"MENU_VIEW_RULER", .pszIcon = OWN("view-ruler"), .owner = CmdOwner::ChildFrame},
    {.nId = ID_VIEW_GRID, .pszMenuKey = L"MENU_VIEW_GRID", .pszIcon = THEME("view-grid"), .owner = CmdOwner::ChildFrame},
    {.nId = ID_VIEW_GUIDE, .pszMenuKey = L"MENU_VIEW_GUILD", .pszIcon = OWN("view-guide"), .owner = CmdOwner::ChildFrame},
    {.nId = ID_SNAP_GRID, .pszMenuKey = L"MENU_VIEW_SNAPGRID", .pszIcon = OWN("snap-grid"), .owner = CmdOwner::View},
    {.nId = ID_SNAP_GUIDE, .pszMenuKey = L"MENU_VIEW_SNAPGUILD", .pszIcon = OWN("snap-guide"), .owner = CmdOwner::View},
    {.nId = ID_SNAP_OBJECT, .pszMenuKey = L"MENU_VIEW_SNAPOBJECT", .pszIcon = OWN("snap-object"), .owner = CmdOwner::View},
    // Special texts
    {.nId = ID_SPECIAL_CHANGE_TEXT, .pszMenuKey = L"MENU_SPE_CHGTXT", .pszTipKey = L"MENU_SPE_CHGTXT", .pszIcon = OWN("text-change"), .owner = CmdOwner::Frame, .nRepeatCode = 32, .bar = CmdBar::Assist, .bBarGroup = true},
    {.nId = ID_SERIAL_NEXT, .pszMenuKey = L"MENU_SPE_SNEXTADD", .pszIcon = THEME("list-add"), .owner = CmdOwner::Frame, .nRepeatCode = 47, .nRight = 3},
    {.nId = ID_SERIAL_PREVIOUS, .pszMenuKey = L"MENU_SPE_SNEXTDEL", .pszIcon = THEME("list-remove"), .owner = CmdOwner::Frame, .nRepeatCode = 48, .nRight = 3},
    {.nId = ID_SERIAL_RESET, .pszMenuKey = L"MENU_SPE_SNEXTRESET", .pszIcon = OWN("serial-number"), .owner = CmdOwner::Frame, .nRepeatCode = 49, .nRight = 3},
    {.nId = ID_SQL_TEXT_RESET, .pszMenuKey = L"MENU_SPE_SQL_VARTXT_RESET", .pszIcon = OWN("sql-reset"), .owner = CmdOwner::Frame, .nRepeatCode = 51, .nRight = 3},
    {.nId = ID_SET_HOTKEY, .pszMenuKey = L"ID_MENU_SETHOTKEY", .pszIcon = THEME("input-keyboard"), .owner = CmdOwner::Frame},
    // Marking
    {.nId = ID_LASER_MARK, .pszMenuKey = L"MENU_LAS_MARK", .pszIcon = OWN("mark-laser"), .owner = CmdOwner::Frame},
    {.nId = ID_MULTI_MARK, .owner = CmdOwner::Frame},
    {.nId = ID_MULTI_REDLIGHT, .pszMenuKey = L"MENU_LAS_REDLIGHT", .pszIcon = OWN("mark-redlight"), .owner = CmdOwner::Frame},
    {.nId = ID_MARK_PARAM, .pszMenuKey = L"MENU_LAS_MARKPARAM", .pszIcon = THEME("preferences-other"), .owner = CmdOwner::Frame},
    {.nId = ID_MARK_ROTATE, .pszMenuKey = L"MENU_LAS_ANGLEROTATE", .pszIcon = OWN("mark-rotate"), .owner = CmdOwner::Frame, .nRepeatCode = 23, .nRight = 7},
    {.nId = ID_MARK_EXTAXIS, .pszMenuKey = L"MENU_LAS_EXTAXI", .pszIcon = OWN("draw-axis"), .owner = CmdOwner::Frame, .nRepeatCode = 24, .nRight = 7},
    {.nId = ID_MARK_TEXT, .pszMenuKey = L"ID_LASER_TEXT", .pszIcon = OWN("mark-text"), .owner = CmdOwner::Frame, .nRepeatCode = 25, .nRight = 7},
    {.nId = ID_MARK_RING, .pszMenuKey = L"MENU_LAS_RINGMARKF5", .pszIcon = OWN("mark-ring"), .owner = CmdOwner::Frame, .nRepeatCode = 26, .nRight = 7},
    {.nId = ID_MARK_SUPER_RULER, .pszMenuKey = L"IDM_SUPER_RULER", .pszIcon = OWN("super-ruler"), .owner = CmdOwner::Frame, .nRepeatCode = 29, .nRight = 7},
    {.nId = ID_MARK_CUT, .pszMenuKey = L"MENU_LAS_CUTMARK", .pszIcon = OWN("mark-cut"), .owner = CmdOwner::Frame, .nRepeatCode = 28, .nRight = 7},
    {.nId = ID_MARK_MOVE, .pszMenuKey = L"MENU_LAS_MOVEMARK", .pszIcon = OWN("mark-move"), .owner = CmdOwner::Frame, .nRepeatCode = 27},
    {.nId = ID_MARK_PROJECT, .pszMenuKey = L"ID_LASER_PROJECT", .pszIcon = OWN("mark-project"), .owner = CmdOwner::Frame, .nRepeatCode = 31, .nRight = 7},
    {.nId = ID_MARK_FILES, .pszMenuKey = L"MENU_LAS_FILESMARK", .pszIcon = OWN("mark-files"), .owner = CmdOwner::Frame, .nRepeatCode = 30},
    {.nId = ID_MARK_MATERIAL, .pszMenuKey = L"MENU_LAS_CAILIAO", .pszIcon = OWN("mark-material"), .owner = CmdOwner::Frame},
    {.nId = ID_TCP_MARK_SERVER, .pszMenuKey = L"MENU_TCP_MARK_SERVER", .pszIcon = THEME("network-server"), .owner = CmdOwner::Frame},
    {.nId = ID_DEVICE_MANAGER, .pszMenuKey = L"IDD_DEVICEMANAGE_TITLE", .pszIcon = OWN("device-manager"), .owner = CmdOwner::Frame},
    {.nId = ID_FIRMWARE_UPGRADE, .pszMenuKey = L"IDS_MENU_FPGA_UPGRADE", .pszIcon = OWN("firmware-upgrade"), .owner = CmdOwner::Frame},
    {.nId = ID_AXIS_MOVE_TEST, .pszMenuKey = L"MENU_ROTOTA_MOVE_TEST", .pszIcon = THEME("object-rotate-right"), .owner = CmdOwner::Frame, .nRepeatCode = 22},
    {.nId = ID_CCD, .pszTipKey = L"ID_TOOL_CCD", .pszIcon = THEME("camera-web"), .owner = CmdOwner::Frame},
    {.nId = ID_CCD_PARAM, .pszTipKey = L"ID_TOOL_CCD_PARAM", .pszIcon = THEME("camera-photo"), .owner = CmdOwner::Frame},
    {.nId = ID_CCD_CALIBRATE, .pszTipKey = L"ID_TOOL_CCD_CAILGLA", .pszIcon = OWN("ccd-calibrate"), .owner = CmdOwner::Frame},
    {.nId = ID_CALIB_NINE, .pszMenuKey = L"IDM_NINE_POS_CALIB", .pszIcon = OWN("calib-nine"), .owner = CmdOwner::Frame, .nRepeatCode = 50, .nRight = 7},
    {.nId = ID_CALIB_GRID, .pszMenuKey = L"IDM_GRID_METHOD", .pszIcon = OWN("calib-grid"), .owner = CmdOwner::Frame},
    // Bars and panes
    {.nId = ID_VIEW_TOOLBAR, .pszMenuKey = L"MENU_VIEW_TOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = IDW_TOOLBAR_DRAW, .pszMenuKey = L"MENU_Draw_TOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_OBJTOOLBAR, .pszMenuKey = L"MENU_DRAW_TWOTOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 2},
    {.nId = IDW_TOOLBAR_ZOOM, .pszMenuKey = L"MENU_ZOOM_TOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = IDW_TOOLBAR_ASSIST, .pszMenuKey = L"MENU_ASSIST_TOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = IDW_TOOLBAR_ALIGN, .pszMenuKey = L"MENU_ALIGN_TOOL_BAR", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = IDW_TOOLBAR_NODEEDIT, .pszMenuKey = L"MENU_TOOL_EDIT", .pszIcon = OWN("view-bars"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_OBJLIST, .pszMenuKey = L"IDS_VIEW_OBJLIST", .pszIcon = OWN("view-pane"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_OBJPROP, .pszMenuKey = L"IDS_VIEW_OBJPROP", .pszIcon = OWN("view-pane"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_MARKOPR, .pszMenuKey = L"IDS_VIEW_MARKOPR", .pszIcon = OWN("view-pane"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_MARKMCD, .pszMenuKey = L"IDS_VIEW_MARKMCD", .pszIcon = OWN("view-pane"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_PANE_DUIJIAO, .pszMenuKey = L"IDS_VIEW_DUIJIAO", .pszIcon = OWN("view-pane"), .owner = CmdOwner::Frame},
    {.nId = ID_VIEW_STATUS_BAR, .pszMenuKey = L"MENU_VIEW_STATUS_BAR", .pszIcon = OWN("view-statusbar"), .owner = CmdOwner::Frame, .nRight = 3},
    {.nId = ID_WINDOW_MANAGER, .pszMenuKey = L"MENU_WINDOW_MANAGER", .pszIcon = OWN("window-manager"), .owner = CmdOwner::Frame},
    {.nId = ID_VIEW_CUSTOMIZE, .pszMenuKey = L"IDS_CUSTOMIZED", .pszIcon = THEME("preferences-other"), .owner = CmdOwner::Frame},
    // Help and workspace
    {.nId = ID_HELP_DOC, .pszMenuKey = L"MENU_HELP_DOC", .pszIcon = THEME("help-browser"), .owner = CmdOwner::App},
    {.nId = ID_APP_ABOUT, .pszMenuKey = L"MENU_ABOUT", .pszIcon = THEME("help-about"), .owner = CmdOwner::App},
    {.nId = ID_LOCK_LAYOUT, .pszMenuKey = L"MENU_LOCK_WORKSPACE_LAYOUT", .pszIcon = THEME("system-lock-screen"), .owner = CmdOwner::App},
    {.nId = ID_RESET_LAYOUT, .pszMenuKey = L"MENU_RESET_WORKSPACE_LAYOUT", .pszIcon = OWN("workspace-reset"), .owner = CmdOwner::App},
};
// clang-format on

#undef THEME
#undef OWN

}  // namespace

std::span<const CommandRow> CommandRows()
{
    return s_rows;
}

const CommandRow* FindCommand(UINT nId)
{
    for (const CommandRow& row : s_rows)
        if (row.nId == nId)
            return &row;
    return nullptr;
}

const CommandRow* FindToolCommand(int nToolKind)
{
    if (nToolKind == 0)
        return nullptr;
    for (const CommandRow& row : s_rows)
        if (row.nToolKind == nToolKind)
            return &row;
    return nullptr;
}

const CommandRow* FindRepeatCommand(int nCode)
{
    if (nCode == 0)
        return nullptr;
    for (const CommandRow& row : s_rows)
        if (row.nRepeatCode == nCode)
            return &row;
    return nullptr;
}

int MaxRepeatCode()
{
    int code = 0;
    for (const CommandRow& row : s_rows)
        code = std::max(code, row.nRepeatCode);
    return code;
}

int CommandRepeatCode(UINT nId)
{
    const CommandRow* row = FindCommand(nId);
    return row ? row->nRepeatCode : 0;
}

bool CommandOfDrawing(const CommandRow& row)
{
    return row.owner == CmdOwner::Document || row.owner == CmdOwner::View || row.owner == CmdOwner::ChildFrame;
}

std::vector<UINT> ToolBarButtons(CmdBar bar)
{
    std::vector<UINT> ids;
    for (const CommandRow& row : s_rows) {
        if (row.bar != bar)
            continue;
        if (row.bBarGroup && !ids.empty())
            ids.push_back(ID_SEPARATOR);
        ids.push_back(row.nId);
    }
    return ids;
}
