/*
 * Holds the frame's shortcut functions in one constant table, with a second list for the order in
 * which their factory keys are bound. Lookups on these tell which function a menu command stands
 * for and whether an action may run in the card's present state. At start-up InstallFrameShortCuts
 * fills the caller's manager from the configuration file, takes what is lacking from
 * FrameDefaultShortCuts and saves a snapshot of the result. The functions must be registered
 * before that, since the factory set is filled once and then reused. A new function needs both a
 * table row and an entry in the order list.
 */
#include "FrameShortCuts.h"
#include "CommandIds.h"
#include "ShortCutIds.h"

#include "ShortCutMgr.h"
#include "UiTypes.h"

namespace {

// Windows virtual-key codes of the factory keys.
const WORD kVkSpace = 0x20, kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E;
// Letter keys in the table are written as upper-case characters, which equal their virtual-key
// codes. A lower-case letter would name another key: 'p' is 0x70, the code of F1.
const WORD kVkF1 = 0x70, kVkF2 = 0x71, kVkF3 = 0x72, kVkF5 = 0x74, kVkF7 = 0x76, kVkF8 = 0x77, kVkF9 = 0x78;

// id, description key, key, ctrl, shift, alt, disable while editing, right, gate
const std::vector<tagFrameShortCut> s_rows = {
    {SCID_GLOBAL_MARK, L"SHORTCUT_GLOBAL_MARK", kVkF2, false, false, false, false, 6, SCGATE_RIGHT},
    {SCID_GLOBAL_MULTIMARK, L"SHORTCUT_GLOBAL_MULTIMARK", 0, false, false, false, false, 6, SCGATE_RIGHT},
    {SCID_GLOBAL_REDLIGHT, L"SHORTCUT_GLOBAL_REDLIGHT", kVkF1, false, false, false, false, 6, SCGATE_RIGHT},
    {SCID_GLOBAL_CONFIGURE, L"SHORTCUT_GLOBAL_CONFIGURE", kVkF3, false, false, false, false, 5, SCGATE_RIGHT},
    {SCID_GLOBAL_RESETLAYOUT, L"SHORTCUT_GLOBAL_RESETLAYOUT", 'R', true, false, true, false, -1, SCGATE_RIGHT},
    {SCID_GLOBAL_PRINT, L"SHORTCUT_GLOBAL_PRINT", 'P', true, false, false, false, -1, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_NEW, L"SHORTCUT_SYSTEM_FILE_NEW", 'N', true, false, false, false, 2, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_OPEN, L"SHORTCUT_SYSTEM_FILE_OPEN", 'O', true, false, false, false, 0, SCGATE_RIGHT},
    {SCID_FILE_IMPORT_VECTOR, L"ID_TOOL_VECTORS_32804", 'B', true, false, false, false, 0, SCGATE_RIGHT},
    {SCID_DRAW_PICTURE, L"ID_TOOL_BMP_32815", 0, false, false, false, false, 0, SCGATE_RIGHT},
    {SCID_EDIT_TRANSFORM, L"DLG_CHG_TITLE", 'T', true, false, false, false, 0, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_SAVE, L"SHORTCUT_SYSTEM_FILE_SAVE", 'S', true, false, false, false, 1, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_SAVEAS, L"SHORTCUT_SYSTEM_FILE_SAVEAS", 'S', true, false, true, false, 1, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_CLOSE, L"SHORTCUT_SYSTEM_FILE_CLOSE", 'W', true, false, false, false, 1, SCGATE_RIGHT},
    {SCID_SYSTEM_FILE_EXITAPP, L"SHORTCUT_SYSTEM_FILE_EXITAPP", 'Q', true, false, false, false, -1, SCGATE_RIGHT},
    {SCID_TOGGLE_SNAPGRID, L"SHORTCUT_TOGGLE_SNAPGRID", kVkF7, false, false, false, false, -1, SCGATE_RIGHT},
    {SCID_TOGGLE_SNAPGRIDLINE, L"SHORTCUT_TOGGLE_SNAPGRIDLINE", kVkF8, false, false, false, false, -1, SCGATE_RIGHT},
    {SCID_TOGGLE_SNAPOBJECT, L"SHORTCUT_TOGGLE_SNAPOBJECT", kVkF9, false, false, false, false, -1, SCGATE_RIGHT},
    {SCID_EDIT_REFRESHTEXT, L"SHORTCUT_EDIT_REFRESHTEXT", kVkF5, false, false, false, false, -1, SCGATE_RIGHT},
    {SCID_DRAW_DELETESEL, L"SHORTCUT_DRAW_DELETESEL", kVkDelete, false, false, false, true, 3, SCGATE_IDLE},
    {SCID_DRAW_MOVESSHAPE_UP, L"SHORTCUT_DRAW_MOVESSHAPE_UP", kVkUp, false, false, false, true, 3, SCGATE_NUDGE},
    {SCID_DRAW_MOVESSHAPE_DOWN, L"SHORTCUT_DRAW_MOVESSHAPE_DOWN", kVkDown, false, false, false, true, 3, SCGATE_NUDGE},
    {SCID_DRAW_MOVESSHAPE_LEFT, L"SHORTCUT_DRAW_MOVESSHAPE_LEFT", kVkLeft, false, false, false, true, 3, SCGATE_NUDGE},
    {SCID_DRAW_MOVESSHAPE_RIGHT, L"SHORTCUT_DRAW_MOVESSHAPE_RIGHT", kVkRight, false, false, false, true, 3,
     SCGATE_NUDGE},
    {SCID_DRAW_MOVESSHAPE_BIGUP, L"SHORTCUT_DRAW_MOVESSHAPE_BIGUP", kVkUp, false, true, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_DRAW_MOVESSHAPE_BIGDOWN, L"SHORTCUT_DRAW_MOVESSHAPE_BIGDOWN", kVkDown, false, true, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_DRAW_MOVESSHAPE_BIGLEFT, L"SHORTCUT_DRAW_MOVESSHAPE_BIGLEFT", kVkLeft, false, true, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_DRAW_MOVESSHAPE_BIGRIGHT, L"SHORTCUT_DRAW_MOVESSHAPE_BIGRIGHT", kVkRight, false, true, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_DRAW_MOVESSHAPE_CENTER, L"SHORTCUT_DRAW_MOVESSHAPE_CENTER", 'C', false, false, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_DRAW_ROTATESHAPE, L"SHORTCUT_DRAW_ROTATESHAPE", kVkRight, true, false, false, true, 3, SCGATE_NOT_MARKING},
    {SCID_DRAW_ROTATESHAPE_ANTI, L"SHORTCUT_DRAW_ROTATESHAPE_ANTI", kVkLeft, true, false, false, true, 3,
     SCGATE_NOT_MARKING},
    {SCID_EDIT_ENDDRAW, L"SHORTCUT_EDIT_ENDDRAW", kVkSpace, false, false, false, true, 3, SCGATE_RIGHT_FALSE},
    {SCID_EDIT_GROUP, L"SHORTCUT_EDIT_GROUP", 'G', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_UNGROUP, L"SHORTCUT_EDIT_UNGROUP", 'U', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_COMBINE, L"SHORTCUT_EDIT_COMBINE", 'L', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_UNCOMBINE, L"SHORTCUT_EDIT_UNCOMBINE", 'K', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_CONVERT_CURVE, L"SHORTCUT_EDIT_CONVERT_CURVE", 'R', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_FILL_SHAPE, L"SHORTCUT_EDIT_FILL_SHAPE", 'H', true, false, false, false, 3, SCGATE_RIGHT},
    {SCID_EDIT_SEL_ALL, L"SHORTCUT_EDIT_SEL_ALL", 'A', true, false, false, true, 3, SCGATE_RIGHT},
    {SCID_EDIT_SEL_INVERT, L"SHORTCUT_EDIT_SEL_INVERT", 'I', true, false, false, true, 3, SCGATE_RIGHT},
    {SCID_EDIT_CUTSEL, L"SHORTCUT_EDIT_CUTSEL", 'X', true, false, false, true, 3, SCGATE_RIGHT},
    {SCID_EDIT_COPYSEL, L"SHORTCUT_EDIT_COPYSEL", 'C', true, false, false, true, 3, SCGATE_RIGHT},
    {SCID_EDIT_PASTE, L"SHORTCUT_EDIT_PASTE", 'V', true, false, false, true, 3, SCGATE_RIGHT},
    {SCID_EDIT_UNDO, L"SHORTCUT_EDIT_UNDO", 'Z', true, false, false, true, 3, SCGATE_NOT_MARKING},
    {SCID_EDIT_REDO, L"SHORTCUT_EDIT_REDO", 'Y', true, false, false, true, 3, SCGATE_NOT_MARKING},
    {SCID_DRAW_APPLY, L"SHORTCUT_DRAW_APPLY", 'D', true, false, false, true, 3, SCGATE_NOT_MARKING},
};

// The same ids as in s_rows, in another order. Each id here must have a row there, because
// FrameDefaultShortCuts reads the row it looks up for every entry; a row without an entry here
// would get no factory binding.
const std::vector<tagFuncUID> s_defaultOrder = {
    SCID_GLOBAL_REDLIGHT,
    SCID_GLOBAL_MARK,
    SCID_GLOBAL_CONFIGURE,
    SCID_GLOBAL_RESETLAYOUT,
    SCID_GLOBAL_MULTIMARK,
    SCID_GLOBAL_PRINT,
    SCID_SYSTEM_FILE_NEW,
    SCID_SYSTEM_FILE_OPEN,
    SCID_FILE_IMPORT_VECTOR,
    SCID_DRAW_PICTURE,
    SCID_SYSTEM_FILE_SAVE,
    SCID_SYSTEM_FILE_SAVEAS,
    SCID_SYSTEM_FILE_CLOSE,
    SCID_SYSTEM_FILE_EXITAPP,
    SCID_EDIT_REFRESHTEXT,
    SCID_TOGGLE_SNAPGRID,
    SCID_TOGGLE_SNAPGRIDLINE,
    SCID_TOGGLE_SNAPOBJECT,
    SCID_DRAW_DELETESEL,
    SCID_DRAW_MOVESSHAPE_UP,
    SCID_DRAW_MOVESSHAPE_DOWN,
    SCID_DRAW_MOVESSHAPE_LEFT,
    SCID_DRAW_MOVESSHAPE_RIGHT,
    SCID_DRAW_MOVESSHAPE_BIGUP,
    SCID_DRAW_MOVESSHAPE_BIGDOWN,
    SCID_DRAW_MOVESSHAPE_BIGLEFT,
    SCID_DRAW_MOVESSHAPE_BIGRIGHT,
    SCID_DRAW_MOVESSHAPE_CENTER,
    SCID_DRAW_ROTATESHAPE,
    SCID_DRAW_ROTATESHAPE_ANTI,
    SCID_DRAW_APPLY,
    SCID_EDIT_ENDDRAW,
    SCID_EDIT_GROUP,
    SCID_EDIT_UNGROUP,
    SCID_EDIT_COMBINE,
    SCID_EDIT_UNCOMBINE,
    SCID_EDIT_FILL_SHAPE,
    SCID_EDIT_CONVERT_CURVE,
    SCID_EDIT_TRANSFORM,
    SCID_EDIT_SEL_ALL,
    SCID_EDIT_SEL_INVERT,
    SCID_EDIT_CUTSEL,
    SCID_EDIT_COPYSEL,
    SCID_EDIT_PASTE,
    SCID_EDIT_UNDO,
    SCID_EDIT_REDO,
};

}  // namespace

tagFuncUID FrameShortCutOfCommand(UINT nCmdId)
{
    // Menu commands that do what a shortcut function does.
    static const struct {
        UINT nCmd;
        tagFuncUID uid;
    } kRows[] = {
        {ID_FILE_NEW, SCID_SYSTEM_FILE_NEW},
        {ID_FILE_OPEN, SCID_SYSTEM_FILE_OPEN},
        {ID_FILE_SAVE, SCID_SYSTEM_FILE_SAVE},
        {ID_FILE_SAVE_AS, SCID_SYSTEM_FILE_SAVEAS},
        {ID_FILE_CLOSE, SCID_SYSTEM_FILE_CLOSE},
        {ID_APP_EXIT, SCID_SYSTEM_FILE_EXITAPP},
        {ID_FILE_PRINT_PICTURE, SCID_GLOBAL_PRINT},
        {ID_DRAW_VECTORFILE, SCID_FILE_IMPORT_VECTOR},
        {ID_DRAW_PICTURE, SCID_DRAW_PICTURE},
        {ID_EDIT_UNDO, SCID_EDIT_UNDO},
        {ID_EDIT_REDO, SCID_EDIT_REDO},
        {ID_EDIT_CUT, SCID_EDIT_CUTSEL},
        {ID_EDIT_COPY, SCID_EDIT_COPYSEL},
        {ID_EDIT_PASTE, SCID_EDIT_PASTE},
        {ID_EDIT_DELETE, SCID_DRAW_DELETESEL},
        {ID_EDIT_SELECT_ALL, SCID_EDIT_SEL_ALL},
        {ID_EDIT_INVERT, SCID_EDIT_SEL_INVERT},
        {ID_EDIT_GROUP, SCID_EDIT_GROUP},
        {ID_EDIT_UNGROUP, SCID_EDIT_UNGROUP},
        {ID_EDIT_COMBINE, SCID_EDIT_COMBINE},
        {ID_EDIT_UNCOMBINE, SCID_EDIT_UNCOMBINE},
        {ID_EDIT_TOCURVE, SCID_EDIT_CONVERT_CURVE},
        {ID_MODI_TRANSFORM, SCID_EDIT_TRANSFORM},
        {ID_MODI_HATCH, SCID_EDIT_FILL_SHAPE},
        {ID_SNAP_GRID, SCID_TOGGLE_SNAPGRID},
        {ID_SNAP_GUIDE, SCID_TOGGLE_SNAPGRIDLINE},
        {ID_SNAP_OBJECT, SCID_TOGGLE_SNAPOBJECT},
        {ID_LASER_MARK, SCID_GLOBAL_MARK},
        {ID_MULTI_REDLIGHT, SCID_GLOBAL_REDLIGHT},
        {ID_MARK_PARAM, SCID_GLOBAL_CONFIGURE},
        {ID_RESET_LAYOUT, SCID_GLOBAL_RESETLAYOUT},
    };
    // ID_MODI_HATCH, for example, gives SCID_EDIT_FILL_SHAPE, whose factory key is Ctrl+H. A
    // command outside the list falls through to 0, so 0 must not be used as a function id.
    for (const auto& row : kRows)
        if (row.nCmd == nCmdId)
            return row.uid;
    return 0;
}

const std::vector<tagFrameShortCut>& FrameShortCutTable()
{
    return s_rows;
}

const tagFrameShortCut* FindFrameShortCut(tagFuncUID uid)
{
    // The pointer returned leads into the constant table: it stays valid while the program runs
    // and is not the caller's to delete.
    for (const tagFrameShortCut& row : s_rows)
        if (row.uid == uid)
            return &row;
    return nullptr;
}

const std::vector<tagFuncUID>& FrameDefaultShortCutOrder()
{
    return s_defaultOrder;
}

int FrameShortCutGateResult(const tagFrameShortCut& row, bool hasRight, int workState, bool moveWhileMarking)
{
    // The right is tested before the card's state, so a missing right decides whatever the card is
    // doing. Rows with nRight -1 skip the test, and hasRight then has no effect.
    if (row.nRight >= 0 && !hasRight)
        return row.gate == SCGATE_RIGHT_FALSE ? 0 : 1;
    // The marking gates block in state 1 alone, the idle gate in any state but 0. With the red
    // light on (2), an arrow key still nudges while Delete is consumed. While marking (1) with
    // moveWhileMarking set, Up passes but Shift+Up, a SCGATE_NOT_MARKING row, is consumed.
    switch (row.gate) {
        case SCGATE_NOT_MARKING:
            return workState == 1 ? 1 : -1;
        case SCGATE_IDLE:
            return workState != 0 ? 1 : -1;
        case SCGATE_NUDGE:
            return (workState == 1 && !moveWhileMarking) ? 1 : -1;
        default:
            // SCGATE_RIGHT and SCGATE_RIGHT_FALSE end here: once the right is held, the card's
            // state does not matter to them.
            return -1;
    }
}

int FrameDefaultShortCuts(std::vector<tagShortCut>& shortcuts)
{
    // Separate from the manager the frame works with, so keys the user changes there do not alter
    // the factory set.
    static ShortCutMgr s_defaults;
    {
        // The inner block releases this lock before the loop below takes it again; a std::mutex is
        // not recursive, so holding it across would deadlock.
        std::lock_guard<std::mutex> lock(s_defaults.GetLock());
        // A result other than 0 means an earlier call has filled the set, and shortcuts already
        // holds it.
        if (s_defaults.DoGetShortCuts(shortcuts) != 0)
            return static_cast<int>(shortcuts.size());
    }
    for (tagFuncUID uid : s_defaultOrder) {
        const tagFrameShortCut* row = FindFrameShortCut(uid);
        // Both mutexes are taken in one step, which avoids a deadlock with a thread that locks
        // them in the other order.
        std::scoped_lock lock(BaseShortCutMgr::s_hModifyHandler, s_defaults.GetLock());
        // The row's three flags become one modifier word; for Save As, Ctrl and Alt are combined.
        const WORD modifier = BaseShortCutMgr::GetModifierFromKeys(row->bCtrl, row->bShift, row->bAlt);
        // Rows without a factory key, such as SCID_DRAW_PICTURE, are set too, with key 0, and
        // belong to the promised count of 46.
        s_defaults.DoSetShortCut(uid, row->wKey, modifier, row->bDisableWhileEdit);
    }
    std::lock_guard<std::mutex> lock(s_defaults.GetLock());
    return s_defaults.DoGetShortCuts(shortcuts);
}

int InstallFrameShortCuts(ShortCutMgr& mgr, BYTE& snapshotId)
{
    static const wchar_t* const kConfig = L"config/KvtCAD.cfg";
    // The strict attempt. Its result is kept and returned at the end even when the steps below
    // supply a usable set, so the caller can tell that the file did not load as it is.
    const int loaded = mgr.Load(kConfig, false, false);
    if (loaded != 0) {
        std::vector<tagShortCut> defaults;
        // Fetched ahead of the second load because both of its outcomes draw on the factory keys.
        FrameDefaultShortCuts(defaults);
        // One entry the program does not know must not cost the user the
        // other keys: keep what loads and leave the file as it is.
        if (mgr.Load(kConfig, false, true) == 0) {
            std::vector<tagShortCut> unbound;
            // Asked after the tolerant load, so functions that got a key from the file are not in
            // the list and the user's choice for them stays.
            mgr.GetUnboundFuncs(unbound);
            // If SCID_EDIT_UNDO alone came back unbound, the inner loop would find it among the
            // defaults and set Ctrl+Z again. An unbound function that the factory set does not
            // hold is left alone.
            for (const tagShortCut& free : unbound) {
                for (const tagShortCut& sc : defaults) {
                    if (sc.uid == free.uid) {
                        // SetShortCut takes the modifiers as separate flags, so the stored word is
                        // split by its bits, the reverse of GetModifierFromKeys.
                        mgr.SetShortCut(sc.uid, sc.key.wKey, sc.key.wModifier & SC_MOD_CTRL,
                                        sc.key.wModifier & SC_MOD_SHIFT, sc.key.wModifier & SC_MOD_ALT,
                                        sc.key.bDisableWhileEdit);
                    }
                }
            }
        } else {
            // The factory set holds the functions of its first fill: bind the
            // ones registered now.
            {
                // The function map is shared, so it is read under the handler mutex; the braces
                // release it before SetShortCuts and Save run.
                std::lock_guard<std::mutex> lock(BaseShortCutMgr::s_hModifyHandler);
                for (tagShortCut& sc : defaults) {
                    // A function without a registration now keeps the func that came with the
                    // factory set.
                    auto registered = BaseShortCutMgr::s_mapShortCutFun.find(sc.uid);
                    if (registered != BaseShortCutMgr::s_mapShortCutFun.end())
                        sc.func = registered->second;
                }
            }
            // An empty factory set is not handed over, so it cannot replace the bindings the
            // manager has; the file is written in either case.
            if (!defaults.empty())
                mgr.SetShortCuts(defaults);
            // This is the one path that writes the file, as neither load could use what was there.
            mgr.Save(kConfig, false);
        }
    }
    // Taken last on all paths, so the snapshot holds the final keys whether they came from the
    // file, the factory set or both.
    mgr.SaveSnapshot(snapshotId);
    return loaded;
}
