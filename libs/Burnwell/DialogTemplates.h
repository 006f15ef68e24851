// Registers a dialog's template the first time one of its windows is made.
#pragma once

#include "DialogTemplate.h"

void RegisterTemplateOnce(UINT id, kvt::DialogTemplate (*make)());
