// Button pictures of the frame's toolbars: a small badge with the initials
// of the command's UI text (the bitmaps of the resources are ours to draw).
#pragma once

#include "WinTypes.h"

class CMFCToolBar;

// Gives every button of the bar the picture of its command.
void SetToolBarIcons(CMFCToolBar& bar);
