/*
 * Helpers for installing and removing the card's driver: they map the system version to a list of
 * driver packages, find and start the installer or main program, and remove a device node.
 * GetOsVersionCode feeds GetVersionListItems, and an index into that list selects the path in
 * ManualInfSubPath. The finders report failure through the last error and leave messages to the
 * caller, while RunProgram and RemoveCardDevice show their own message boxes.
 */
#include "DriverTools.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "CodePage.h"
#include "Files.h"
#include "Kernel.h"
#include "MsgBox.h"
#include "UiTextSource.h"
#include "Wnd.h"

extern char** environ;

// Codes rise with the version, so callers can compare them: 5.1 gives 2, 6.1 gives 6, 6.3 gives 8
// and 10.x gives 10. Minor versions beyond the known ones share 4 or 9.
int OsVersionCode(DWORD dwMajor, DWORD dwMinor)
{
    if (dwMajor <= 5)
        return dwMinor <= 2 ? (int)dwMinor + 1 : 4;
    if (dwMajor == 6)
        return dwMinor <= 3 ? (int)dwMinor + 5 : 9;
    return dwMajor == 10 ? 10 : 11;
}

// Maps the kernel release to a Windows version of the same table: 2.6.32 counts as 6.1 and gives
// 6, 3.10 as 6.3 and gives 8, 5.15 as 10.0 and gives 10. 0 means the release could not be read.
int GetOsVersionCode()
{
    struct utsname u {};
    unsigned major = 0, minor = 0;
    if (::uname(&u) != 0 || std::sscanf(u.release, "%u.%u", &major, &minor) != 2)
        return 0;
    if (major < 2 || (major == 2 && minor < 6))
        return OsVersionCode(5, 1);
    if (major == 2)
        return OsVersionCode(6, 1);
    if (major == 3)
        return OsVersionCode(6, 3);
    return OsVersionCode(10, 0);
}

// The list grows with the code and keeps its order, so an index means the same package for every
// code. Code 0 leaves the list empty and returns -1.
int GetVersionListItems(int nCode, std::vector<CString>& items)
{
    items.clear();
    int sel = -1;
    if (nCode >= 1) {
        items.push_back(L"WinXP");
        sel = 0;
    }
    if (nCode > 4) {
        items.push_back(L"Vista");
        sel = 0;
    }
    if (nCode > 5) {
        items.push_back(L"Win7");
        sel = 1;
    }
    if (nCode > 6) {
        items.push_back(L"Win8");
        items.push_back(L"Win81");
        sel = 2;
    }
    // Systems of version 10 and later get their own package.
    if (nCode >= 10) {
        items.push_back(L"Win10");
        sel = 5;
    }
    return sel;
}

CString ManualInfSubPath(int nItem)
{
    // Same order as the items of GetVersionListItems; a new package has to be added at the same
    // index in both.
    static const wchar_t* const kSub[] = {L"wxp/x64/cyusb3.inf",  L"vista/x64/cyusb3.inf", L"Win7/x64/cyusb3.inf",
                                          L"Win8/x64/cyusb3.inf", L"Win81/x64/cyusb3.inf", L"Win10/x64/cyusb3.inf"};
    if (nItem < 0 || nItem >= (int)(sizeof kSub / sizeof kSub[0]))
        return CString();
    return kSub[nItem];
}

// An unset or empty variable falls back to /opt. strFolder is filled even when the result is
// false, so a message can name the folder.
bool GetProgramFilesX86(CString& strFolder)
{
    const char* env = std::getenv("KVT_PROGRAM_FILES_X86");
    strFolder = (env && *env) ? kvt::Utf8ToWideStr(env).c_str() : L"/opt";
    if (!PathIsDirectoryW(strFolder)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

// Rebuilds the path part by part, which also drops doubled and trailing slashes: "/opt/x64/tool/"
// becomes "/opt/tool". If nothing is left, "/x64" gives "/" and "x64" gives ".".
CString RemoveX64Folders(const CString& strFolder)
{
    // Whole path parts only: "x64tools" is a folder of its own.
    const std::wstring& in = strFolder.str();
    std::wstring out;
    size_t pos = 0;
    while (pos < in.size()) {
        size_t end = in.find(L'/', pos);
        if (end == std::wstring::npos)
            end = in.size();
        const std::wstring part = in.substr(pos, end - pos);
        if (!part.empty() && part != L"x64")
            out += (out.empty() && in[0] != L'/' ? L"" : L"/") + part;
        pos = end + 1;
    }
    if (out.empty())
        out = !in.empty() && in[0] == L'/' ? L"/" : L".";
    return CString(out);
}

// The first name that passes wins, so the order of names is the preference. The last error means
// something only when the result is empty: access denied if a candidate was there but refused,
// otherwise file not found.
CString FindProgramIn(const CString& strFolder, const std::vector<const wchar_t*>& names)
{
    SetLastError(ERROR_FILE_NOT_FOUND);
    for (const wchar_t* name : names) {
        CString path = strFolder;
        if (path.IsEmpty() || path[path.GetLength() - 1] != L'/')
            path += L'/';
        path += name;
        const std::string fs = kvt::FsPath(path);
        struct stat st {};
        if (::stat(fs.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Started with our rights, so nobody but its owner may change it.
        if (::access(fs.c_str(), X_OK) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH))) {
            SetLastError(ERROR_ACCESS_DENIED);
            continue;
        }
        return path;
    }
    return CString();
}

CString FindDriverInstaller(const CString& strFolder)
{
    return FindProgramIn(strFolder, {L"CypressDriverInstaller.exe", L"CypressDriverInstaller_1.exe"});
}

CString FindMainProgram(const CString& strFolder)
{
    return FindProgramIn(strFolder, {L"QzlApp.exe", L"OrvApp.exe", L"KvtApp"});
}

// True means the program was started; its exit status is not looked at, even with bWait.
bool RunProgram(const CString& strPath, bool bWait)
{
    const std::string path = kvt::FsPath(strPath);
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself, so err is used here and not errno. The path is
    // taken as it is, without a PATH search.
    const int err = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (err != 0) {
        CString msg;
        msg.Format(kvt::UiFormat(L"IDS_PELLWICK_START_FAILED", L"启动失败！code=%d"), (int)kvt::ErrorFromErrno(err));
        MessageBoxW(nullptr, msg, kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
        return false;
    }
    if (bWait) {
        int status = 0;
        // A signal can interrupt the wait, so it is repeated until the child ends or another error
        // comes.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

// Removes at most one node, which must match both the hardware id and devInst, so a node name that
// now belongs to other hardware is left alone. bReportSuccess silences only the success message.
bool RemoveCardDevice(CWnd* pWnd, const CUsbDeviceTree& tree, const wchar_t* pszHardwareId, const std::wstring& devInst,
                      bool bReportSuccess)
{
    const HWND owner = pWnd ? pWnd->GetSafeHwnd() : nullptr;
    std::vector<std::wstring> nodes;
    tree.GetDeviceList(nodes);
    for (const std::wstring& node : nodes) {
        const tagDevProperty id = tree.GetProperty(node, SPDRP_HARDWAREID);
        if (!id.IsData() || id.strText.CompareNoCase(pszHardwareId) != 0 || node != devInst)
            continue;
        if (!tree.RemoveDevice(node)) {
            CString msg;
            msg.Format(kvt::UiFormat(L"IDS_PELLWICK_UNINSTALL_FAILED", L"卸载失败！code=%d"), (int)GetLastError());
            MessageBoxW(owner, msg, kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
            return false;
        }
        if (bReportSuccess)
            MessageBoxW(owner, kvt::UiText(L"IDS_PELLWICK_UNINSTALLED", L"卸载成功！"),
                        kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
        return true;
    }
    MessageBoxW(owner, kvt::UiText(L"IDS_PELLWICK_NOT_FOUND", L"未找到驱动！"),
                kvt::UiText(L"IDS_PELLWICK_INFO", L"INFO"), MB_OK);
    return false;
}
