#include "ToolBarIcons.h"

#include <QIcon>

#include "CommandIcons.h"
#include "FrameIds.h"
#include "Lang.h"
#include "MFCToolBar.h"
#include "OnUi.h"
#include "ToolBarTips.h"

namespace {

struct IconRow {
    UINT nCmd;
    const char* pszPath;
};

#define THEME(name) ":/icons/theme/" name ".svg"
#define OWN(name) ":/icons/kvt/" name ".svg"

const IconRow s_icons[] = {
    // File
    {57600, THEME("document-new")},
    {57601, THEME("document-open")},
    {57603, THEME("document-save")},
    {57604, THEME("document-save-as")},
    {57602, THEME("window-close")},
    {57665, THEME("application-exit")},
    {32968, THEME("document-print")},
    {32960, THEME("scanner")},
    {46070, THEME("image-x-generic")},
    {32970, THEME("preferences-system")},
    {46080, OWN("file-clean")},
    // Edit
    {57643, THEME("edit-undo")},
    {57644, THEME("edit-redo")},
    {57635, THEME("edit-cut")},
    {57634, THEME("edit-copy")},
    {57637, THEME("edit-paste")},
    {32910, THEME("edit-delete")},
    {57642, THEME("edit-select-all")},
    {32911, OWN("edit-invert")},
    {32862, OWN("edit-group")},
    {32863, OWN("edit-ungroup")},
    {32864, OWN("edit-combine")},
    {32865, OWN("edit-uncombine")},
    {32912, OWN("edit-tocurve")},
    {32913, OWN("edit-dashed")},
    // Drawing tools
    {32787, OWN("tool-pick")},
    {32788, OWN("tool-node")},
    {32876, OWN("draw-point")},
    {32789, OWN("draw-line")},
    {32790, OWN("draw-curve")},
    {32792, OWN("draw-rect")},
    {32799, OWN("draw-circle")},
    {32800, OWN("draw-ellipse")},
    {32801, OWN("draw-polygon")},
    {32967, OWN("draw-spiral")},
    {32802, OWN("draw-text")},
    {32804, OWN("draw-barcode")},
    {32817, THEME("insert-image")},
    {32803, OWN("draw-vectorfile")},
    {32805, OWN("draw-timer")},
    {32807, OWN("draw-input")},
    {32818, OWN("draw-output")},
    {45050, OWN("draw-axis")},
    {32985, OWN("draw-encoder")},
    // Shape edits
    {32827, OWN("mark-array")},
    {32828, OWN("edit-transform")},
    {32929, OWN("edit-modify")},
    {40063, OWN("mark-offset")},
    {32936, OWN("text-ungroup")},
    {32940, OWN("edit-trim")},
    {32944, OWN("edit-breakcross")},
    {32945, OWN("edit-autoconnect")},
    {32795, OWN("edit-hatch")},
    {32899, OWN("edit-resort")},
    {32853, THEME("object-flip-horizontal")},
    {32854, THEME("object-flip-vertical")},
    {32844, THEME("changes-prevent")},
    {32847, THEME("changes-allow")},
    {32848, OWN("lock-none")},
    // Object list
    {32831, THEME("changes-prevent")},
    {32832, THEME("changes-allow")},
    {32833, OWN("order-up")},
    {32834, OWN("order-down")},
    {32835, OWN("order-top")},
    {32836, OWN("order-bottom")},
    {32821, OWN("barcode-inverse")},
    {32849, OWN("move-center")},
    {32850, OWN("select-pen")},
    // Sort order
    {32949, OWN("sort-right-left")},
    {32950, OWN("sort-left-right")},
    {32951, OWN("sort-bottom-top")},
    {32952, OWN("sort-top-bottom")},
    // Alignment
    {32837, OWN("align-left")},
    {32838, OWN("align-right")},
    {32839, OWN("align-center-y")},
    {32840, OWN("align-top")},
    {32841, OWN("align-bottom")},
    {32842, OWN("align-center-x")},
    {32843, OWN("align-center")},
    {40029, OWN("align-space-h")},
    {40030, OWN("align-space-v")},
    // Node editing
    {40100, OWN("node-add")},
    {40101, OWN("node-delete")},
    {40102, OWN("node-separate")},
    {40103, OWN("node-merge")},
    {40104, OWN("node-toline")},
    {40105, OWN("node-toarc")},
    {40106, OWN("node-tocurve")},
    {40107, OWN("node-sharp")},
    {40108, OWN("node-smooth")},
    {40109, OWN("node-symmetric")},
    {40110, OWN("node-direction")},
    {40111, OWN("node-close")},
    {40112, OWN("node-align")},
    // Zoom and view
    {32809, OWN("zoom-window")},
    {32811, OWN("zoom-pan")},
    {32812, THEME("zoom-in")},
    {32813, THEME("zoom-out")},
    {32814, THEME("zoom-fit-best")},
    {46002, THEME("zoom-fit-best")},
    {46003, THEME("zoom-out")},
    {46004, THEME("zoom-out")},
    {46005, THEME("zoom-original")},
    {46006, THEME("zoom-in")},
    {46007, THEME("zoom-in")},
    {46008, THEME("zoom-in")},
    {46009, THEME("input-keyboard")},
    {40016, THEME("view-refresh")},
    {46066, THEME("edit-clear-all")},
    {40046, OWN("edit-transform")},
    {32815, OWN("zoom-selected")},
    {32816, OWN("zoom-field")},
    {32020, OWN("view-path")},
    {46001, OWN("view-gcode")},
    {32893, THEME("document-save-as")},  // G-code viewer: save as
    {32894, THEME("window-close")},      // G-code viewer: close
    {32021, THEME("view-reveal")},
    {32022, THEME("view-conceal")},
    {32001, OWN("view-ruler")},
    {32798, THEME("view-grid")},
    {32010, OWN("view-guide")},
    {32869, OWN("snap-grid")},
    {32916, OWN("snap-guide")},
    {32868, OWN("snap-object")},
    // Special texts
    {32983, OWN("text-change")},
    {32990, THEME("list-add")},
    {32991, THEME("list-remove")},
    {32992, OWN("serial-number")},
    {46054, OWN("sql-reset")},
    {45060, THEME("input-keyboard")},
    // Marking
    {46024, OWN("mark-laser")},
    {46026, OWN("mark-redlight")},
    {46027, THEME("preferences-other")},
    {32972, OWN("mark-rotate")},
    {32820, OWN("draw-axis")},
    {40062, OWN("mark-text")},
    {33006, OWN("mark-ring")},
    {45020, OWN("super-ruler")},
    {40034, OWN("mark-cut")},
    {40033, OWN("mark-move")},
    {40066, OWN("mark-project")},
    {40025, OWN("mark-files")},
    {33007, OWN("mark-material")},
    {46072, THEME("network-server")},
    {46096, OWN("device-manager")},
    {46067, OWN("firmware-upgrade")},
    {46011, THEME("object-rotate-right")},
    {46087, THEME("camera-web")},
    {46088, THEME("camera-photo")},
    {46092, OWN("ccd-calibrate")},
    {46040, OWN("calib-nine")},
    {46042, OWN("calib-grid")},
    // Bars, panes and windows
    {59392, OWN("view-bars")},
    {31002, OWN("view-bars")},
    {46085, OWN("view-bars")},
    {31001, OWN("view-bars")},
    {31008, OWN("view-bars")},
    {31005, OWN("view-bars")},
    {31003, OWN("view-bars")},
    {32054, OWN("view-pane")},
    {32043, OWN("view-pane")},
    {32061, OWN("view-pane")},
    {32072, OWN("view-pane")},
    {32056, OWN("view-pane")},
    {59393, OWN("view-statusbar")},
    {ID_WINDOW_MANAGER, OWN("window-manager")},
    {ID_VIEW_CUSTOMIZE, THEME("preferences-other")},
    // Help
    {40020, THEME("help-browser")},
    {57664, THEME("help-about")},
    {46077, THEME("system-lock-screen")},
    {46016, OWN("workspace-reset")},
};

#undef THEME
#undef OWN

}  // namespace

const char* CommandIconPath(UINT nID)
{
    for (const IconRow& row : s_icons)
        if (row.nCmd == nID)
            return row.pszPath;
    return nullptr;
}

void RegisterCommandIcons()
{
    static const bool s_bDone = [] {
        // Resources of a static library are not registered on their own.
        Q_INIT_RESOURCE(FrameIcons);
        kvt::OnUiVoid([] {
            for (const IconRow& row : s_icons)
                kvt::SetCommandIcon(row.nCmd, QIcon(QString::fromLatin1(row.pszPath)));
        });
        return true;
    }();
    (void)s_bDone;
}

void SetToolBarIcons(CMFCToolBar& bar)
{
    RegisterCommandIcons();
    for (int i = 0; i < bar.GetCount(); ++i) {
        const UINT id = bar.GetItemID(i);
        if (id == 0)
            continue;
        kvt::OnUiVoid([&] { bar.SetButtonIcon(id, kvt::CommandIcon(id)); });
        // The caption the text-label option shows under the picture.
        if (const wchar_t* key = ToolBarTipKey(id); key && bar.GetButtonText(i).IsEmpty())
            bar.SetButtonText(i, CLang::Instance()->GetString(key));
    }
}
