// The drawing library's modules beside the program (libOrvDraw*.so): each
// brings in a library that only some drawings need (qpdf, Qt Sql, zint,
// dxflib), so it is loaded at its first use instead of at every start.
#pragma once

// The named entry of the module file (e.g. "libOrvDrawSql.so"), loaded once;
// nullptr when the module or its entry cannot be found.
void* DrawModuleEntry(const char* fileName, const char* entry);

template <class Fn>
Fn DrawModuleFunction(const char* fileName, const char* entry)
{
    return reinterpret_cast<Fn>(DrawModuleEntry(fileName, entry));
}
