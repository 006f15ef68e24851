// The G-code or HPGL file the viewer shows, written for one look.
#pragma once

#include "String.h"

class COrvCADDoc;

// Writes the drawing as "Vole.cnc" (G-code) or "Vole.plt" (HPGL) in the
// user's own runtime folder, never a shared one, after removing what an
// earlier run left there; the path when written, empty (the user told by the
// writer) when not, so a viewer never shows an older run's file.
CString WriteVectorPreview(COrvCADDoc& doc, bool bHpgl);
