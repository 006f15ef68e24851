// The menus of the main window: the one without a document (resource 110)
// and the document menus of the languages, item texts from the UI-text table.
#pragma once

#include "Menu.h"

namespace kvt::frame {

// Resource id of the menu shown while no document is open.
constexpr UINT kNoDocumentMenuId = 110;
// The toolbar context menu: its sub-menu 0 lists the bars and panes (each
// item shows or hides one) and the customisation command.
constexpr UINT kToolBarPopupMenuId = 132;

std::vector<MenuItemDef> NoDocumentMenu();
// The language's document menu; 111, 576, 577 and 578 carry the image library.
std::vector<MenuItemDef> DocumentMenu(UINT menuId);

std::vector<MenuItemDef> ToolBarPopupMenu();

// Registers the menu under the id unless the application registered one;
// each call builds it again with the text table's texts as they are now.
void RegisterNoDocumentMenu(UINT menuId = kNoDocumentMenuId);
void RegisterToolBarPopupMenu();
// The document template loads it and its child frames show it.
void RegisterDocumentMenu(UINT menuId);

}  // namespace kvt::frame
