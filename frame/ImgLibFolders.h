// The image library on disk: a folder per library under the program
// folder's "ImgLib", an entry as a thumbnail (".bmp") with its drawing
// (".xml") of the same name. Names typed by users never leave the root.
#pragma once

#include <vector>

#include "String.h"

// One entry of an open library.
struct CMyDataInfo {
    CString strName;       // the thumbnail's name without ".bmp"
    CString strThumbPath;  // the thumbnail's full path
};

namespace kvt::imglib {

// programFolder + "ImgLib" (programFolder ends with a separator or not).
CString Root(const CString& programFolder);
// A library or entry name that stays one plain name inside its folder: not
// empty, at most 100 characters, no leading dot, no separators or
// characters a file name cannot hold (: * ? " < > | and control characters).
bool IsValidName(const CString& name);
// The libraries, sorted by name: folders directly inside root (links skipped).
std::vector<CString> ListLibraries(const CString& root);
// The entries of a library folder (regular ".bmp" files), sorted by name.
std::vector<CMyDataInfo> ListEntries(const CString& libraryFolder);
// The drawing file of an entry: its thumbnail path with ".xml" for ".bmp".
CString DrawingPathOf(const CMyDataInfo& entry);

enum class CreateResult { Created, Exists, Failed, BadName };
// Makes root when missing, then the library's folder.
CreateResult CreateLibrary(const CString& root, const CString& name);
// Removes the library's folder with everything in it; links inside are
// removed as links, never followed. False when it is not a library folder.
bool DeleteLibrary(const CString& root, const CString& name);

}  // namespace kvt::imglib
