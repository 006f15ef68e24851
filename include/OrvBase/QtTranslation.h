// Qt's own texts (standard buttons of message boxes, the file dialog, the
// edit fields' context menus) in the language of the program's table.
#pragma once

#include "String.h"

// Loads the Qt catalogue the language table names under "IDS_QT_TRANSLATION"
// (e.g. "qtbase_zh_CN"; empty for English) from Qt's translation folder.
// False when it names one that cannot be loaded.
bool InstallQtTranslation();
