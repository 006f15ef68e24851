// Writers of the drawing parameters (section "DRAWPAR") and of one extended
// axis of a card parameter set. They only set values in the given object;
// the values reach the disk when that object is saved.
#pragma once

#include "AxisPar.h"
#include "DrawPar.h"
#include "IniFile.h"

void SaveDrawPar(CIniFile& file, tagDrawPar& par);
void SaveAxisPar(CIniFile& file, CString section, unsigned axis, const tagAxisPar& par);
