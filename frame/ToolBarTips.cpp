#include "ToolBarTips.h"

#include "BaseShortCutMgr.h"
#include "Lang.h"

namespace {

struct TipRow {
    UINT nCmd;
    const wchar_t* pszKey;
};

const TipRow s_tips[] = {
    {32020, L"IDC_GRAPH_PATH_32851"},
    {32021, L"ID_VIEW_SHOWSHAPE"},
    {32022, L"ID_VIEW_HIDESHAPE"},
    {32787, L"ID_TOOL_PICK_32787"},
    {32788, L"ID_TOOL_ITEMEDIT_32788"},
    {32789, L"ID_TOOL_LINE_32789"},
    {32790, L"ID_TOOL_CURVE_32790"},
    {32792, L"ID_TOOL_RECTANGLE_32791"},
    {32795, L"MENU_EDIT_HATCH"},
    {32799, L"ID_TOOL_CIRCLE_32799"},
    {32800, L"ID_TOOL_ELLIPSE_32800"},
    {32801, L"ID_TOOL_POLYGON_32801"},
    {32802, L"ID_TOOL_FONT_32802"},
    {32803, L"ID_TOOL_VECTORS_32804"},
    {32804, L"ID_TOOL_BARCODE_32805"},
    {32805, L"ID_TOOL_TIMER_32806"},
    {32807, L"ID_TOOL_INPORT_32807"},
    {32809, L"ID_ZOOM_WNDZOOM_32808"},
    {32811, L"ID_ZOOM_MOVE_32809"},
    {32812, L"ID_ZOOM_ZOOMIN_32810"},
    {32813, L"ID_ZOOM_ZOOMOUT_32811"},
    {32814, L"ID_ZOOM_VIEWALL_32812"},
    {32815, L"ID_ZOOM_VIEWSELECTED_32813"},
    {32816, L"ID_ZOOM_VIEWPLACE_32814"},
    {32817, L"ID_TOOL_BMP_32815"},
    {32818, L"ID_TOOL_OUTPORT_32816"},
    {32837, L"IDC_ALIGN_LEFT_32837"},
    {32838, L"IDC_ALIGN_RIGHT_32838"},
    {32839, L"IDC_ALIGN_CENTER_Y_32839"},
    {32840, L"IDC_ALIGN_TOP_32840"},
    {32841, L"IDC_ALIGN_BOTTOM_32841"},
    {32842, L"IDC_ALIGN_CENTER_X_32842"},
    {32843, L"IDC_ALIGN_CENTER_32843"},
    {32844, L"IDC_LOCK_SHAPE_32844"},
    {32847, L"IDC_UNLOCK_SHAPE_32847"},
    {32848, L"IDC_UNLOCK_ALLSHAPE_32848"},
    {32849, L"IDC_MOVESHAPE_CENTER_32849"},
    {32850, L"IDC_SEL_BY_PEN_32850"},
    {32853, L"IDC_MIRROR_X_32853"},
    {32854, L"IDC_MIRROR_Y_32854"},
    {32862, L"MENU_EDIT_GROUP"},
    {32863, L"MENU_EDIT_UNGROUP"},
    {32864, L"MENU_EDIT_COMBINE"},
    {32865, L"MENU_EDIT_UNCOMBINE"},
    {32876, L"ID_TOOL_POINT_32876"},
    {32899, L"MENU_MODI_RESORT"},
    {32910, L"ID_EDIT_DELETE_32910"},
    {32911, L"ID_EDIT_INVERT_32911"},
    {32912, L"MENU_EDIT_TOCURVE"},
    {32967, L"ID_TOOL_SCREW_32967"},
    {32970, L"MENU_FILE_SYSTEM"},
    {40029, L"MENU_ALIGN_EQUAL_HOR"},
    {40030, L"MENU_ALIGN_EQUAL_VER"},
    {40100, L"IDC_ADD_PIONT"},
    {40101, L"IDC_DELETE_POINT"},
    {40102, L"IDC_SEPARATE_POINT"},
    {40103, L"IDC_MERGE_POINT"},
    {40104, L"IDC_CHANGE_TO_LINE"},
    {40105, L"IDC_CHANGE_TO_ARC"},
    {40106, L"IDC_CHANGE_TO_CURVE"},
    {40107, L"IDC_SHARPPOINT"},
    {40108, L"IDC_SMOOTH_TRANSITION"},
    {40109, L"IDC_SYMMETRICAL_TRANSITION"},
    {40110, L"IDC_CHANGE_DIRECTION"},
    {40111, L"IDC_CLOSE_CURVE"},
    {40112, L"IDC_EDITPOINT_ALIGH"},
    {45050, L"ID_TOOL_EXTAXI_45050"},
    {46087, L"ID_TOOL_CCD"},
    {46088, L"ID_TOOL_CCD_PARAM"},
    {46092, L"ID_TOOL_CCD_CAILGLA"},
    {57600, L"IDS_MENU_FILE_NEW"},
    {57601, L"IDS_MENU_FILE_OPEN"},
    {57603, L"MENU_FILE_SAVE"},
    {57634, L"MENU_EDIT_COPY"},
    {57635, L"MENU_EDIT_CUT"},
    {57637, L"MENU_EDIT_PASTE"},
    {57642, L"ID_EDIT_SELECT_ALL_57642"},
    {57643, L"MENU_EDIT_UNDO"},
    {57644, L"MENU_EDIT_REDO"},
};

// Buttons whose tip also names the key of a shortcut function.
tagFuncUID ShortCutOfCommand(UINT nCmdId)
{
    switch (nCmdId) {
        case 32803:
            return 0x5004;  // vector-file import
        case 32849:
            return 0x9028;  // move to the centre
        default:
            return 0;
    }
}

}  // namespace

const wchar_t* ToolBarTipKey(UINT nCmdId)
{
    for (const TipRow& row : s_tips)
        if (row.nCmd == nCmdId)
            return row.pszKey;
    return nullptr;
}

CString ToolBarTipText(UINT nCmdId, const CString& baseText, BaseShortCutMgr* pMgr)
{
    CString shortcutPart;
    const int open = baseText.Find(L'(');
    if (open > 0)
        shortcutPart = baseText.Mid(open);

    const wchar_t* key = ToolBarTipKey(nCmdId);
    CString text = key ? CLang::Instance()->GetString(key) : CString(L"Other");
    if (const tagFuncUID uid = ShortCutOfCommand(nCmdId); uid && pMgr) {
        WORD modifier = 0;
        const WORD vk = pMgr->GetKeyByFuncId(uid, modifier);
        text += L" ";
        text += BaseShortCutMgr::GetKeyAndModifierName(vk, modifier);
    }
    return text + shortcutPart;
}
