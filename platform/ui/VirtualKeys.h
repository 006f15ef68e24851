// Display names of Windows virtual-key codes, the stored form of every
// shortcut key (the window layer turns Qt keys into these codes).
#pragma once

#include "WinTypes.h"

// Name such as "F2", "Delete", "A"; empty for a code without a name here.
const wchar_t* VirtualKeyName(WORD vk);
