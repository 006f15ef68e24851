#include "IniFile.h"

#include <climits>
#include <vector>

#include "CodePage.h"
#include "CommonFunc.h"
#include "Files.h"
#include "Format.h"
#include "Kernel.h"
#include "Logger.h"
#include "ModuleFolder.h"
#include "Profile.h"

namespace {
const DWORD kLockWaitMs = 5000;

std::wstring LowerKey(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower.str();
}

// Holds the object's event for one load or save; after the wait's time-out
// the work goes on without it, and the event is set again at the end.
class CLockHold {
public:
    explicit CLockHold(HANDLE h) : m_h(h) { WaitForSingleObject(m_h, kLockWaitMs); }
    ~CLockHold() { SetEvent(m_h); }
    CLockHold(const CLockHold&) = delete;
    CLockHold& operator=(const CLockHold&) = delete;

private:
    HANDLE m_h;
};
}  // namespace

CIniFile::CIniFile() : m_strExeDir(CoreProgramFolder())
{
    m_hLock = CreateEventW(nullptr, FALSE, TRUE, nullptr);
}

CIniFile::CIniFile(CString name) : m_strExeDir(CoreProgramFolder())
{
    m_strPath = m_strExeDir + name;
    m_hLock = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    LoadWithBackup();
}

CIniFile::~CIniFile()
{
    if (IsChanged() && !IsSavedOnlyOnRequest())
        Save();
    CloseHandle(m_hLock);
}

bool CIniFile::IsSavedOnlyOnRequest() const
{
    const CString path = GetPath();
    return path.Find(L"config/KvtCustom.cfg") >= 0 || path.Find(L"config/ZdcPar.cfg") >= 0 ||
           path.Find(L"config/DlgPar.cfg") >= 0;
}

void CIniFile::LoadWithBackup()
{
    if (Parse() == 1)
        return;
    const CString path = GetPath();
    const int slash = path.ReverseFind(L'/');
    const CString backup = path.Left(slash + 1) + L"AutoSave/" + path.Mid(slash + 1);
    SetPath(backup);
    if (Parse() == 1) {
        CopyFileW(backup, path, FALSE);
    }
    SetPath(path);
}

bool CIniFile::ReadRaw(CString& text)
{
    CLockHold hold(m_hLock);
    std::string bytes;
    if (!kvt::ReadFileBytes(GetPath(), bytes))
        return false;
    text += kvt::AnsiToWideStr(bytes).c_str();
    return true;
}

int CIniFile::Parse()
{
    CString text;
    if (!ReadRaw(text) || text.IsEmpty())
        return -1;

    // Lines end CR LF as written here; a lone LF (a file edited on Linux)
    // ends a line too, the CR going with the trimming.
    std::vector<CString> lines;
    SplitString(text, L"\n", lines);

    SectionMap sections;
    int result = 0;
    CString current;
    KeyMap pending;
    auto addKey = [&pending](const CString& key, const CString& value) {
        pending.emplace(LowerKey(key), std::make_pair(key, value));  // first occurrence wins
    };
    auto closeSection = [&]() {
        sections.emplace(LowerKey(current), std::make_pair(current, pending));  // first section wins
        pending.clear();
    };
    std::vector<CString> parts;
    for (const CString& line : lines) {
        SplitString(line, L"=", parts);
        if (parts.size() >= 2) {
            addKey(parts[0], parts[1]);
        } else if (line.Find(L'[') == 0 && line.Find(L']') == line.GetLength() - 1) {
            const CString name = line.Mid(1, line.GetLength() - 2);
            if (name.CompareNoCase(current) != 0) {
                if (!current.IsEmpty())
                    closeSection();
                current = name;
            }
            if (name.CompareNoCase(L"FileEnd") == 0)
                result = 1;
        } else if (line.Find(L'=') >= 0 && parts.size() == 1) {
            addKey(parts[0], L"");
        }
    }
    if (!pending.empty())
        closeSection();

    std::lock_guard<std::mutex> guard(m_mapLock);
    m_mapSections.swap(sections);
    m_bLoaded = true;
    m_nSavedChanges = m_nChanges;
    return result;
}

bool CIniFile::Save()
{
    CString path;
    std::string bytes;
    uint64_t changes = 0;
    {
        CLockHold hold(m_hLock);
        {
            std::lock_guard<std::mutex> guard(m_mapLock);
            if (!m_bLoaded)
                return false;
            path = m_strPath;
            changes = m_nChanges;
            std::wstring text;
            if (!m_mapSections.empty()) {
                text = L"[FileBegin]\r\n";
                for (const auto& section : m_mapSections) {
                    const KeyMap& keys = section.second.second;
                    if (keys.empty())
                        continue;
                    text += L"[" + section.second.first.str() + L"]\r\n";
                    for (const auto& key : keys)
                        text += key.second.first.str() + L"=" + key.second.second.str() + L"\r\n";
                }
                text += L"[FileEnd]\r\n";
            }
            bytes = kvt::WideToAnsiStr(text);
        }
        if (kvt::WriteFileAtomic(path, bytes)) {
            std::lock_guard<std::mutex> guard(m_mapLock);
            m_nSavedChanges = changes;
            return true;
        }
    }
    CLogger::Instance()->Log(1, L"Failed to save the configuration file %s", path.GetString());
    return false;
}

void CIniFile::SetValue(const CString& section, const CString& key, const CString& value)
{
    std::unique_lock<std::mutex> guard(m_mapLock);
    if (!m_bLoaded) {
        const CString path = m_strPath;
        guard.unlock();
        WritePrivateProfileStringW(section, key, value, path);
        return;
    }
    auto sectionIt = m_mapSections.find(LowerKey(section));
    if (sectionIt == m_mapSections.end())
        sectionIt = m_mapSections.emplace(LowerKey(section), std::make_pair(section, KeyMap())).first;
    KeyMap& keys = sectionIt->second.second;
    auto keyIt = keys.find(LowerKey(key));
    if (keyIt == keys.end()) {
        keys.emplace(LowerKey(key), std::make_pair(key, value));
        ++m_nChanges;
    } else if (keyIt->second.second != value) {
        keyIt->second.second = value;
        ++m_nChanges;
    }
}

bool CIniFile::FindValue(const CString& section, const CString& key, CString& value) const
{
    const auto sectionIt = m_mapSections.find(LowerKey(section));
    if (sectionIt == m_mapSections.end())
        return false;
    const KeyMap& keys = sectionIt->second.second;
    const auto keyIt = keys.find(LowerKey(key));
    if (keyIt == keys.end())
        return false;
    value = keyIt->second.second;
    return true;
}

void CIniFile::SetString(CString section, CString key, CString value)
{
    SetValue(section, key, value);
}

void CIniFile::SetInt(CString section, CString key, int value)
{
    SetValue(section, key, kvt::Format(L"%d", value));
}

void CIniFile::SetFloat(CString section, CString key, float value)
{
    SetValue(section, key, kvt::Format(L"%e", static_cast<double>(value)));
}

CString CIniFile::GetString(CString section, CString key, CString def)
{
    std::unique_lock<std::mutex> guard(m_mapLock);
    if (!m_bLoaded) {
        const CString path = m_strPath;
        guard.unlock();
        wchar_t buffer[MAX_PATH] = {};
        if (GetPrivateProfileStringW(section, key, def, buffer, MAX_PATH, path) == 0)
            return def;
        return buffer;
    }
    CString value;
    return FindValue(section, key, value) ? value : def;
}

int CIniFile::GetInt(CString section, CString key, int def)
{
    std::unique_lock<std::mutex> guard(m_mapLock);
    if (!m_bLoaded) {
        const CString path = m_strPath;
        guard.unlock();
        return static_cast<int>(GetPrivateProfileIntW(section, key, def, path));
    }
    CString value;
    if (!FindValue(section, key, value))
        return def;
    const long long n = kvt::ParseInt(value);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

float CIniFile::GetFloat(CString section, CString key, float def)
{
    std::unique_lock<std::mutex> guard(m_mapLock);
    CString value;
    if (!m_bLoaded) {
        const CString path = m_strPath;
        guard.unlock();
        wchar_t buffer[MAX_PATH] = {};
        if (GetPrivateProfileStringW(section, key, L"", buffer, MAX_PATH, path) == 0)
            return def;
        value = buffer;
    } else if (!FindValue(section, key, value)) {
        return def;
    }
    return static_cast<float>(kvt::ParseDouble(value));
}

CString CIniFile::GetPath() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return m_strPath;
}

void CIniFile::SetPath(const CString& path)
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    m_strPath = path;
}

bool CIniFile::IsLoaded() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return m_bLoaded;
}

bool CIniFile::IsChanged() const
{
    std::lock_guard<std::mutex> guard(m_mapLock);
    return m_nChanges != m_nSavedChanges;
}
