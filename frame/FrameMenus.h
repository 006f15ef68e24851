// The menus of the main window: the one without a document (resource 110)
// and the document menus of the languages, item texts from the UI-text table.
#pragma once

#include "Menu.h"

namespace kvt::frame {

// Resource id of the menu shown while no document is open.
constexpr UINT kNoDocumentMenuId = 110;

std::vector<MenuItemDef> NoDocumentMenu();
// The language's document menu; 111, 576, 577 and 578 carry the image library.
std::vector<MenuItemDef> DocumentMenu(UINT menuId);

// Registers the menu under the id unless the application registered one.
void RegisterNoDocumentMenu(UINT menuId = kNoDocumentMenuId);
void RegisterDocumentMenu(UINT menuId);
// The document menu the template uses (0 before a template registered one).
UINT DocumentMenuId();

}  // namespace kvt::frame
