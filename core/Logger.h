// The process-wide run log: "Log/YYYYMMDD/run.log" in the program folder, one
// stamped line per message, filtered by level, with a daily removal of old
// day folders and a cap on a day's file size.
//
// A line is written by its caller before Log returns: nothing is held back
// in the process, so a crash or a kill loses no line already logged (the
// disk's own cache is not flushed). The day's file stays open (append mode,
// one write per line, so lines of other processes never tear it) and is
// opened again when the day changes or when it was removed or replaced. Only
// a regular file is: a pipe, device or link where the day's file goes is
// never waited on, its lines are dropped and standard error says so once. A
// caller waits for another's line at most 10 s (a stalled disk); a line
// dropped so is counted, and the count is written with the next line.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "String.h"
#include "WinTypes.h"

class CLogger {
public:
    // The one instance, made on first use from any thread. It is never
    // destroyed, so lines logged by other objects' destructors at exit are
    // written all the same.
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
    // one notice is written and the day's further lines are dropped, but
    // warnings and errors (level WARNING_LEVEL and below), which go on up to
    // twice the cap.
    int64_t GetMaxDayBytes() const { return m_nMaxDayBytes; }
    static constexpr int DEFAULT_DAY_MAX_MB = 200;
    static constexpr int WARNING_LEVEL = 1;

    CString GetLogFolder() const { return m_strLogDir; }

private:
    // The message in the file's code page with its line ends; stamped and
    // written in the caller's turn.
    void WriteLine(int level, const std::wstring& message);
    // Waits up to ms for the turn to write (one caller at a time); false
    // when another kept it so long. EndTurn gives it to the next.
    bool TakeTurn(unsigned ms);
    void EndTurn();
    // In the turn: the stamped line added to out, the day's file open.
    void AppendLine(int64_t utcMs, int level, const std::string& text, std::string& out);
    void CleanUp(const CString& todayName);
    // In the turn: the day's file open; false when it cannot be opened.
    bool OpenDayFile(const CString& dayName);
    void CloseDayFile();
    // Adds bytes of a line of level to out within the day's cap; false when dropped.
    bool AddWithinCap(const std::string& bytes, const std::string& stamp, int level, std::string& out);
    void WriteOut(std::string& out);

    // Lines that found no turn within the wait, not yet noted in the file.
    std::atomic<uint64_t> m_nDropped{0};

    // The turn: one line at a time, and the file's state below. A flag
    // under a mutex rather than a timed mutex, whose timed wait some thread
    // checkers cannot follow.
    std::mutex m_turnLock;
    std::condition_variable m_turnFree;
    bool m_bTurnTaken = false;
    CString m_strLogDir;
    std::atomic<int> m_nLevel{2};
    std::atomic<int> m_nLeaveDays{99999};
    bool m_bCleaned = false;
    int64_t m_tLastClean = 0;
    int64_t m_nMaxDayBytes = 0;
    int m_nFd = -1;                   // the day's file, O_APPEND
    CString m_strFileDay;             // the day it belongs to
    int64_t m_nFileBytes = 0;         // its size at the last line
    uint64_t m_tFileCheck = 0;        // GetTickCount64 of the last look at its path
    uint64_t m_tLinkCheck = 0;        // and of the last look whether it was removed
    bool m_bCapReached = false;       // the day's notice is written
    bool m_bWarnCapped = false;       // and the one for warnings and errors
    bool m_bUnwritableNoted = false;  // said that the day's file cannot be opened
};
