// The kinds of files a document opens, by the final extension (case ignored):
// one table for opening and for vector import.
#pragma once

#include "String.h"

enum DOC_FILE_KIND { DOCFILE_UNKNOWN = 0, DOCFILE_NATIVE, DOCFILE_VECTOR };

DOC_FILE_KIND GetDocFileKind(const CString& path);
// The patterns of every extension of kind, "*.dxf;*.svg;..." (a file
// dialog's filter).
CString GetDocFilePatterns(DOC_FILE_KIND kind);
// The final extension in lower case with its dot ("" when none).
CString GetFileExtLower(const CString& path);
