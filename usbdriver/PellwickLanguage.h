// Pellwick speaks the language of the main program beside it: the table
// named by LANGFILEPATH in that program's "config/KvtCAD.cfg". Without one
// every text stays the built-in Chinese one.
#pragma once

#include "String.h"

// Loads the table of the program in strFolder and Qt's own texts for it;
// false (texts unchanged) when the configuration names no readable table.
bool LoadPellwickLanguage(const CString& strFolder);
