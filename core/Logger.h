// The process-wide run log: "Log/YYYYMMDD/run.log" in the program folder, one
// stamped line per message, filtered by level, with a daily removal of old
// day folders and a cap on a day's file size.
//
// Callers only format and queue their line; a writer thread of the logger
// stamps nothing new (each line keeps the time it was logged), writes what is
// queued in whole lines and keeps the day's file open (append mode, so lines
// of other processes never tear it). The file is opened again when the day
// changes or when it was removed or replaced. The queue is bounded: a caller
// that finds it full waits for room, so a line is lost only when the disk
// stalls for seconds, and that is written into the log.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "String.h"
#include "WinTypes.h"

class CLogger {
public:
    // The one instance, made on first use from any thread. It is never
    // destroyed, so lines logged by other objects' destructors at exit are
    // safe: at exit its queue is written out and later lines go straight to
    // the file.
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

    // Returns once every line logged before the call is in the file (or
    // when the writer has put out no line for 10 s: a stalled disk). For
    // readers of the file in this process.
    void Flush();

private:
    struct Line {
        int64_t utcMs;
        std::wstring text;
        int level = 2;
    };
    void WriteLine(int level, std::wstring message);
    void WriterLoop();
    // Writes one batch; the file's state is the writer's own (m_fileLock held).
    void WriteBatch(const std::deque<Line>& lines, uint64_t dropped);
    // Stops the writer after writing what is queued; later lines are written by their caller.
    void GoSynchronous();
    void AppendLine(const Line& line, std::string& out, CString& outDay, bool& bOpen);
    void CleanUp(const CString& todayName);
    // With the lock held: the day's file open; false when it cannot be opened.
    bool OpenDayFile(const CString& dayName);
    void CloseDayFile();
    // Adds bytes of a line of level to out within the day's cap; false when dropped.
    bool AddWithinCap(const std::string& bytes, const std::string& stamp, int level, std::string& out);
    void WriteOut(std::string& out);

    std::mutex m_queueLock;
    std::condition_variable m_queued;   // a line arrived, or stop
    std::condition_variable m_written;  // the writer took a batch, or wrote one
    std::deque<Line> m_lines;
    size_t m_nQueuedBytes = 0;
    uint64_t m_nPushed = 0;   // lines queued so far
    uint64_t m_nDone = 0;     // of them written (or dropped)
    uint64_t m_nDropped = 0;  // lines no room was found for, not yet noted in the file
    int m_nFlushWaiters = 0;  // callers of Flush: the writer stops gathering
    bool m_bStop = false;
    bool m_bSync = false;  // no writer: callers write their own line
    std::thread m_writer;
    // Lines the writer has been through: Flush waits while this moves.
    std::atomic<uint64_t> m_nLinesOut{0};

    std::mutex m_fileLock;  // the file's state below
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
    bool m_bWarnCapped = false;  // and the one for warnings and errors
};
