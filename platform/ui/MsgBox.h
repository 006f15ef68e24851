// Message boxes through one seam: a test installs a handler that records
// the text and answers; by default a Qt message box, or, with no screen to
// show it on (offscreen), the default button after printing the text.
#pragma once

#include <functional>
#include <string>

#include "UiTypes.h"

namespace kvt {
struct MessageBoxRequest {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;

// Installs handler (empty: the default) and returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
// The answer of a box that nobody can see: its default button.
int DefaultMessageBoxAnswer(UINT type);
// The answer of a box shown and closed without a button (a stop signal, the
// window closed, the program ending under it): the choice that changes
// nothing. Cancel where the box has it, else No, else Abort; never Yes.
int CautiousMessageBoxAnswer(UINT type);
// True when modal prompts can be shown to a user (a real screen, not offscreen).
bool ScreenAvailable();
int ShowMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
}  // namespace kvt

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
int MessageBox(HWND hWnd, LPCTSTR lpText, LPCTSTR lpCaption, UINT uType);
int MessageBoxW(HWND hWnd, LPCWSTR lpText, LPCWSTR lpCaption, UINT uType);
