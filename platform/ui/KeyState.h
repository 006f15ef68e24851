// Virtual-key codes of Qt keys and the keyboard state the routing reads.
#pragma once

#include "UiTypes.h"

namespace kvt {
// The virtual-key code of a Qt key (Qt::Key); 0 when it has none.
int QtKeyToVk(int qtKey);
}  // namespace kvt

// Non-zero (high bit set) while the key is down; modifiers only, the
// other keys read as up.
SHORT GetAsyncKeyState(int vKey);
SHORT GetKeyState(int vKey);
