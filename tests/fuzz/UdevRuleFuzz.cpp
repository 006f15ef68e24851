// A driver package file as the USB driver utility installs it: read, every
// rule checked, and written into a rules folder of its own only when it
// passes.
#include <filesystem>

#include "FuzzSupport.h"
#include "UdevRule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string rules = kvtfuzz::Folder().At("rules.d");
    std::filesystem::create_directories(rules);
    const CString path = kvtfuzz::WriteInput(".rules", data, size);
    const CUdevRule rule(kvt::Utf8ToWideStr(rules));
    if (rule.InstallFrom(path.GetString()))
        rule.Uninstall(CUdevRule::FileName());
    return 0;
}
