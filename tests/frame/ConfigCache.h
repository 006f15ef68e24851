// The marking manager's cache of configuration objects as the frame's tests
// see it: one CIniFile per full path, loaded on first use.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "FrameCalls.h"
#include "IniFile.h"

inline CIniFile* TestConfigFile(const CString& path) {
    static std::map<std::wstring, std::unique_ptr<CIniFile>> cache;
    std::unique_ptr<CIniFile>& file = cache[path.str()];
    if (!file) {
        file = std::make_unique<CIniFile>();
        file->SetPath(path);
        file->Parse();
    }
    return file.get();
}
