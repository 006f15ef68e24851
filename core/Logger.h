// The process-wide run log: "Log/YYYYMMDD/run.log" in the program folder, one
// stamped line per message, filtered by level, with a daily removal of old
// day folders.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "String.h"
#include "WinTypes.h"

class CLogger {
public:
    // The one instance, made on first use from any thread. It is never
    // destroyed, so lines logged by other objects' destructors at exit are
    // safe; it holds nothing that needs flushing.
    static CLogger* Instance();

    // Reads ILOGLEVEL and ILOGLEAVEDAY of section SYSPAR in
    // "config/KvtCAD.cfg" of the program folder. Public for tests, which make
    // their own loggers on a temporary program folder.
    CLogger();
    ~CLogger();
    CLogger(const CLogger&) = delete;
    CLogger& operator=(const CLogger&) = delete;

    // Formats printf-style (wide) and writes one line when level is at most
    // the configured level. Messages are cut at 2046 characters.
    void Log(int level, const wchar_t* format, ...);
    // Writes text unchanged at level 2, without length limit.
    void LogText(const wchar_t* text);

    // The settings command: the level, and the retention by index 0 to 4
    // (1, 7, 15, 30, 99999 day folders); another index leaves it unchanged.
    void SetLevel(int level);
    void SetLeaveDayIndex(int index);
    int GetLevel() const;
    int GetLeaveDays() const;
    // Day folders kept for an index, or -1 outside the table.
    static int LeaveDaysOfIndex(int index);

    CString GetLogFolder() const { return m_strLogDir; }

private:
    void WriteLine(const std::wstring& message);
    void CleanUp(const CString& todayName);

    HANDLE m_hLock = nullptr;  // unnamed auto-reset event serialising whole lines
    CString m_strLogDir;
    std::atomic<int> m_nLevel{2};
    std::atomic<int> m_nLeaveDays{99999};
    bool m_bCleaned = false;
    int64_t m_tLastClean = 0;
};
