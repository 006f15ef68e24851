// The interface looks of the frame (system parameter "look index"): the Qt
// style and the palette of each.
#pragma once

#include <QPalette>
#include <QString>

namespace kvt::frame {

// 0 Windows 7, 1 classic Windows, 2 and 3 two Visual Studio looks, 4 and 5
// two Office looks, 6 silver, 7 obsidian black, 8 aqua; any other index is
// luna blue.
QString AppLookStyleName(int nLook);
QPalette AppLookPalette(int nLook);

}  // namespace kvt::frame
