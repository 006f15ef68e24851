// Document file types registered for the user the freedesktop way: a
// shared-mime-info package and a desktop entry that opens the files with
// the program, in the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share).
#pragma once

#include "String.h"

// extension ".qdx"; command the program's full path; iconPath a picture.
// False when a file cannot be written.
bool RegisterFileTypeForUser(const CString& extension, const CString& command, const CString& typeName,
                             const CString& iconPath, const CString& description);

// The Exec line of a desktop entry that opens one file with the program:
// the program path quoted (so a path with blanks cannot start another
// program) and the file placeholder.
CString DesktopExecLine(const CString& command);
