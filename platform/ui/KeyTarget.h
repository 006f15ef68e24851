// Which widget a key press is for, and whether that widget keeps the key for
// itself (text fields, dialogs and other top-level windows) or the main
// window's shortcut keys may see it.
#pragma once

#include "Messages.h"

class CWnd;
class QWidget;

namespace kvt {

// The widget the key press now being pre-translated goes to; null outside
// one. UI thread only.
QWidget* CurrentKeyReceiver();

// Names the receiver for the time of one pre-translation (nests).
class KeyReceiverScope {
public:
    explicit KeyReceiverScope(QWidget* receiver);
    ~KeyReceiverScope();
    KeyReceiverScope(const KeyReceiverScope&) = delete;
    KeyReceiverScope& operator=(const KeyReceiverScope&) = delete;

private:
    QWidget* m_pPrevious;
};

// True when a key pressed in w belongs to w: a modal window is up, w lies
// outside the main window (a dialog, a file dialog, another top-level
// window; floating panes count as the main window's), or w or a parent of
// it takes text (edit, combo and spin boxes).
bool KeyStaysWith(const QWidget* w, const CWnd* pMainWnd);

// The property (a list of virtual-key codes) by which a widget keeps those
// keys from the shortcuts, for itself and its children.
inline constexpr const char* kOwnKeysProperty = "kvtOwnKeys";
// Whether w or a parent of it keeps nKey.
bool OwnsKey(const QWidget* w, UINT nKey);

// The same for a key message: the widget it was pressed in is the current
// receiver when that belongs to the message's window, else the window
// itself; a key down that widget keeps (OwnsKey) stays too.
bool KeyStaysWithWindow(const MSG* pMsg, const CWnd* pMainWnd);

}  // namespace kvt
