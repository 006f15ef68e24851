// Operations the start-up calls that other parts of the system provide (the
// closed libraries' start-up entries, the main frame, documents, the marking
// manager). Declared weak: until a part is linked in, its call is skipped
// and the start-up goes on without it.
#pragma once

#include <string>

#include "String.h"

class CFrameWnd;

void InitOrvParaDLL() __attribute__((weak));
void InitOrvDrawDLL() __attribute__((weak));
void InitOrvMarkDLL() __attribute__((weak));
void InitOrvCaliDLL() __attribute__((weak));

namespace kvt::app {
// The main frame (owned by the caller), created but not yet loaded.
CFrameWnd* CreateMainFrame() __attribute__((weak));
// Registers the document template for the menu resource; false on failure.
bool CreateDocTemplate(unsigned menuId) __attribute__((weak));
// The shell command: a new document, or open path (true when opened).
void OpenNewDocument(bool keepOpen) __attribute__((weak));
bool OpenDocument(const std::wstring& path) __attribute__((weak));
// Binds an opened document to a marking card (non-zero = bound).
int AssocDocToDev(const std::wstring& path, const std::wstring& devId) __attribute__((weak));
// The menu captions of the menu in use; the first-start device guide.
void SetMenuCaptions() __attribute__((weak));
void RunFirstStartGuide() __attribute__((weak));
// The main frame's shortcut manager: ShortCutMgr::ProcessKey (true when the
// key was handled) and BaseShortCutMgr::GetKeyByFuncId (0 when unbound).
bool ShortCutProcessKey(WORD key, bool ctrl, bool shift, bool alt, bool focusIsEdit) __attribute__((weak));
WORD ShortCutKeyOfFunc(UINT funcId) __attribute__((weak));
}  // namespace kvt::app
