// Commands of the frame's marking side, and the window messages it uses.
#pragma once

#include "AppMessages.h"  // the window messages the marking side sends and handles
#include "CommandIds.h"

// The marking dialog's red-light command.
#define ID_MARKMCD_REDLIGHT 30002
