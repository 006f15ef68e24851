// Umbrella header of the platform core.
#pragma once

#include "WinTypes.h"
#include "Format.h"
#include "CodePage.h"
#include "String.h"
#include "Kernel.h"
#include "SysTime.h"
#include "Files.h"
#include "Profile.h"
#include "File.h"
#include "Messages.h"
#include "MessageQueueTarget.h"
