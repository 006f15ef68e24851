// Process-wide table of window handles. Handles are never reused, so a stale
// handle is told apart from a live one.
#pragma once

#include "UiTypes.h"

class CWnd;

namespace kvt {
HWND AllocWindowHandle(CWnd* pWnd);
void RebindWindowHandle(HWND hWnd, CWnd* pWnd);
void FreeWindowHandle(HWND hWnd);
CWnd* LookupWindowHandle(HWND hWnd);
}  // namespace kvt
