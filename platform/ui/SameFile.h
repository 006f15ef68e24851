// Whether two paths name one file as the file system sees it.
#pragma once

#include "String.h"
#include "WinTypes.h"

namespace kvt {

// The same text, or the same file on disk under another spelling of its
// folder or through a link. Letter case counts wherever the file system
// counts it: "Part.qdxx" and "part.qdxx" are two files on Linux.
bool IsSameFile(const CString& a, LPCTSTR b);

}  // namespace kvt
