#include "DocFileKind.h"

namespace {

struct tagFileKindRow {
    const wchar_t* ext;
    DOC_FILE_KIND kind;
};

const tagFileKindRow kFileKinds[] = {
    {L".qdx", DOCFILE_NATIVE}, {L".qdxx", DOCFILE_NATIVE}, {L".dxf", DOCFILE_VECTOR}, {L".svg", DOCFILE_VECTOR},
    {L".plt", DOCFILE_VECTOR}, {L".ai", DOCFILE_VECTOR},   {L".gbr", DOCFILE_VECTOR}, {L".cs", DOCFILE_VECTOR},
    {L".gbx", DOCFILE_VECTOR}, {L".274x", DOCFILE_VECTOR}, {L".di", DOCFILE_VECTOR},  {L".gbl", DOCFILE_VECTOR},
    {L".gbo", DOCFILE_VECTOR}, {L".gbs", DOCFILE_VECTOR},  {L".gko", DOCFILE_VECTOR}, {L".gtl", DOCFILE_VECTOR},
    {L".gto", DOCFILE_VECTOR}, {L".gts", DOCFILE_VECTOR},  {L".txt", DOCFILE_VECTOR},
};

}  // namespace

CString GetFileExtLower(const CString& path)
{
    const int slash = path.ReverseFind(L'/');
    const int dot = path.ReverseFind(L'.');
    if (dot < 0 || dot < slash)
        return CString();
    CString ext = path.Mid(dot);
    ext.MakeLower();
    return ext;
}

DOC_FILE_KIND GetDocFileKind(const CString& path)
{
    const CString ext = GetFileExtLower(path);
    for (const tagFileKindRow& row : kFileKinds)
        if (ext == row.ext)
            return row.kind;
    return DOCFILE_UNKNOWN;
}

CString GetDocFilePatterns(DOC_FILE_KIND kind)
{
    CString patterns;
    for (const tagFileKindRow& row : kFileKinds)
        if (row.kind == kind)
            patterns += (patterns.IsEmpty() ? L"*" : L";*") + CString(row.ext);
    return patterns;
}
