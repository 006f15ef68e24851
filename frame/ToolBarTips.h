// Tooltip texts of the program's toolbar buttons: the UI text of the
// button's command, the key bound to its shortcut function for two of
// them, and the shortcut part the framework put into the base text.
#pragma once

#include "String.h"
#include "WinTypes.h"

class BaseShortCutMgr;

// The language key of a command's tooltip; nullptr outside the table.
const wchar_t* ToolBarTipKey(UINT nCmdId);

// The final tooltip: main text (for ids outside the table "Other") followed
// by the part of baseText from its first "(" on, when that "(" is not its
// first character. pMgr may be null (no key names then).
CString ToolBarTipText(UINT nCmdId, const CString& baseText, BaseShortCutMgr* pMgr);
