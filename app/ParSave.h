// Writers of the drawing parameters (section "DRAWPAR") and of one extended
// axis of a card parameter set. They only set values in the given object;
// the values reach the disk when that object is saved.
#pragma once

#include "AxisPar.h"
#include "DrawPar.h"
#include "IniFile.h"
#include "SysPar.h"

void SaveDrawPar(CIniFile& file, tagDrawPar& par);
// The device set-up of section "SYSPAR": confirmed flag, card type (3 USB,
// 4 network) and the cards taken out of use.
void SaveDeviceSetup(CIniFile& file, const tagSysPar& par, int devType);
void SaveAxisPar(CIniFile& file, CString section, unsigned axis, const tagAxisPar& par);
