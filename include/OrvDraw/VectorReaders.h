// The vector-file readers, one row each: the final extensions a reader takes,
// the language key of its label in file dialogs and the function that reads
// the file. Import, the dynamic-file re-read, the file dialogs and their
// preview, files dropped on the main window and the remote server all choose
// here, so a new format is a reader and a row.
#pragma once

#include <string>
#include <vector>

#include "Gdiplus.h"
#include "ShapePoint.h"
#include "String.h"

class CGroupShape;

struct tagVectorReadOptions {
    bool bDxfInch = false;  // DXF coordinates are inches
    tagPOINTF ptOrigin{};   // the fixed point of a reader's rescaling (Illustrator points to millimetres)
};

// A new group (the caller owns it) with the file's figures in millimetres,
// y up; null when the file cannot be read or holds nothing
// (GetVectorReadError says why).
using VectorReadFn = CGroupShape* (*)(const CString& path, const tagVectorReadOptions& options);

struct tagVectorReader {
    std::vector<std::wstring> vecExts;  // final extensions in lower case, with the dot
    std::wstring strNameKey;            // language key of its label in file dialogs
    VectorReadFn pfnRead = nullptr;
    // Placed where its coordinates say, without the work-area check.
    bool bPlaceAsRead = false;
};

// Every reader, in the order the file dialogs list them.
const std::vector<tagVectorReader>& GetVectorReaders();
// The reader of the path's final extension (case ignored); null when none.
const tagVectorReader* FindVectorReader(const CString& path);
// Adds a reader after the others (at start-up, before files are read);
// false when it has no extension or function, or an extension is taken.
bool AddVectorReader(tagVectorReader reader);
// Takes out the reader of ext again; false when none has it.
bool RemoveVectorReader(const std::wstring& ext);
// The file read by its extension, asking nothing (for marks and hosts, where
// no one may be there to answer): a new group owned by the caller, with at
// least one shape; null otherwise.
CGroupShape* LoadVectorFileCore(const CString& path, const tagVectorReadOptions& options = {});
// The rectangle group's members had when the last read on this thread made
// them (its GetRectangle then), for a reader that bounds its shapes as it
// makes them; false when unknown. Forgotten once asked.
bool TakeVectorReadBounds(const CGroupShape* group, Gdiplus::RectF& r);
// "*.dxf;*.ai" for one reader, or for every reader with no argument.
CString GetVectorFilePatterns(const tagVectorReader* reader = nullptr);
// The final extension in lower case with its dot ("" when none).
CString GetFileExtLower(const CString& path);
