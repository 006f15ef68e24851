// The base library's program launcher: starts a program, or opens a file
// with the program the desktop assigns to it. False when neither works.
#pragma once

#include "String.h"

bool ExeAttachPrag(const CString& path);
