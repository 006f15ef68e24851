#include "ModuleFolder.h"

#include <mutex>

#include "Files.h"

namespace {
// Made on first use: a library's static initialiser may ask for the folder
// before this file's globals would have been constructed.
struct TestFolder {
    std::mutex lock;
    CString folder;
};
TestFolder& Override()
{
    static TestFolder s_override;
    return s_override;
}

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
        TestFolder& o = Override();
        std::lock_guard<std::mutex> guard(o.lock);
        if (!o.folder.IsEmpty())
            return o.folder;
    }
    static const CString s_folder = FolderOfModule();
    return s_folder;
}

void SetCoreProgramFolderForTests(const CString& folder)
{
    TestFolder& o = Override();
    std::lock_guard<std::mutex> guard(o.lock);
    o.folder = folder;
    if (!o.folder.IsEmpty() && o.folder[o.folder.GetLength() - 1] != L'/')
        o.folder += L'/';
}
