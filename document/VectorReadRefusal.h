// What the operator is told of a vector file that gave nothing: the bound
// it passed, naming the file, or that it could not be read.
#pragma once

#include "String.h"

// The message for path after a failed read on this thread (GetVectorReadError
// and GetVectorReadBound); the reason also goes to the run log, after what.
CString VectorReadRefusal(const CString& path, const wchar_t* what);
