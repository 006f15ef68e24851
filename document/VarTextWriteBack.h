// Writing a variable text's new text back, shared by the serial steps and the
// array copies.
#pragma once

#include "Fonts.h"

// Writes the variable text's new text back with everything else as it was.
inline void WriteBackVarText(CFonts& t, tagFontsData& d)
{
    t.SetFonts(d.vp.GetText(1), d.value, d.font, d.fp, d.cp, d.vp, 0, 1, false);
}
