// Operations the frame calls in the marking side, the document, the view and
// the application that are linked in from their own folders. Each is weak:
// while its owner is not linked the frame sees a null address and leaves the
// call out.
#pragma once

#include "String.h"

class CIniFile;

#define KVT_FRAME_CALL __attribute__((weak))

// The marking manager's one cached configuration object of a file
// (CBaseMarkMgr::InstanceOfIni with the path, 1, 0).
KVT_FRAME_CALL CIniFile* FrameInstanceOfIni(const CString& path);
