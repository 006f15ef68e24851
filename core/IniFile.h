// One configuration file held in memory as sections of key/value texts, with
// a fall-back to its copy in "AutoSave" when the file is missing or cut short.
//
// On disk: ANSI code page, CR LF line ends, "[FileBegin]" first and
// "[FileEnd]" last, sections and keys in ascending order of their lower-case
// names, "key=value" lines split at their first "="; a line break inside a
// name or value is written as a blank. A zero byte marks a damaged file: it
// loads whole but never counts as complete.
//
// Bytes the code page cannot read are kept and written back as they were.
// Callers see them as U+FFFD, or, where UTF-8 is in use, a name or value
// whose bytes are no UTF-8 but whole GBK as GBK text (names are found by
// it too, unless the file holds the same name in UTF-8 as well: that one is
// found, and both lines are kept). Setting a value back as it was read
// keeps its bytes.
//
// A file that is missing or empty, with no backup copy either, starts as a
// new file in this format (loaded, no sections). A file that cannot be read
// otherwise, and an object that never parsed, work as a plain INI file
// through the profile functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "String.h"
#include "WinTypes.h"

class CIniFile {
public:
    // Bounds of what a load reads: a larger file is not read (as if
    // unreadable), a longer line is ignored; both are logged.
    static constexpr size_t kMaxFileBytes = 16u << 20;
    static constexpr size_t kMaxLineChars = 64u << 10;

    // Not loaded, no path: the owner sets the path and parses.
    CIniFile();
    // Loads program folder + name, falling back to "AutoSave/" + name beside it.
    explicit CIniFile(CString name);
    // Saves when a setter changed something since the last load or save,
    // except "config/KvtCustom.cfg", "config/ZdcPar.cfg" and
    // "config/DlgPar.cfg", which are written only by an explicit Save.
    virtual ~CIniFile();

    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;

    // Appends the whole file as wide text, bytes the code page cannot read
    // as U+DC80..U+DCFF (never to be shown); false when it cannot be read.
    bool ReadRaw(CString& text);
    // 1 = complete, 0 = read but without "[FileEnd]", -1 = unreadable or empty
    // (the maps are then left as they were).
    int Parse();
    // Writes the maps to the path through a temporary file renamed over the
    // old one, so a failed write never damages the file. False when not
    // loaded or when writing fails (logged at level 1).
    bool Save();

    void SetString(CString section, CString key, CString value);
    void SetInt(CString section, CString key, int value);
    void SetFloat(CString section, CString key, float value);
    CString GetString(CString section, CString key, CString def);
    int GetInt(CString section, CString key, int def);
    float GetFloat(CString section, CString key, float def);

    CString GetPath() const;
    void SetPath(const CString& path);
    bool IsLoaded() const;
    // A setter changed a value since the last load or successful save.
    bool IsChanged() const;

private:
    typedef std::map<std::wstring, std::pair<CString, CString>> KeyMap;
    typedef std::map<std::wstring, std::pair<CString, KeyMap>> SectionMap;

    void LoadWithBackup();
    void SetValue(const CString& section, const CString& key, const CString& value);
    // The stored text, or false when the section or key is missing.
    bool FindValue(const CString& section, const CString& key, CString& value) const;
    bool IsSavedOnlyOnRequest() const;

    CString m_strExeDir;
    CString m_strPath;
    HANDLE m_hLock = nullptr;  // unnamed auto-reset event around loads and saves
    bool m_bLoaded = false;
    // Changes made by setters, and how many of them the file holds: a change
    // made while a save is writing stays unsaved.
    uint64_t m_nChanges = 0;
    uint64_t m_nSavedChanges = 0;
    SectionMap m_mapSections;
    mutable std::mutex m_mapLock;  // the maps, the flags and the path, between threads
};
