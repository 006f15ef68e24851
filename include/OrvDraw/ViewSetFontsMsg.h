// The record WM_VIEW_SETFONTS carries (lParam; wParam is the text shape):
// the text's settings, laid out by the libraries that send it.
#pragma once

#include "CodebarPar.h"
#include "FontsPar.h"
#include "String.h"
#include "VartextPar.h"

struct tagViewSetFonts {
    CString strText;  // handed to SetFonts as its text
    int nValue = 0;   // the integer after the text
    CString strFont;
    FONTS_PAR fp;
    CODEBAR_PAR cp;
    VARTEXT_PAR vp;
    int nRebuild = 1;  // the integer after the three parameter records
};
