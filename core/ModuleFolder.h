// The folder that configuration and run-log paths start from, with a trailing
// "/": the running program's folder, or, in the copy of this code compiled
// into a shared library (KVT_CORE_LIBRARY_COPY), the folder of that library
// file, which lies beside the program.
#pragma once

#include "String.h"

CString CoreProgramFolder();

// Test seam only: makes CoreProgramFolder return folder (a trailing "/" is
// added when missing) so a test can work in a temporary program folder. An
// empty text restores the real folder.
void SetCoreProgramFolderForTests(const CString& folder);
