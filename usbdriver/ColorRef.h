// Colour words as the window layer's list colours use them: 0x00BBGGRR.
#pragma once

#include "WinTypes.h"

typedef DWORD COLORREF;
#ifndef RGB
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#endif
