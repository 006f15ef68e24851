// The kinds of files a document opens, by the final extension (case ignored):
// its own drawings, and every vector file a reader of the drawing library takes.
#pragma once

#include "String.h"
#include "VectorReaders.h"

enum DOC_FILE_KIND { DOCFILE_UNKNOWN = 0, DOCFILE_NATIVE, DOCFILE_VECTOR };

DOC_FILE_KIND GetDocFileKind(const CString& path);
// The vector files' part of a file dialog's filter in the user's language:
// "Vector files|*.dxf;...|", then with bEachFormat one entry per reader
// ("DXF file|*.dxf|..."). The caller ends the filter with "|".
CString GetVectorFileFilter(bool bEachFormat);
