// A length as the small dialogs show it when they open: three decimals at
// most, without trailing zeros ("1", "0.05").
#pragma once

#include "String.h"

CString ShortNumberText(double value);
