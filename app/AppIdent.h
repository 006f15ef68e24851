// The program's identification texts and its folder.
#pragma once

#include "String.h"

extern const CString g_strAppIdent;     // names the instance lock
extern const CString g_strAppIdentVer;  // g_strAppIdent + " v5.2": the hand-over socket
extern const CString g_strAppKey;       // section of the workspace state
extern CString g_strExePath;            // the program file, set at start
extern CString g_strExeDir;             // its folder, without a trailing "/"
