#include "ToolBarTips.h"

#include "BaseShortCutMgr.h"
#include "CommandIds.h"
#include "CommandTable.h"
#include "Lang.h"
#include "ShortCutIds.h"

namespace {

// Buttons whose tip also names the key of a shortcut function.
tagFuncUID ShortCutOfCommand(UINT nCmdId)
{
    switch (nCmdId) {
        case ID_DRAW_VECTORFILE:
            return SCID_FILE_IMPORT_VECTOR;
        case ID_MOVESHAPE_CENTER:
            return SCID_DRAW_MOVESSHAPE_CENTER;
        default:
            return 0;
    }
}

}  // namespace

const wchar_t* ToolBarTipKey(UINT nCmdId)
{
    const CommandRow* row = FindCommand(nCmdId);
    return row ? row->pszTipKey : nullptr;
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
        const CString name = BaseShortCutMgr::GetKeyAndModifierName(vk, modifier);
        text += L" ";
        text += name;
        // The same keys once: the base text names them too when they run the command.
        if (!name.IsEmpty() && shortcutPart == L"(" + name + L")")
            shortcutPart.Empty();
    }
    return text + shortcutPart;
}
