// Which of the program's windows is in front, for rules that must not act
// unseen: the foreground and active window, whether a window runs a modal
// loop, and the top-level windows in turn.
#pragma once

#include <functional>

#include "Wnd.h"

namespace kvt {

// The program's window in front of all others (Qt's active window); null
// when another program's window, or a window of the layer's own without an
// object (a message box), is in front.
CWnd* GetForegroundWindow();
// The active window of the UI thread: on Qt the same as the foreground.
inline CWnd* GetActiveWindow()
{
    return GetForegroundWindow();
}
// True while a modal loop runs for pWnd: a dialog in DoModal, or the window
// Qt treats as the modal one.
bool IsInModalLoop(const CWnd* pWnd);
// True when pAncestor is pWnd's parent, or a parent of that, and so on.
bool IsDescendantOf(const CWnd* pWnd, const CWnd* pAncestor);
// Calls fn for each visible top-level window that has an object, until fn returns false.
void EnumTopLevelWindows(const std::function<bool(CWnd*)>& fn);

}  // namespace kvt
