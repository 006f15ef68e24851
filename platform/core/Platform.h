// Umbrella header of the platform core.
#pragma once

#include "WinTypes.h"
#include "Format.h"
#include "CodePage.h"
#include "String.h"
#if __has_include("Kernel.h")
#include "Kernel.h"
#endif
#if __has_include("SysTime.h")
#include "SysTime.h"
#endif
#if __has_include("Files.h")
#include "Files.h"
#endif
#if __has_include("Profile.h")
#include "Profile.h"
#endif
