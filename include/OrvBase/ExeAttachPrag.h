// The base library's program launcher: starts a program, or opens a file
// with the program the desktop assigns to it. False when neither works.
#pragma once

#include "String.h"

bool ExeAttachPrag(const CString& path);

// Opens an HTML document at its named anchor (the part after '#') in the
// desktop's browser. False when the file is missing or nothing opens it.
bool OpenDocumentPage(const CString& path, const CString& anchor);
