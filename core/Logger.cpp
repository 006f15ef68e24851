#include "Logger.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <vector>

#include "CodePage.h"
#include "CommonFunc.h"
#include "Files.h"
#include "Format.h"
#include "IniFile.h"
#include "Kernel.h"
#include "ModuleFolder.h"
#include "PosixIo.h"
#include "SysTime.h"

namespace {
const DWORD kLockWaitMs = 10000;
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

bool AppendOnce(const CString& path, const std::string& bytes)
{
    const int fd = open(kvt::FsPath(path).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // One write per line, so lines of other writers to the file never tear it.
    const bool ok = WriteAllToFd(fd, bytes.data(), bytes.size());
    close(fd);
    return ok;
}
}  // namespace

CLogger* CLogger::Instance()
{
    static CLogger* const s_instance = new CLogger;
    return s_instance;
}

CLogger::CLogger()
{
    m_hLock = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    m_strLogDir = CoreProgramFolder() + L"Log/";
    {
        CIniFile ini(L"config/KvtCAD.cfg");
        m_nLevel = ini.GetInt(L"SYSPAR", L"ILOGLEVEL", 2);
        const int days = LeaveDaysOfIndex(ini.GetInt(L"SYSPAR", L"ILOGLEAVEDAY", 4));
        m_nLeaveDays = days > 0 ? days : kLeaveDays[4];
    }
    m_tLastClean = SecondsOf(kvt::NowUtcMs());
}

CLogger::~CLogger()
{
    CloseHandle(m_hLock);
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
    WriteLine(message);
}

void CLogger::LogText(const wchar_t* text)
{
    if (2 > m_nLevel || !text)
        return;
    WriteLine(text);
}

void CLogger::WriteLine(const std::wstring& message)
{
    if (WaitForSingleObject(m_hLock, kLockWaitMs) != WAIT_OBJECT_0)
        return;
    const int64_t nowMs = kvt::NowUtcMs();
    SYSTEMTIME st;
    kvt::UtcMsToLocalTime(nowMs, st);
    const std::wstring line =
        kvt::Format(L"[%04d-%02d-%02d %02d:%02d:%02d.%03d]", st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute,
                    st.wSecond, st.wMilliseconds) +
        WithCrLf(message) + L"\r\n";
    const CString dayName = kvt::Format(L"%04d%02d%02d", st.wYear, st.wMonth, st.wDay);
    const CString dayDir = m_strLogDir + dayName + L"/";
    CreateDirectoryTree(dayDir);

    const int64_t now = SecondsOf(nowMs);
    if (!m_bCleaned) {
        CleanUp(dayName);
        m_tLastClean = now;
        m_bCleaned = true;
    } else if (m_tLastClean + kCleanUpPeriod < now) {
        m_bCleaned = false;
    }
    AppendOnce(dayDir + L"run.log", kvt::WideToAnsiStr(line));
    SetEvent(m_hLock);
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
