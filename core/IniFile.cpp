#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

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

// Reads a regular file of at most CIniFile::kMaxFileBytes bytes. A larger
// file, a folder or a pipe is refused (logged), never read whole or waited on.
bool ReadBounded(const CString& path, std::string& bytes)
{
    bytes.clear();
    const int fd = open(kvt::FsPath(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && static_cast<uint64_t>(st.st_size) > CIniFile::kMaxFileBytes) {
        CLogger::Instance()->Log(1, L"Configuration file %s is larger than %d bytes: not read", path.GetString(),
                                 static_cast<int>(CIniFile::kMaxFileBytes));
        ok = false;
    }
    char buf[65536];
    while (ok) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        bytes.append(buf, static_cast<size_t>(n));
        if (bytes.size() > CIniFile::kMaxFileBytes) {
            // Grew while being read.
            CLogger::Instance()->Log(1, L"Configuration file %s is larger than %d bytes: not read", path.GetString(),
                                     static_cast<int>(CIniFile::kMaxFileBytes));
            ok = false;
        }
    }
    close(fd);
    if (!ok)
        bytes.clear();
    return ok;
}

// The file's text. Written here it is in the ANSI code page; a file saved
// by an editor as UTF-8 with its byte-order mark, or as UTF-16 (little
// endian, with its mark), is read by that mark, so no setting of it is lost
// (the next save writes it in the ANSI code page). Bytes the code page
// cannot read (a GBK file where UTF-8 is in use) are kept as they are: the
// save writes them back, so text the program never touched is not lost.
std::wstring DecodeText(const std::string& bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::u16string units;
        units.reserve(bytes.size() / 2);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return kvt::Utf16ToWide(units);
    }
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return kvt::DecodeKeepingBytes(CP_UTF8, bytes.substr(3));
    return kvt::DecodeKeepingBytes(CP_ACP, bytes);
}

// A stored text with kept bytes as text, when it is sound to read it so:
// with UTF-8 in use, a text whose bytes are no UTF-8 but are whole GBK (as
// files from Windows hold) is read as GBK. Many GBK pairs are valid UTF-8
// on their own (D2 BB), so the text's bytes are judged whole. Valid UTF-8
// never gets here. False when there is no such reading.
bool ReadAsGbk(const std::wstring& stored, std::wstring& text)
{
    if (!kvt::AnsiCodePageIsUtf8())
        return false;
    const std::string bytes = kvt::EncodeKeepingBytes(CP_UTF8, stored);
    const int n = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    text.resize(bytes.size());
    const int got = MultiByteToWideChar(CP_GBK, MB_ERR_INVALID_CHARS, bytes.data(), n, text.data(), n);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return got > 0;
}

bool HasKeptBytes(const std::wstring& stored)
{
    return std::any_of(stored.begin(), stored.end(), kvt::IsKeptByte);
}

// What callers get of a stored text: kept bytes never leave the object, as
// a lone surrogate would reach the screen as garbage. Unreadable bytes show
// as U+FFFD each.
CString Shown(const CString& stored)
{
    if (!HasKeptBytes(stored.str()))
        return stored;
    std::wstring text;
    if (ReadAsGbk(stored.str(), text))
        return CString(text);
    text = stored.str();
    std::replace_if(text.begin(), text.end(), kvt::IsKeptByte, L'\xFFFD');
    return CString(text);
}

bool IsRegularWithBytes(const CString& path)
{
    struct stat st {};
    return stat(kvt::FsPath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

bool IsMissingOrEmpty(const CString& path)
{
    struct stat st {};
    if (stat(kvt::FsPath(path).c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_size == 0;
}

// A text written on one line: a line break inside a name or value would
// split the file, its rest read as lines of their own.
std::wstring OneLine(const CString& text)
{
    std::wstring line = text.str();
    for (wchar_t& c : line) {
        if (c == L'\r' || c == L'\n')
            c = L' ';
    }
    return line;
}

std::wstring LowerKey(const CString& name)
{
    CString lower = name;
    lower.MakeLower();
    return lower.str();
}

// Puts a name read from the file with its entry into map, unless a name of
// the same key is there (the first occurrence wins). A name read as GBK is
// found by its text, but a name that is that text in the code page in use
// (a key written twice, once from Windows and once here) is the one found:
// the GBK one is then kept under its bytes, as a name that cannot be read is,
// so a save writes both lines back as they were.
template <class Map, class Entry>
void InsertStoredName(Map& map, const CString& stored, Entry&& entry)
{
    const bool bKept = HasKeptBytes(stored.str());
    std::wstring text;
    const bool bGbk = bKept && ReadAsGbk(stored.str(), text);
    const std::wstring key = bGbk ? LowerKey(CString(text)) : LowerKey(stored);
    const auto it = map.find(key);
    if (it == map.end()) {
        map.emplace(key, std::forward<Entry>(entry));
    } else if (bGbk && !HasKeptBytes(it->second.first.str())) {
        map.emplace(LowerKey(stored), std::forward<Entry>(entry));
    } else if (!bKept && HasKeptBytes(it->second.first.str())) {
        auto gbk = map.extract(it);
        gbk.key() = LowerKey(gbk.mapped().first);
        map.insert(std::move(gbk));
        map.emplace(key, std::forward<Entry>(entry));
    }
}

// "[name]" with no other "]". A GBK pair may end in "]" (81 5D): where
// UTF-8 is in use, a line read as GBK is judged by that reading, or the
// header would be lost with its name.
bool IsSectionHeader(const CString& line)
{
    if (line[0] != L'[')
        return false;
    const CString text = Shown(line);
    return text.Find(L']') == text.GetLength() - 1;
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
    const int backupResult = Parse();
    if (backupResult == 1) {
        if (!IsMissingOrEmpty(path))
            CLogger::Instance()->Log(1, L"Configuration file %s is damaged or incomplete: its backup copy %s is used",
                                     path.GetString(), backup.GetString());
        // What the file held goes aside first: a file cut short, or one
        // written by hand without its end mark, may hold settings the
        // backup copy does not.
        const CString kept = path + L".damaged";
        if (IsRegularWithBytes(path)) {
            if (CopyFileW(path, kept, FALSE))
                CLogger::Instance()->Log(1, L"Configuration file %s: what it held is kept in %s", path.GetString(),
                                         kept.GetString());
            else
                CLogger::Instance()->Log(1, L"Configuration file %s: what it held could not be kept in %s",
                                         path.GetString(), kept.GetString());
        }
        CopyFileW(backup, path, FALSE);
    }
    SetPath(path);
    const bool missing = IsMissingOrEmpty(path);
    if (backupResult == -1 && !IsLoaded() && missing && IsMissingOrEmpty(backup)) {
        // Nothing to keep: a new file of this format. Its values gather in
        // the maps and the first save writes it complete; plain INI lines
        // written at once would leave it without its markers for good, and
        // the backup pass copies only complete files.
        std::lock_guard<std::mutex> guard(m_mapLock);
        m_bLoaded = true;
    } else if (!IsLoaded() && !missing) {
        // A folder, a pipe, a link that leads nowhere: the program runs on
        // its defaults, and nothing is written over what stands there.
        CLogger::Instance()->Log(1, L"Configuration file %s cannot be read: its settings are not used",
                                 path.GetString());
    }
}

bool CIniFile::ReadRaw(CString& text)
{
    CLockHold hold(m_hLock);
    std::string bytes;
    if (!ReadBounded(GetPath(), bytes))
        return false;
    // Appended whole: a zero character is part of the text, not its end.
    text += CString(DecodeText(bytes));
    return true;
}

int CIniFile::Parse()
{
    CString raw;
    if (!ReadRaw(raw) || raw.IsEmpty())
        return -1;
    const std::wstring& text = raw.str();
    const CString path = GetPath();

    SectionMap sections;
    int result = 0;
    CString current;
    KeyMap pending;
    auto addKey = [&pending](const CString& key, const CString& value) {
        InsertStoredName(pending, key, std::make_pair(key, value));
    };
    auto closeSection = [&]() {
        InsertStoredName(sections, current, std::make_pair(current, pending));
        pending.clear();
    };
    size_t longLines = 0;
    // Lines end CR LF as written here; a lone LF (a file edited on Linux)
    // or a lone CR (an old Mac editor) ends a line too. One pass over the
    // text, so a large file costs its length, not its length squared. A run
    // of zero bytes is a hole where text was lost: it ends a line too, so
    // no name or value keeps it and a save writes the file clean.
    static const std::wstring kLineEnds(L"\r\n\0", 3);
    for (size_t begin = 0; begin < text.size();) {
        const size_t end = std::min(text.find_first_of(kLineEnds, begin), text.size());
        const size_t lineBegin = begin;
        begin = end + (end + 1 < text.size() && text[end] == L'\r' && text[end + 1] == L'\n' ? 2 : 1);
        if (end - lineBegin > kMaxLineChars) {
            ++longLines;
            continue;
        }
        CString line(text.substr(lineBegin, end - lineBegin));
        line.Trim();
        if (line.IsEmpty())
            continue;
        // A key line splits at its first "=", so a value keeps any "=" of
        // its own; leading "=" go first, so "=key" still names the key.
        const int eq = line.Find(L'=');
        if (eq >= 0) {
            CString rest = line;
            rest.TrimLeft(L"= \t\r");
            if (rest.IsEmpty())
                continue;
            const int split = rest.Find(L'=');
            CString key = split < 0 ? rest : rest.Left(split);
            CString value = split < 0 ? CString() : rest.Mid(split + 1);
            key.Trim();
            value.Trim();
            addKey(key, value);
        } else if (IsSectionHeader(line)) {
            const CString name = line.Mid(1, line.GetLength() - 2);
            if (name.CompareNoCase(current) != 0) {
                if (!current.IsEmpty())
                    closeSection();
                current = name;
            }
            if (name.CompareNoCase(L"FileEnd") == 0)
                result = 1;
        }
    }
    if (!pending.empty())
        closeSection();
    if (longLines > 0)
        CLogger::Instance()->Log(1, L"Configuration file %s: %d lines longer than %d characters ignored",
                                 path.GetString(), static_cast<int>(longLines), static_cast<int>(kMaxLineChars));
    const bool zeroBytes = text.find(L'\0') != std::wstring::npos;
    if (zeroBytes) {
        // Damage, not an end: the whole text stays loaded, but the file does
        // not count as complete, so a complete backup copy is preferred and
        // the damaged file is never copied over the backup.
        CLogger::Instance()->Log(1, L"Configuration file %s holds zero bytes: treated as damaged", path.GetString());
        result = 0;
    }

    std::lock_guard<std::mutex> guard(m_mapLock);
    m_mapSections.swap(sections);
    m_bLoaded = true;
    m_nSavedChanges = m_nChanges;
    // What was kept of a damaged file is written back clean at the next
    // save, so the damage is not found again at every start.
    if (zeroBytes)
        ++m_nChanges;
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
                    text += L"[" + OneLine(section.second.first) + L"]\r\n";
                    for (const auto& key : keys)
                        text += OneLine(key.second.first) + L"=" + OneLine(key.second.second) + L"\r\n";
                }
                text += L"[FileEnd]\r\n";
            }
            bytes = kvt::EncodeKeepingBytes(CP_ACP, text);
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
    } else if (keyIt->second.second != value && Shown(keyIt->second.second) != value) {
        // A value set back as it was read keeps its bytes.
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
    value = Shown(keyIt->second.second);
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
