#include "DrawModule.h"

#include <dlfcn.h>
#include <limits.h>

#include <map>
#include <mutex>
#include <string>

#include "CodePage.h"
#include "Files.h"

namespace {

// The folder of the loaded library named name ("" when it is not loaded).
std::string LoadedLibraryFolder(const char* name)
{
    void* h = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!h)
        return {};
    char origin[PATH_MAX] = {};
    const bool ok = dlinfo(h, RTLD_DI_ORIGIN, origin) == 0;
    dlclose(h);
    return ok ? std::string(origin) : std::string();
}

// Beside the program, else beside the platform library (a test or benchmark
// program lives in a folder of its own). Looked for by path, never by the
// search path: a sanitizer's dlopen would not search the program's run path.
void* LoadModule(const char* fileName)
{
    std::string program = kvt::WideToUtf8Str(kvt::ModuleFileOfAddress(reinterpret_cast<const void*>(&DrawModuleEntry)));
    program = program.substr(0, program.rfind('/'));
    for (const std::string& folder : {program, LoadedLibraryFolder("libKvtPlatform.so")})
        if (!folder.empty())
            if (void* module = dlopen((folder + '/' + fileName).c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;
    return nullptr;
}

}  // namespace

void* DrawModuleEntry(const char* fileName, const char* entry)
{
    // A module that failed to load is not looked for again.
    static std::mutex s_mutex;
    static std::map<std::string, void*> s_modules;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_modules.find(fileName);
    if (it == s_modules.end())
        it = s_modules.emplace(fileName, LoadModule(fileName)).first;
    return it->second ? dlsym(it->second, entry) : nullptr;
}
