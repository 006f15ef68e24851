// CCmdLineArgs: a document path and a device id given on the command line
// (program, path, device id), so the start-up can bind that document to
// its marking card.
#pragma once

#include <string>
#include <vector>

class CCmdLineArgs {
public:
    // The holder, made on first use from the application's command line.
    static CCmdLineArgs* Instance();
    static void Release();
    // The rule: exactly three arguments, argument 1 an existing file (not a
    // folder) whose extension, lower-cased, is ".qdx" or ".qdxx".
    static bool Evaluate(const std::vector<std::wstring>& args, std::wstring& docPath, std::wstring& devId);

    std::wstring m_strDocPath;
    std::wstring m_strDevId;
};
