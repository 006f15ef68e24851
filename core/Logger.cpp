#include "Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "CodePage.h"
#include "CommonFunc.h"
#include "Files.h"
#include "Format.h"
#include "IniFile.h"
#include "ModuleFolder.h"
#include "PosixIo.h"
#include "SysTime.h"

namespace {
// How long a caller waits for its turn to write.
const DWORD kLogWaitMs = 10000;
const size_t kMaxMessage = 2046;  // a 2047-character buffer with its terminating zero
const int64_t kCleanUpPeriod = 86400;
const int kLeaveDays[] = {1, 7, 15, 30, 99999};

int64_t SecondsOf(int64_t utcMs)
{
    return utcMs >= 0 ? utcMs / 1000 : -((-utcMs + 999) / 1000);
}

// Day folders are the only ones the clean-up touches: "%04d%02d%02d".
bool IsDayFolderName(const std::string& name)
{
    return name.size() == 8 && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Every lone LF becomes CR LF, as a text-mode file on Windows writes it.
std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    out.reserve(text.size() + 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

// How often a line looks whether the open file is still the one its path
// names (a file renamed away and replaced).
const uint64_t kFileCheckMs = 1000;
// How often a line looks whether the open file was removed.
const uint64_t kLinkCheckMs = 100;

// "[yyyy-mm-dd hh:mm:ss.mmm]" without the general formatter: it is on every line.
std::wstring Stamp(const SYSTEMTIME& st)
{
    wchar_t buf[] = L"[0000-00-00 00:00:00.000]";
    auto put = [&buf](int pos, int digits, unsigned value) {
        for (int i = digits - 1; i >= 0; --i, value /= 10)
            buf[pos + i] = static_cast<wchar_t>(L'0' + value % 10);
    };
    put(1, 4, st.wYear % 10000);
    put(6, 2, st.wMonth % 100);
    put(9, 2, st.wDay % 100);
    put(12, 2, st.wHour % 100);
    put(15, 2, st.wMinute % 100);
    put(18, 2, st.wSecond % 100);
    put(21, 3, st.wMilliseconds % 1000);
    return buf;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The day's file for appending, only when it is a regular file: anyone who
// may write the log folder can put a pipe, a device or a link there, and an
// open of a pipe waits for a reader for ever. Never waits; -1 with why.
int OpenRegularForAppend(const std::string& path, std::string& why)
{
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0666);
    const int err = errno;
    struct stat st {};
    if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    if (fd >= 0)
        close(fd);
    if (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        why = S_ISLNK(st.st_mode)    ? "it is a symbolic link"
              : S_ISFIFO(st.st_mode) ? "it is a pipe"
                                     : "it is not a regular file";
    else
        why = std::strerror(fd >= 0 ? EINVAL : err);
    return -1;
}
}  // namespace

namespace {
// The logger this thread is constructing: its settings file may log damage
// while it is read, and those lines go to the logger being made.
thread_local CLogger* t_pBuilding = nullptr;
}  // namespace

CLogger* CLogger::Instance()
{
    if (t_pBuilding)
        return t_pBuilding;
    static CLogger* const s_instance = new CLogger;
    return s_instance;
}

CLogger::CLogger()
{
    m_strLogDir = CoreProgramFolder() + L"Log/";
    m_tLastClean = SecondsOf(kvt::NowUtcMs());
    CLogger* const outer = t_pBuilding;
    t_pBuilding = this;
    CIniFile ini(L"config/KvtCAD.cfg");
    t_pBuilding = outer;
    m_nLevel = ini.GetInt(L"SYSPAR", L"ILOGLEVEL", 2);
    const int days = LeaveDaysOfIndex(ini.GetInt(L"SYSPAR", L"ILOGLEAVEDAY", 4));
    m_nLeaveDays = days > 0 ? days : kLeaveDays[4];
    const int maxMb = ini.GetInt(L"SYSPAR", L"ILOGDAYMAXMB", DEFAULT_DAY_MAX_MB);
    m_nMaxDayBytes = maxMb > 0 ? static_cast<int64_t>(maxMb) * 1024 * 1024 : 0;
}

CLogger::~CLogger()
{
    TakeTurn(kLogWaitMs);
    CloseDayFile();
}

bool CLogger::TakeTurn(unsigned ms)
{
    std::unique_lock<std::mutex> lock(m_turnLock);
    if (!m_turnFree.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_bTurnTaken; }))
        return false;
    m_bTurnTaken = true;
    return true;
}

void CLogger::EndTurn()
{
    {
        std::lock_guard<std::mutex> lock(m_turnLock);
        m_bTurnTaken = false;
    }
    m_turnFree.notify_one();
}

int CLogger::LeaveDaysOfIndex(int index)
{
    return index >= 0 && index < static_cast<int>(std::size(kLeaveDays)) ? kLeaveDays[index] : -1;
}

void CLogger::SetLevel(int level)
{
    m_nLevel = level;
}

void CLogger::SetLeaveDayIndex(int index)
{
    const int days = LeaveDaysOfIndex(index);
    if (days > 0)
        m_nLeaveDays = days;
}

int CLogger::GetLevel() const
{
    return m_nLevel;
}

int CLogger::GetLeaveDays() const
{
    return m_nLeaveDays;
}

void CLogger::Log(int level, const wchar_t* format, ...)
{
    if (level > m_nLevel || !format)
        return;
    va_list args;
    va_start(args, format);
    std::wstring message = kvt::FormatV(format, args);
    va_end(args);
    if (message.size() > kMaxMessage)
        message.resize(kMaxMessage);
    WriteLine(level, message);
}

void CLogger::LogText(const wchar_t* text)
{
    if (2 > m_nLevel || !text)
        return;
    WriteLine(2, text);
}

void CLogger::WriteLine(int level, const std::wstring& message)
{
    // Converted before the wait, so other callers wait only for the write.
    const std::string text = kvt::WideToAnsiStr(WithCrLf(message) + L"\r\n");
    if (!TakeTurn(kLogWaitMs)) {
        m_nDropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    struct TurnEnd {
        CLogger* pLogger;
        ~TurnEnd() { pLogger->EndTurn(); }
    } turnEnd{this};
    // Stamped once its turn came, so the file's lines are in time order.
    const int64_t utcMs = kvt::NowUtcMs();
    std::string out;
    if (const uint64_t dropped = m_nDropped.exchange(0, std::memory_order_relaxed)) {
        const std::wstring notice =
            kvt::Format(L"%llu lines were lost: the run log could not be written for %u s\r\n",
                        static_cast<unsigned long long>(dropped), static_cast<unsigned>(kLogWaitMs / 1000));
        AppendLine(utcMs, WARNING_LEVEL, kvt::WideToAnsiStr(notice), out);
    }
    AppendLine(utcMs, level, text, out);
    WriteOut(out);
}

void CLogger::AppendLine(int64_t utcMs, int level, const std::string& text, std::string& out)
{
    SYSTEMTIME st;
    kvt::UtcMsToLocalTime(utcMs, st);
    const std::wstring stamp = Stamp(st);
    const CString dayName = stamp.substr(1, 4) + stamp.substr(6, 2) + stamp.substr(9, 2);
    // Opening makes today's folder, which the clean-up counts.
    const bool bOpen = OpenDayFile(dayName);
    const int64_t now = SecondsOf(utcMs);
    if (!m_bCleaned) {
        CleanUp(dayName);
        m_tLastClean = now;
        m_bCleaned = true;
    } else if (m_tLastClean + kCleanUpPeriod < now) {
        m_bCleaned = false;  // the next line cleans up
    }
    if (bOpen) {
        const std::string stampBytes = kvt::WideToAnsiStr(stamp);
        AddWithinCap(stampBytes + text, stampBytes, level, out);
    }
}

bool CLogger::OpenDayFile(const CString& dayName)
{
    const CString path = m_strLogDir + dayName + L"/run.log";
    const uint64_t tick = GetTickCount64();
    if (m_nFd >= 0 && dayName == m_strFileDay) {
        // Look at the file now and then, not for every line. A removed file
        // has no links left; its size counts the lines of other processes too.
        if (tick - m_tLinkCheck < kLinkCheckMs)
            return true;
        m_tLinkCheck = tick;
        struct stat held {};
        if (fstat(m_nFd, &held) == 0 && held.st_nlink > 0) {
            m_nFileBytes = static_cast<int64_t>(held.st_size);
            if (tick - m_tFileCheck < kFileCheckMs)
                return true;
            m_tFileCheck = tick;
            struct stat onDisk {};
            if (stat(kvt::FsPath(path).c_str(), &onDisk) == 0 && SameFile(onDisk, held))
                return true;
        }
    }
    // A new day, or the file was removed or replaced: its path again.
    if (dayName != m_strFileDay)
        m_bCapReached = m_bWarnCapped = false;
    CloseDayFile();
    CreateDirectoryTree(m_strLogDir + dayName + L"/");
    std::string why;
    m_nFd = OpenRegularForAppend(kvt::FsPath(path), why);
    if (m_nFd < 0) {
        // The program goes on without a file log; it says so once, where
        // someone starting it looks.
        if (!m_bUnwritableNoted)
            std::fprintf(stderr, "%s: the run log %s cannot be written (%s): lines are dropped until it can\n",
                         program_invocation_short_name, kvt::FsPath(path).c_str(), why.c_str());
        m_bUnwritableNoted = true;
        return false;
    }
    m_bUnwritableNoted = false;
    struct stat st {};
    m_nFileBytes = fstat(m_nFd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
    m_strFileDay = dayName;
    m_tFileCheck = m_tLinkCheck = tick;
    return true;
}

void CLogger::CloseDayFile()
{
    if (m_nFd >= 0)
        close(m_nFd);
    m_nFd = -1;
}

bool CLogger::AddWithinCap(const std::string& bytes, const std::string& stamp, int level, std::string& out)
{
    const int64_t size = static_cast<int64_t>(bytes.size());
    auto note = [&](const std::string& text) {
        out += stamp + text + "\r\n";
        m_nFileBytes += static_cast<int64_t>(stamp.size() + text.size() + 2);
    };
    if (m_nMaxDayBytes > 0 && m_nFileBytes + size > m_nMaxDayBytes && !m_bCapReached) {
        m_bCapReached = true;
        note(
            kvt::FormatA("run.log reached its cap of %lld MB (ILOGDAYMAXMB): the day's further lines are dropped "
                         "but for warnings and errors",
                         static_cast<long long>(m_nMaxDayBytes / (1024 * 1024))));
    }
    if (m_bCapReached) {
        // A flood of routine lines must not hide the refusals and failures
        // that follow it; twice the cap still bounds the disk taken.
        if (level > WARNING_LEVEL)
            return false;
        if (m_nFileBytes + size > 2 * m_nMaxDayBytes) {
            if (!m_bWarnCapped)
                note("run.log reached twice its cap: the day's further warnings and errors are dropped");
            m_bWarnCapped = true;
            return false;
        }
    }
    out += bytes;
    m_nFileBytes += size;
    return true;
}

void CLogger::WriteOut(std::string& out)
{
    // Whole lines in one write, so lines of other writers to the file never tear it.
    if (!out.empty() && m_nFd >= 0 && !WriteAllToFd(m_nFd, out.data(), out.size()))
        CloseDayFile();  // the next line opens it again
    out.clear();
}

void CLogger::CleanUp(const CString& todayName)
{
    const std::string logDir = kvt::WideToAnsiStr(m_strLogDir.Left(m_strLogDir.GetLength() - 1).str());
    const std::string today = kvt::WideToAnsiStr(todayName.str());
    std::vector<std::string> names;
    ListSubFolders(logDir, names);
    std::vector<std::string> days;
    std::copy_if(names.begin(), names.end(), std::back_inserter(days), IsDayFolderName);
    std::sort(days.begin(), days.end());  // oldest first
    const int keep = m_nLeaveDays;
    if (static_cast<int64_t>(days.size()) <= keep)
        return;
    days.resize(days.size() - keep);
    for (const std::string& day : days) {
        if (day == today)
            continue;
        const std::string folder = logDir + "/" + day;
        std::vector<std::string> files;
        ListFilesInFolder(folder, files);
        for (const std::string& file : files)
            DeleteFileW(kvt::AnsiToWideStr(file).c_str());
        RemoveDirectoryW(kvt::AnsiToWideStr(folder).c_str());
    }
}
