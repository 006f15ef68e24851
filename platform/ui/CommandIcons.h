// The pictures of commands (the role of the command manager's image map):
// toolbar buttons and menu items of a command show its picture.
#pragma once

#include <QIcon>

#include "WinTypes.h"

namespace kvt {
void SetCommandIcon(UINT nID, const QIcon& icon);
// The command's picture; a null icon when it has none.
QIcon CommandIcon(UINT nID);
}  // namespace kvt
