// A stand-in for the network-card library: a shared library holding its own
// copy of the core, asked from outside where its program folder is.
#include <cwchar>

#include "Logger.h"
#include "ModuleFolder.h"

extern "C" __attribute__((visibility("default"))) void ProbeCoreProgramFolder(wchar_t* buffer, int size)
{
    std::wcsncpy(buffer, CoreProgramFolder().GetString(), size - 1);
    buffer[size - 1] = 0;
}

extern "C" __attribute__((visibility("default"))) const void* ProbeLoggerInstance()
{
    return CLogger::Instance();
}

// A line logged by a logger of the library copy bound to folder at the first
// call; like the library's own, it lives on.
extern "C" __attribute__((visibility("default"))) void ProbeLogInFolder(const wchar_t* folder, const wchar_t* text)
{
    SetCoreProgramFolderForTests(folder);
    static CLogger* const s_log = new CLogger;
    s_log->LogText(text);
}
