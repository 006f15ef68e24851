// What this build of the program is: its version and the time it was
// built, as the About box and the run log's start line show them.
#pragma once

#include "String.h"

// The program's version ("5.2.0").
CString ProgramVersion();
// When this build was made, "yyyymmdd hh:mm:ss".
CString ProgramBuildTime();
// The processor architecture the program was built for ("x86_64").
CString ProgramArchitecture();
