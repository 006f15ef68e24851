/*
 * Defines the identification texts and two path strings that InitInstance fills.
 */
#include "AppIdent.h"

const CString g_strAppIdent = L"KvtLaserWorksCAD.Marking";
// Must stay below g_strAppIdent: initialisation follows the order of definition.
const CString g_strAppIdentVer = g_strAppIdent + L" v5.2";
const CString g_strAppKey = L"KvtApp_5.2";
CString g_strExePath;
CString g_strExeDir;
