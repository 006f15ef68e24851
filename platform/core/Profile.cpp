/*
 * Reads and edits INI files through the Windows profile calls. Each access loads the whole file
 * into a ProfileDoc of lines; a query searches those lines and fits the answer to the caller's
 * buffer, while a write changes a few lines and saves the document in its original encoding. No
 * state is cached between calls, so a change to the file on disk is seen by the next call. One
 * process-wide lock covers each load, and for writes the span from load to save.
 */
#include "Profile.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CodePage.h"
#include "Files.h"
#include "Kernel.h"
#include "String.h"

namespace {

// Chosen by the byte order mark on loading; Save writes the same mark back.
enum class Encoding { Ansi, Utf8Bom, Utf16LeBom };

// A profile file as lines, so that a write keeps everything it does not touch.
struct ProfileDoc {
    std::vector<std::wstring> lines;
    Encoding encoding = Encoding::Ansi;
    std::wstring eol = L"\r\n";
    bool finalEol = true;
    bool exists = false;
    // There but not readable (too large, no regular file): never written over.
    bool unreadable = false;
    // Per line: the bytes of a line the code page could not read, written
    // back as they were (kept by position: two such lines may read alike).
    std::vector<std::optional<std::string>> raw;
};

// lines and raw run in parallel, so they must grow and shrink together, or Save would write kept
// bytes in place of the wrong line. The new line's empty raw entry makes Save encode its text.
void InsertLine(ProfileDoc& doc, size_t pos, const std::wstring& line)
{
    doc.lines.insert(doc.lines.begin() + pos, line);
    doc.raw.insert(doc.raw.begin() + pos, std::nullopt);
}

void EraseLines(ProfileDoc& doc, size_t first, size_t end)
{
    doc.lines.erase(doc.lines.begin() + first, doc.lines.begin() + end);
    doc.raw.erase(doc.raw.begin() + first, doc.raw.begin() + end);
}

std::mutex& ProfileLock()
{
    // Allocated once and not destroyed, so threads still running during process exit can lock it.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

bool IsProfileBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

std::wstring Trim(const std::wstring& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsProfileBlank(s[b]))
        ++b;
    while (e > b && IsProfileBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

wchar_t Fold(wchar_t c)
{
    return kvt::ToLowerChar(c);
}

// Compares character by character after folding case, so "Main" matches "MAIN"; the length test
// keeps the loop inside both strings.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    size_t n = wcslen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    }
    return true;
}

std::wstring Decode(const std::string& bytes, Encoding& encoding)
{
    // The casts matter where char is signed: 0xFF would then compare as -1 and the mark would be
    // missed.
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        encoding = Encoding::Utf16LeBom;
        std::u16string units;
        // Joins two bytes, low one first: 0x41 0x00 gives 0x0041, "A". An odd byte left at the end
        // is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8));
        return kvt::Utf16ToWide(units);
    }
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        encoding = Encoding::Utf8Bom;
        return kvt::Utf8ToWideStr(bytes.substr(3));
    }
    encoding = Encoding::Ansi;
    return kvt::AnsiToWideStr(bytes);
}

std::string Bom(Encoding encoding)
{
    switch (encoding) {
        case Encoding::Utf16LeBom:
            return "\xFF\xFE";
        case Encoding::Utf8Bom:
            return "\xEF\xBB\xBF";
        case Encoding::Ansi:
            break;
    }
    return std::string();
}

// The reverse of Decode, without the mark, which Save writes once at the start. For UTF-16 the low
// byte goes first, so 0x20AC becomes 0xAC 0x20.
std::string EncodeText(const std::wstring& text, Encoding encoding)
{
    switch (encoding) {
        case Encoding::Utf16LeBom: {
            std::string out;
            for (char16_t u : kvt::WideToUtf16(text)) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
            }
            return out;
        }
        case Encoding::Utf8Bom:
            return kvt::WideToUtf8Str(text);
        case Encoding::Ansi:
            break;
    }
    return kvt::WideToAnsiStr(text);
}

// Lines without their "\r\n", "\n" or "\r" (files of old Macs); finalEol
// tells whether the last one had it.
template <typename Str>
std::vector<Str> SplitLines(const Str& text, bool& finalEol)
{
    std::vector<Str> lines;
    size_t start = 0;
    while (start < text.size()) {
        // Without a further line break find_first_of gives npos, which min turns into the end of
        // the text.
        const size_t end = std::min(text.find_first_of(Str{'\r', '\n'}, start), text.size());
        lines.push_back(text.substr(start, end - start));
        // A "\r\n" pair counts as one break. "a\r\n\r\nb" has starts 0, 3 and 5 and gives "a", ""
        // and "b", with finalEol false.
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    finalEol = text.empty() || text.back() == '\n' || text.back() == '\r';
    return lines;
}

ProfileDoc Load(const wchar_t* fileName)
{
    ProfileDoc doc;
    std::string bytes;
    if (!kvt::ReadFileBytes(fileName, bytes)) {
        const DWORD err = GetLastError();
        // A missing file or folder leaves an empty document that a write may fill and save; any
        // other failure marks the document so that a write leaves the file alone.
        doc.unreadable = err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
        return doc;
    }
    doc.exists = true;
    std::wstring text = Decode(bytes, doc.encoding);
    // One "\r\n" anywhere selects that ending, then "\n", then "\r". Save joins all lines with the
    // chosen one, so a file with mixed endings comes out uniform after a write.
    if (text.find(L"\r\n") == std::wstring::npos && text.find(L'\n') != std::wstring::npos)
        doc.eol = L"\n";
    else if (text.find(L'\n') == std::wstring::npos && text.find(L'\r') != std::wstring::npos)
        doc.eol = L"\r";
    doc.lines = SplitLines(text, doc.finalEol);
    doc.raw.assign(doc.lines.size(), std::nullopt);
    // Lines the code page could not read are written back as they were, so
    // that changing one key never damages the others.
    if (doc.encoding != Encoding::Utf16LeBom && text.find(L'\xFFFD') != std::wstring::npos) {
        // Splits the undecoded bytes the same way, so that entry i belongs to line i; if the
        // counts differ, no bytes are kept. UTF-16 is left out because the byte values of "\r" and
        // "\n" can also be halves of other characters.
        bool unused = false;
        std::vector<std::string> raw = SplitLines(bytes.substr(Bom(doc.encoding).size()), unused);
        for (size_t i = 0; raw.size() == doc.lines.size() && i < raw.size(); ++i) {
            if (doc.lines[i].find(L'\xFFFD') != std::wstring::npos)
                doc.raw[i] = raw[i];
        }
    }
    return doc;
}

bool Save(const wchar_t* fileName, const ProfileDoc& doc)
{
    std::string bytes = Bom(doc.encoding);
    // The line ending needs encoding too: in UTF-16 it takes two bytes per character.
    const std::string eol = EncodeText(doc.eol, doc.encoding);
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        bytes += doc.raw[i] ? *doc.raw[i] : EncodeText(doc.lines[i], doc.encoding);
        // The last line gets an ending only if the file had one, so "a" and "b" without it are
        // saved as "a\r\nb".
        if (i + 1 < doc.lines.size() || doc.finalEol)
            bytes += eol;
    }
    return kvt::WriteFileAtomic(fileName, bytes);
}

// The name of a section header line, or false when the line is none.
bool SectionOf(const std::wstring& line, std::wstring& name)
{
    std::wstring t = Trim(line);
    if (t.empty() || t[0] != L'[')
        return false;
    // Text after the bracket is ignored and a missing bracket is tolerated: "[ Main ] x" and
    // "[Main" both give "Main".
    size_t close = t.find(L']');
    name = Trim(t.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1));
    return true;
}

// Key and raw value of an entry line; comments and lines without '=' are none.
bool EntryOf(const std::wstring& line, std::wstring& key, std::wstring& value)
{
    std::wstring t = Trim(line);
    if (t.empty() || t[0] == L';' || t[0] == L'#' || t[0] == L'[')
        return false;
    // Splits at the first '=', so "url = a=b" gives the key "url" and the value "a=b".
    size_t eq = t.find(L'=');
    if (eq == std::wstring::npos)
        return false;
    key = Trim(t.substr(0, eq));
    value = Trim(t.substr(eq + 1));
    // A line such as "=x" is no entry, though key and value have been overwritten by then; callers
    // must rely on the result.
    return !key.empty();
}

// Strips one matching pair of quotes. EntryOf has already trimmed outside them, so blanks within
// the quotes survive; a lone quote or an unequal pair stays as it is.
std::wstring Unquote(const std::wstring& v)
{
    if (v.size() >= 2 && (v.front() == L'"' || v.front() == L'\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// Line range [first, end) of a section's body; first is the header line + 1.
bool FindSection(const ProfileDoc& doc, const wchar_t* section, size_t& header, size_t& end)
{
    std::wstring name;
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        // The first section of that name wins; later ones with the same name are not searched.
        if (SectionOf(doc.lines[i], name) && SameName(name, section)) {
            header = i;
            end = i + 1;
            // Reuses name as scratch, which is harmless since the match is already made. Without
            // another header, end becomes the number of lines.
            while (end < doc.lines.size() && !SectionOf(doc.lines[end], name))
                ++end;
            return true;
        }
    }
    return false;
}

bool FindKey(const ProfileDoc& doc, size_t header, size_t end, const wchar_t* key, size_t& at, std::wstring* value)
{
    std::wstring k, v;
    // Of duplicate keys the first counts, for reading as for replacing and deleting. at and value
    // are set on a match alone.
    for (size_t i = header + 1; i < end; ++i) {
        if (EntryOf(doc.lines[i], k, v) && SameName(k, key)) {
            at = i;
            if (value)
                *value = v;
            return true;
        }
    }
    return false;
}

// What GetPrivateProfileString answers, before it is fitted to the buffer.
struct ProfileAnswer {
    std::wstring text;  // for lists: the names, each followed by a NUL
    bool isList = false;
};

ProfileAnswer Query(const wchar_t* section, const wchar_t* key, const wchar_t* defaultValue, const wchar_t* fileName)
{
    ProfileAnswer answer;
    std::lock_guard<std::mutex> guard(ProfileLock());
    // No file name, a missing file and an unreadable one all give no lines, so the caller gets the
    // default or an empty list.
    ProfileDoc doc = fileName ? Load(fileName) : ProfileDoc();
    std::wstring name, k, v;
    if (!section) {
        answer.isList = true;
        for (const std::wstring& line : doc.lines) {
            // Sections "A" and "B" give the four characters "A\0B\0"; CopyAnswer adds the NUL that
            // ends the list. A repeated header is listed again.
            if (SectionOf(line, name))
                answer.text += name + L'\0';
        }
        return answer;
    }
    size_t header = 0, end = 0;
    const bool found = FindSection(doc, section, header, end);
    if (!key) {
        answer.isList = true;
        for (size_t i = header + 1; found && i < end; ++i) {
            if (EntryOf(doc.lines[i], k, v))
                answer.text += k + L'\0';
        }
        return answer;
    }
    size_t at = 0;
    if (found && FindKey(doc, header, end, key, at, &v)) {
        answer.text = Unquote(v);
    } else {
        answer.text = defaultValue ? defaultValue : L"";
        // Blanks are cut from the end of the default but kept at its start.
        while (!answer.text.empty() && IsProfileBlank(answer.text.back()))
            answer.text.pop_back();
    }
    return answer;
}

// Copies an answer into the caller's buffer by the Windows rules.
template <typename Char>
DWORD CopyAnswer(const std::basic_string<Char>& text, bool isList, Char* buffer, DWORD size)
{
    if (!buffer || size == 0)
        return 0;
    if (!isList) {
        // Strictly less, to leave room for the NUL. "hello" with size 4 is cut to "hel" and
        // returns 3, that is size - 1, by which a caller can detect the cut.
        if (text.size() < size) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = 0;
            return static_cast<DWORD>(text.size());
        }
        std::copy(text.begin(), text.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        return size - 1;
    }
    // Handled apart because size - 2 below would wrap around in unsigned arithmetic.
    if (size == 1) {
        buffer[0] = 0;
        return 0;
    }
    // The four characters "A\0B\0" fit from size 5 on and return 4. With size 4, "A\0" is copied,
    // two NULs follow and the result is 2.
    if (text.size() + 1 <= size) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return static_cast<DWORD>(text.size());
    }
    std::copy(text.begin(), text.begin() + (size - 2), buffer);
    buffer[size - 2] = 0;
    buffer[size - 1] = 0;
    return size - 2;
}

// A line break inside a name or value would split it into extra lines of the file, which could
// then read as other entries. Null counts as having none, since null key and value are valid
// requests to delete.
bool HasLineBreak(const wchar_t* s)
{
    return s && (wcschr(s, L'\r') || wcschr(s, L'\n'));
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName)
{
    ProfileAnswer answer = Query(section, key, defaultValue, fileName);
    return CopyAnswer(answer.text, answer.isList, buffer, size);
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                               LPCSTR fileName)
{
    std::wstring s = section ? kvt::AnsiToWideStr(section) : L"";
    std::wstring k = key ? kvt::AnsiToWideStr(key) : L"";
    std::wstring d = defaultValue ? kvt::AnsiToWideStr(defaultValue) : L"";
    std::wstring f = fileName ? kvt::AnsiToWideStr(fileName) : L"";
    // Null must stay null, not become an empty string: Query takes a null section or key as a
    // request for a list.
    ProfileAnswer answer = Query(section ? s.c_str() : nullptr, key ? k.c_str() : nullptr,
                                 defaultValue ? d.c_str() : nullptr, fileName ? f.c_str() : nullptr);
    // Converted before fitting, so size and the result count char elements, not wide characters.
    return CopyAnswer(kvt::WideToAnsiStr(answer.text), answer.isList, buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR fileName)
{
    if (!section || !key)
        return static_cast<UINT>(defaultValue);
    const std::wstring value = Query(section, key, L"", fileName).text;
    // A missing or empty value gives the default, but text without leading digits gives 0: "abc"
    // is 0 and "12abc" is 12.
    if (value.empty())
        return static_cast<UINT>(defaultValue);
    const wchar_t* p = value.c_str();
    bool negative = false;
    if (*p == L'+' || *p == L'-')
        negative = *p++ == L'-';
    long long n = 0;
    for (; *p >= L'0' && *p <= L'9'; ++p) {
        n = n * 10 + (*p - L'0');
        // Clamping inside the loop also keeps a long run of digits from overflowing n.
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;  // stays within 32 bits as the result does
    }
    // A negative number wraps to unsigned: "-5" returns 4294967291, which reads as -5 again when
    // cast to INT.
    return static_cast<UINT>(negative ? -n : n);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName)
{
    // A null key or value passes, as it asks for a deletion. An empty key is refused, since
    // EntryOf would not recognise its line later.
    if (!section || !*section || !fileName || !*fileName || HasLineBreak(section) || HasLineBreak(key) ||
        HasLineBreak(value) || (key && !*key)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Held until the save is done; otherwise two threads could load the same state and the later
    // save would lose the other's change.
    std::lock_guard<std::mutex> guard(ProfileLock());
    ProfileDoc doc = Load(fileName);
    if (doc.unreadable)
        return FALSE;  // what the file holds stays (GetLastError set)
    size_t header = 0, end = 0, at = 0;
    const bool found = FindSection(doc, section, header, end);
    if (!key || !value) {
        if (!found)
            return TRUE;  // nothing to delete
        // Removes the header and everything up to the next header, comments included. A second
        // section of the same name stays.
        if (!key)
            EraseLines(doc, header, end);
        else if (FindKey(doc, header, end, key, at, nullptr))
            EraseLines(doc, at, at + 1);
        else
            return TRUE;
        return Save(fileName, doc) ? TRUE : FALSE;
    }
    if (found && FindKey(doc, header, end, key, at, nullptr)) {
        std::wstring storedKey, old;
        EntryOf(doc.lines[at], storedKey, old);
        // Keeps the key as the file spells it but drops the blanks around '=': writing "new" to
        // "NAME" turns "Name = old" into "Name=new".
        doc.lines[at] = storedKey + L"=" + value;
        // Without this Save would write the line's old bytes instead of the new text.
        doc.raw[at].reset();
    } else if (found) {
        size_t pos = end;  // after the section's last non-blank line
        while (pos > header + 1 && Trim(doc.lines[pos - 1]).empty())
            --pos;
        InsertLine(doc, pos, std::wstring(key) + L"=" + value);
    } else {
        // Puts a blank line before the new section unless the file is empty or already ends with
        // one.
        if (!doc.lines.empty() && !Trim(doc.lines.back()).empty())
            InsertLine(doc, doc.lines.size(), std::wstring());
        InsertLine(doc, doc.lines.size(), L"[" + std::wstring(section) + L"]");
        InsertLine(doc, doc.lines.size(), std::wstring(key) + L"=" + value);
        doc.finalEol = true;
    }
    return Save(fileName, doc) ? TRUE : FALSE;
}
