// The values the special-marking dialogs share: the axis and the way it
// turns (a list each), and for rotary marks the cylinder's diameter too.
#pragma once

#include "DataExchange.h"
#include "RotaryParts.h"

// Direction 1 or -1 shown as "forward" or "reverse".
void DirectionExchange(CDataExchange* pDX, int& direction);
void AxisDirectionExchange(CDataExchange* pDX, int& axis, int& direction);
void RotaryExchange(CDataExchange* pDX, tagRotaryPar& par);
