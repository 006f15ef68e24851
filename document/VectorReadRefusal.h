// What the operator is told of a vector file that gave nothing: the bound
// it passed, naming the file, or that it could not be read.
#pragma once

#include "String.h"

// The message for path after a failed read on this thread (GetVectorReadError
// and GetVectorReadBound); the reason also goes to the run log, after what.
CString VectorReadRefusal(const CString& path, const wchar_t* what);
// The same shown in a box; a read that a stop signal ended (VectorReadStopped)
// is only logged: the program is ending.
void TellVectorReadRefusal(const CString& path, const wchar_t* what);
