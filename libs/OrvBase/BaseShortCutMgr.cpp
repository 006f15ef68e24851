// The base library's part of the shortcut interface: the shared registry and
// the helpers that every manager uses as they are.
#include "BaseShortCutMgr.h"

#include <cwchar>

#include "VirtualKeys.h"

std::map<tagFuncUID, tagSCFuncStruct> BaseShortCutMgr::s_mapShortCutFun;
std::mutex BaseShortCutMgr::s_hModifyHandler;

void tagSCFuncStruct::SetDescription(const wchar_t* text)
{
    // Descriptions come from files too: never past the buffer.
    std::wcsncpy(szDescription, text ? text : L"", SC_DESC_LEN - 1);
    szDescription[SC_DESC_LEN - 1] = L'\0';
}

bool operator==(const tagShortCut& a, const tagShortCut& b)
{
    return a.uid == b.uid && a.key.wKey == b.key.wKey && a.key.wModifier == b.key.wModifier &&
           a.key.bEnabled == b.key.bEnabled && a.key.bDisableWhileEdit == b.key.bDisableWhileEdit &&
           a.key.uid == b.key.uid && a.func.uid == b.func.uid &&
           std::wcscmp(a.func.szDescription, b.func.szDescription) == 0;
}

WORD BaseShortCutMgr::GetModifierFromKeys(bool ctrl, bool shift, bool alt)
{
    return static_cast<WORD>((ctrl ? SC_MOD_CTRL : 0) | (shift ? SC_MOD_SHIFT : 0) | (alt ? SC_MOD_ALT : 0));
}

bool BaseShortCutMgr::DuplicateKeys(const ShortCutMap& map, WORD key, WORD modifier, tagFuncUID uid)
{
    if (key == 0)
        return false;
    for (const auto& [id, sc] : map)
        if (id != uid && sc.key.wKey == key && sc.key.wModifier == modifier)
            return true;
    return false;
}

WORD BaseShortCutMgr::GetKeyByFuncId(tagFuncUID uid, WORD& modifier)
{
    modifier = 0;
    std::vector<tagShortCut> shortcuts;
    GetShortCuts(shortcuts);
    for (const tagShortCut& sc : shortcuts) {
        if (sc.uid == uid) {
            modifier = sc.key.wModifier;
            return sc.key.wKey;
        }
    }
    return 0;
}

CString BaseShortCutMgr::GetKeyAndModifierName(WORD key, WORD modifier)
{
    CString text;
    if (key == 0)
        return text;
    if (modifier & SC_MOD_CTRL)
        text += L"Ctrl+";
    if (modifier & SC_MOD_SHIFT)
        text += L"Shift+";
    if (modifier & SC_MOD_ALT)
        text += L"Alt+";
    const wchar_t* name = VirtualKeyName(key);
    if (*name)
        text += name;
    else
        text.AppendFormat(L"0x%02X", key);
    return text;
}
