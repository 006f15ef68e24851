// Umbrella header of the platform core.
#pragma once

#include "CodePage.h"
#include "File.h"
#include "Files.h"
#include "Format.h"
#include "Kernel.h"
#include "MessageQueueTarget.h"
#include "Messages.h"
#include "Profile.h"
#include "String.h"
#include "SysTime.h"
#include "WinTypes.h"
