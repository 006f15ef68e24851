/*
 * Gives the folder of the running program, or of the library file holding this code, with a
 * trailing slash, unless a test has set another.
 */
#include "ModuleFolder.h"

#include <mutex>

#include "Files.h"

namespace {
std::mutex g_folderLock;
CString g_strTestFolder;

CString FolderOfModule()
{
#ifdef KVT_CORE_LIBRARY_COPY
    // The library's own copy: the folder of the library file holding this code.
    const std::wstring file = kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&FolderOfModule));
#else
    const std::wstring file = kvt::ProgramFile();
#endif
    const size_t slash = file.rfind(L'/');
    return slash == std::wstring::npos ? CString(L"./") : CString(file.substr(0, slash + 1));
}
}  // namespace

CString CoreProgramFolder()
{
    {
        std::lock_guard<std::mutex> guard(g_folderLock);
        if (!g_strTestFolder.IsEmpty())
            return g_strTestFolder;
    }
    // Worked out once, on the first call with no test folder set, and reused afterwards.
    static const CString s_folder = FolderOfModule();
    return s_folder;
}

void SetCoreProgramFolderForTests(const CString& folder)
{
    std::lock_guard<std::mutex> guard(g_folderLock);
    g_strTestFolder = folder;
    // Keeps the trailing slash callers get otherwise: /tmp/x is stored as /tmp/x/. An empty folder
    // ends the override.
    if (!g_strTestFolder.IsEmpty() && g_strTestFolder[g_strTestFolder.GetLength() - 1] != L'/')
        g_strTestFolder += L'/';
}
