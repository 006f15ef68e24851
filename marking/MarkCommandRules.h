// When the special-marking and device commands are enabled: by the user's
// right 7, the model of the first card and whether a document is active.
#pragma once

#include "WinTypes.h"

// The right the special marks and their tool dialogs need.
inline constexpr int kSpecialMarkRight = 7;

struct tagSpecialMarkState {
    bool bRight = false;      // the user has right 7
    bool bFirst64KR = false;  // the first card is of the 64K_R model
    bool bHasDoc = false;     // a document is active
};

// True when command nID is enabled in that state; false for an id that is
// not one of these commands.
bool IsSpecialMarkEnabled(UINT nID, const tagSpecialMarkState& state);
// Whether nID is one of the commands IsSpecialMarkEnabled rules.
bool IsSpecialMarkCommand(UINT nID);
