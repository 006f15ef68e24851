/*
 * Evaluates the command line once, on the first Instance call, and keeps the path and device id
 * until Release. When the rule fails both strings stay empty, which is what the start-up tests
 * before binding a document.
 */
#include "CmdLineArgs.h"

#include <sys/stat.h>

#include <cwctype>
#include <memory>

#include "CodePage.h"
#include "WinApp.h"

namespace {
std::unique_ptr<CCmdLineArgs> g_holder;
}

CCmdLineArgs* CCmdLineArgs::Instance()
{
    if (!g_holder) {
        g_holder = std::make_unique<CCmdLineArgs>();
        if (CWinApp* app = AfxGetApp())
            Evaluate(app->GetArgs(), g_holder->m_strDocPath, g_holder->m_strDevId);
    }
    return g_holder.get();
}

void CCmdLineArgs::Release()
{
    g_holder.reset();
}

bool CCmdLineArgs::Evaluate(const std::vector<std::wstring>& args, std::wstring& docPath, std::wstring& devId)
{
    docPath.clear();
    devId.clear();
    // The program itself counts as the first of the three.
    if (args.size() != 3)
        return false;
    const std::wstring& path = args[1];
    struct stat st {};
    if (path.empty() || stat(kvt::WideToUtf8Str(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    // The last dot of the whole path is used: "Part.QDXX" gives ".qdxx", while "/a.b/part" gives
    // ".b/part" and is refused.
    const size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos)
        return false;
    std::wstring ext = path.substr(dot);
    for (wchar_t& c : ext)
        c = (wchar_t)std::towlower(c);
    if (ext != L".qdx" && ext != L".qdxx")
        return false;
    docPath = path;
    devId = args[2];
    return true;
}
