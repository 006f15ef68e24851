// The card's "driver package": our udev rule that gives users access to the
// card, kept as one file in the rules folder (KVT_UDEV_RULES_DIR, default
// "/etc/udev/rules.d"). Only rule lines that select the card, match on
// device keys and set no more than access (MODE, OWNER, GROUP, TAG, SYMLINK)
// are accepted, so the rule never starts a program; only our own file is
// ever deleted.
#pragma once

#include <string>

#include "String.h"
#include "WinTypes.h"

class CUdevRule {
public:
    CUdevRule();
    explicit CUdevRule(std::wstring rulesFolder);

    static std::wstring DefaultFolder();
    // The rule file's name, which stands as the package's INF name.
    static const wchar_t* FileName();
    std::wstring FilePath() const;
    const std::wstring& Folder() const { return m_folder; }

    // Our rule file is in the folder.
    bool IsInstalled() const;
    // Its modification day as "M-D-YYYY"; empty when it is not installed.
    CString GetDate() const;
    // Writes the package's rule lines as our rule. False with GetLastError:
    // ERROR_INVALID_DATA when a line runs a program, does not select the
    // card or cannot be read as a rule; the file errors otherwise.
    bool InstallFrom(const std::wstring& packageFile) const;
    // Deletes the rule named strInfName when it is ours. False with
    // GetLastError: ERROR_FILE_NOT_FOUND for a name that is not our rule,
    // ERROR_ACCESS_DENIED for a file of that name that we did not write.
    bool Uninstall(const CString& strInfName) const;

    // True when text holds rules and every one selects the card and only
    // sets access.
    static bool IsAcceptable(const std::string& text);

private:
    std::wstring m_folder;
};
