// The process-wide run log: "Log/YYYYMMDD/run.log" in the program folder, one
// stamped line per message, filtered by level, with a daily removal of old
// day folders and a cap on a day's file size.
//
// The day's file stays open (append mode, one write per line, so lines of
// other threads and processes never tear it); it is opened again when the
// day changes or when the file was removed or replaced.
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
    // safe; it holds nothing that needs flushing (each line is written at once).
    static CLogger* Instance();

    // Reads ILOGLEVEL, ILOGLEAVEDAY and ILOGDAYMAXMB of section SYSPAR in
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
    // The cap on a day's file in bytes (0: none). When a line would pass it,
    // one notice is written and the day's further lines are dropped.
    int64_t GetMaxDayBytes() const { return m_nMaxDayBytes; }
    static constexpr int DEFAULT_DAY_MAX_MB = 200;

    CString GetLogFolder() const { return m_strLogDir; }

private:
    void WriteLine(const std::wstring& message);
    void CleanUp(const CString& todayName);
    // With the lock held: the day's file open; false when it cannot be opened.
    bool OpenDayFile(const CString& dayName);
    void CloseDayFile();
    // With the lock held: writes bytes within the day's cap; false when dropped.
    bool WriteWithinCap(const std::string& bytes, const std::string& stamp);

    HANDLE m_hLock = nullptr;  // unnamed auto-reset event serialising whole lines
    CString m_strLogDir;
    std::atomic<int> m_nLevel{2};
    std::atomic<int> m_nLeaveDays{99999};
    bool m_bCleaned = false;
    int64_t m_tLastClean = 0;
    int64_t m_nMaxDayBytes = 0;
    int m_nFd = -1;              // the day's file, O_APPEND
    CString m_strFileDay;        // the day it belongs to
    int64_t m_nFileBytes = 0;    // its size at the last line
    uint64_t m_tFileCheck = 0;   // GetTickCount64 of the last look at its path
    uint64_t m_tLinkCheck = 0;   // and of the last look whether it was removed
    bool m_bCapReached = false;  // the day's notice is written
};
