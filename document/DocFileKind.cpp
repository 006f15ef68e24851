/*
 * Classifies paths and builds dialog filters from what the vector reader functions report, so no
 * vector extension is named here.
 */
#include "DocFileKind.h"

#include "Lang.h"

DOC_FILE_KIND GetDocFileKind(const CString& path)
{
    const CString ext = GetFileExtLower(path);
    // The native extensions are tested before any reader is asked.
    if (ext == L".qdx" || ext == L".qdxx")
        return DOCFILE_NATIVE;
    return FindVectorReader(path) ? DOCFILE_VECTOR : DOCFILE_UNKNOWN;
}

CString GetVectorFileFilter(bool bEachFormat)
{
    CLang* lang = CLang::Instance();
    CString filter = lang->GetString(L"IDS_FILTER_VECTOR") + L"|" + GetVectorFilePatterns() + L"|";
    if (bEachFormat)
        for (const tagVectorReader& reader : GetVectorReaders())
            filter += lang->GetString(reader.strNameKey.c_str()) + L"|" + GetVectorFilePatterns(&reader) + L"|";
    return filter;
}
