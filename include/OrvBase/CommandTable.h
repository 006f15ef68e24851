// The table of the program's commands: one row per command id of
// CommandIds.h (and the class library's standard ones the program uses).
// Menus take their texts, toolbars their buttons, tips and pictures, the view
// its tool switches and the repeat command its codes from the rows; a new
// command is a row here, its handler, its texts and its test.
#pragma once

#include <span>
#include <vector>

#include "CadToolKinds.h"
#include "CommandIds.h"
#include "UiTypes.h"

// Who answers the command in the message maps.
enum class CmdOwner : unsigned char {
    Frame,       // the main frame
    ChildFrame,  // the document's child frame (rulers, grid, guides)
    View,        // the drawing view (tools, zoom, nodes, snapping)
    Document,    // the drawing document (edits on the selection)
    ObjList,     // the object list's menu
    Dialog,      // a dialog of its own (the G-code viewer)
    App,         // the application object (help, workspace)
};

// The toolbar a command's button sits on.
enum class CmdBar : unsigned char { None, Standard, Draw, Zoom, Assist, Align, NodeEdit, Sort };

struct CommandRow {
    UINT nId = 0;
    const wchar_t* pszMenuKey = nullptr;    // language key of its menu item; null: in no menu
    const wchar_t* pszTipKey = nullptr;     // its button's tip and caption; null: none
    const wchar_t* pszPromptKey = nullptr;  // the status bar's prompt for it; null: none
    const char* pszIcon = nullptr;          // resource path of its picture; null: none
    CmdOwner owner = CmdOwner::Frame;
    int nToolKind = 0;    // the CAD_TOOL_ kind it switches the view to; 0: none
    int nRepeatCode = 0;  // what the repeat command remembers of it; 0: not repeated
    int nRight = -1;      // the user right it needs (enable rule); -1: none
    CmdBar bar = CmdBar::None;
    bool bBarGroup = false;  // a separator before its button
};

// Every row, toolbar buttons in their bars' order.
std::span<const CommandRow> CommandRows();
// The row of a command; null for an id without one.
const CommandRow* FindCommand(UINT nId);
// The row of the tool command that switches to kind; null when none does.
const CommandRow* FindToolCommand(int nToolKind);
// The command that the repeat code runs again; null when none.
const CommandRow* FindRepeatCommand(int nCode);
// The highest repeat code of the table.
int MaxRepeatCode();
// The repeat code of a command, 0 when it has none.
int CommandRepeatCode(UINT nId);
// True when an open drawing answers the command (its document, view or
// child frame): without one it is greyed.
bool CommandOfDrawing(const CommandRow& row);
// The buttons of a toolbar in order, 0 for a separator.
std::vector<UINT> ToolBarButtons(CmdBar bar);
