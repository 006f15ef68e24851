// Windows virtual-key codes, the stored form of every shortcut key, and the
// one table that maps them to Qt keys and display names.
#pragma once

#include "WinTypes.h"

// The Qt key of a virtual-key code; 0 when the code has no Qt key here.
int QtKeyFromVirtualKey(WORD vk);
// The virtual-key code of a Qt key; keypad tells a key of the number pad
// (Qt::KeypadModifier). 0 when the key has no code here.
WORD VirtualKeyFromQtKey(int qtKey, bool keypad = false);
// Display name such as "F2", "Delete", "A"; empty for an unknown code.
const wchar_t* VirtualKeyName(WORD vk);
