// The pictures of the frame's commands, compiled into the program: icons of
// a packaged free theme where a standard one fits (frame/icons/theme), our
// own in the same style for the drawing, editing and marking commands
// (frame/icons/kvt).
#pragma once

#include "WinTypes.h"

class CMFCToolBar;
class QIcon;

// Registers every command's picture for toolbars and menus (once).
void RegisterCommandIcons();
// The resource path of the command's picture; null when it has none.
const char* CommandIconPath(UINT nID);
// Gives every button of the bar the picture of its command, and its caption
// where it has none.
void SetToolBarIcons(CMFCToolBar& bar);
