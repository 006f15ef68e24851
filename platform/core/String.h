// CString: the wide text class with the MFC interface the system uses,
// over std::wstring (UTF-32 on Linux). CStringA is its narrow (ANSI) sibling.
#pragma once

#include <cstdarg>
#include <functional>
#include <memory>
#include <string>

#include "WinTypes.h"

class CStringA;

// Text lives in m_s; m_pBuf exists only between GetBuffer and ReleaseBuffer. Constructors are
// implicit, so literals, single characters and narrow strings can be passed where a CStringW is
// expected. Null pointers are accepted and give an empty string.
class CStringW {
public:
    CStringW() = default;
    // A lent buffer is copied too, into a separate one: a pointer taken from the original keeps
    // writing to the original's buffer only.
    CStringW(const CStringW& o) : m_s(o.m_s), m_pBuf(o.m_pBuf ? std::make_unique<std::wstring>(*o.m_pBuf) : nullptr) {}
    CStringW(CStringW&&) noexcept = default;
    CStringW(const wchar_t* s) : m_s(s ? s : L"") {}
    // The caller guarantees len readable characters; NULs among them are kept. A negative len
    // gives an empty string.
    CStringW(const wchar_t* s, int len) : m_s(s ? std::wstring(s, len > 0 ? len : 0) : std::wstring()) {}
    CStringW(const std::wstring& s) : m_s(s) {}
    CStringW(std::wstring&& s) : m_s(std::move(s)) {}
    // A negative repeat would turn into a huge unsigned size, so it counts as 0.
    CStringW(wchar_t ch, int repeat = 1) : m_s(repeat > 0 ? repeat : 0, ch) {}
    // Narrow text is taken in the ANSI code page, as MFC does.
    CStringW(const char* s);
    CStringW(const CStringA& s);

    CStringW& operator=(const CStringW& o)
    {
        if (this != &o) {
            m_s = o.m_s;
            m_pBuf = o.m_pBuf ? std::make_unique<std::wstring>(*o.m_pBuf) : nullptr;
        }
        return *this;
    }
    CStringW& operator=(CStringW&&) noexcept = default;
    // Replaces the text only. If a buffer is still lent, a later ReleaseBuffer overwrites what was
    // assigned here.
    CStringW& operator=(const wchar_t* s)
    {
        m_s = s ? s : L"";
        return *this;
    }
    CStringW& operator=(wchar_t ch)
    {
        m_s.assign(1, ch);
        return *this;
    }
    // Goes through a converted temporary and move assignment, which also drops a lent buffer.
    CStringW& operator=(const char* s) { return *this = CStringW(s); }

    CStringW& operator+=(const CStringW& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CStringW& operator+=(const wchar_t* s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    CStringW& operator+=(wchar_t ch)
    {
        m_s += ch;
        return *this;
    }

    // The pointer holds until the string is changed or destroyed. This conversion does not happen
    // for arguments passed through "...", so use GetString there.
    operator const wchar_t*() const { return m_s.c_str(); }
    const wchar_t* GetString() const { return m_s.c_str(); }
    const std::wstring& str() const { return m_s; }
    // Direct access for code that works on the standard string; changes made while a buffer is
    // lent are replaced at ReleaseBuffer.
    std::wstring& str() { return m_s; }

    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Any index outside the text gives NUL, so a scan may read one past the last character and
    // stop there.
    wchar_t GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[i] : L'\0'; }
    void SetAt(int i, wchar_t ch)
    {
        if (i >= 0 && i < GetLength())
            m_s[i] = ch;
    }
    // Returns a copy, so writing through it does not change the text; use SetAt.
    wchar_t operator[](int i) const { return GetAt(i); }

    void Format(const wchar_t* fmt, ...);
    void FormatV(const wchar_t* fmt, va_list args);
    void AppendFormat(const wchar_t* fmt, ...);
    void AppendFormatV(const wchar_t* fmt, va_list args);
    void Append(const wchar_t* s)
    {
        if (s)
            m_s += s;
    }
    // Takes exactly n characters, which must all be readable; a NUL does not end them. Zero or
    // less appends nothing.
    void Append(const wchar_t* s, int n)
    {
        if (s && n > 0)
            m_s.append(s, n);
    }
    void AppendChar(wchar_t ch) { m_s += ch; }

    int Compare(const wchar_t* s) const;
    int CompareNoCase(const wchar_t* s) const;
    // Plain character code order, with no language-specific sorting.
    int Collate(const wchar_t* s) const { return Compare(s); }

    // These extracts return new strings and leave this one unchanged.
    CStringW Left(int n) const;
    CStringW Right(int n) const;
    CStringW Mid(int first) const;
    CStringW Mid(int first, int count) const;
    CStringW SpanIncluding(const wchar_t* set) const;
    CStringW SpanExcluding(const wchar_t* set) const;

    // The calls from here to TrimRight edit in place and return this string, so they can be
    // chained, as in s.Trim().MakeLower().
    CStringW& MakeUpper();
    CStringW& MakeLower();
    CStringW& MakeReverse();
    CStringW& Trim();
    CStringW& Trim(wchar_t ch);
    CStringW& Trim(const wchar_t* set);
    CStringW& TrimLeft();
    CStringW& TrimLeft(wchar_t ch);
    CStringW& TrimLeft(const wchar_t* set);
    CStringW& TrimRight();
    CStringW& TrimRight(wchar_t ch);
    CStringW& TrimRight(const wchar_t* set);

    int Find(wchar_t ch, int start = 0) const;
    int Find(const wchar_t* sub, int start = 0) const;
    int ReverseFind(wchar_t ch) const;
    int FindOneOf(const wchar_t* set) const;

    // Both Replace forms and Remove return how many matches were changed; Insert and Delete return
    // the new length.
    int Replace(wchar_t oldCh, wchar_t newCh);
    int Replace(const wchar_t* oldText, const wchar_t* newText);
    int Remove(wchar_t ch);
    int Insert(int index, wchar_t ch);
    int Insert(int index, const wchar_t* s);
    int Delete(int index, int count = 1);
    // Next token after start, skipping leading delimiters; start becomes -1 at the end.
    CStringW Tokenize(const wchar_t* delims, int& start) const;

    // A writable buffer of at least minLength characters; ReleaseBuffer
    // takes the length (or the first NUL when -1).
    wchar_t* GetBuffer(int minLength = 0);
    // The buffer has exactly length characters plus a NUL; finish with ReleaseBuffer as for
    // GetBuffer.
    wchar_t* GetBufferSetLength(int length);
    // Edits reach the text only through this call, and the lent pointer is invalid afterwards.
    void ReleaseBuffer(int newLength = -1);
    // Only shortens; a negative or longer length is ignored.
    void Truncate(int length)
    {
        if (length >= 0 && length < GetLength())
            m_s.resize(length);
    }
    // Reserves room to spare later reallocations; text and length stay the same.
    void Preallocate(int n)
    {
        if (n > 0)
            m_s.reserve(n);
    }

private:
    // What all the readers see; it does not follow edits in a lent buffer until ReleaseBuffer.
    std::wstring m_s;
    // GetBuffer's work area while a buffer is out: made then, since every
    // shape holds a caption and few ever lend one.
    std::unique_ptr<std::wstring> m_pBuf;
};

typedef CStringW CString;

// Lengths and indexes count bytes, so a character that takes several bytes in the code page counts
// several times and can be split by Left, Mid or Right.
class CStringA {
public:
    CStringA() = default;
    CStringA(const char* s) : m_s(s ? s : "") {}
    CStringA(const char* s, int len) : m_s(s ? std::string(s, len > 0 ? len : 0) : std::string()) {}
    CStringA(const std::string& s) : m_s(s) {}
    // Wide text is converted to the ANSI code page, as MFC does.
    CStringA(const wchar_t* s);
    // Passes a bare pointer, so wide text after an embedded NUL is not converted.
    CStringA(const CStringW& s) : CStringA(s.GetString()) {}

    CStringA& operator+=(const CStringA& s)
    {
        m_s += s.m_s;
        return *this;
    }
    CStringA& operator+=(const char* s)
    {
        if (s)
            m_s += s;
        return *this;
    }
    CStringA& operator+=(char ch)
    {
        m_s += ch;
        return *this;
    }

    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    const std::string& str() const { return m_s; }
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    char GetAt(int i) const { return (i >= 0 && i < GetLength()) ? m_s[i] : '\0'; }
    void Format(const char* fmt, ...);
    void AppendFormat(const char* fmt, ...);
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    CStringA Left(int n) const;
    CStringA Mid(int first, int count = -1) const;
    CStringA Right(int n) const;
    CStringA& Trim();
    CStringA& MakeLower();
    CStringA& MakeUpper();
    int Replace(const char* oldText, const char* newText);
    // Points into the text itself, so writes show at once; call ReleaseBuffer to set the length
    // afterwards.
    char* GetBuffer(int minLength = 0);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string m_s;
    bool m_inBuffer = false;
};

CStringW operator+(const CStringW& a, const CStringW& b);
CStringW operator+(const CStringW& a, const wchar_t* b);
CStringW operator+(const wchar_t* a, const CStringW& b);
CStringW operator+(const CStringW& a, wchar_t b);
CStringW operator+(wchar_t a, const CStringW& b);
CStringA operator+(const CStringA& a, const CStringA& b);
CStringA operator+(const CStringA& a, const char* b);
CStringA operator+(const char* a, const CStringA& b);

// The forms taking a pointer are needed: the class converts to const wchar_t*, so the built-in
// pointer comparison would otherwise compete with the one for two strings.
bool operator==(const CStringW& a, const CStringW& b);
bool operator==(const CStringW& a, const wchar_t* b);
bool operator==(const wchar_t* a, const CStringW& b);
bool operator!=(const CStringW& a, const CStringW& b);
bool operator!=(const CStringW& a, const wchar_t* b);
bool operator!=(const wchar_t* a, const CStringW& b);
bool operator<(const CStringW& a, const CStringW& b);
bool operator>(const CStringW& a, const CStringW& b);
bool operator==(const CStringA& a, const CStringA& b);
bool operator==(const CStringA& a, const char* b);
bool operator!=(const CStringA& a, const CStringA& b);
bool operator<(const CStringA& a, const CStringA& b);

namespace kvt {
// One character's case by fixed Unicode rules, whatever the process locale.
wchar_t ToLowerChar(wchar_t c);
wchar_t ToUpperChar(wchar_t c);
}  // namespace kvt

// Lets CStringW be a key in unordered containers. It agrees with operator==, so it is
// case-sensitive: names that should match in any case must be lower-cased before use as keys.
template <>
struct std::hash<CStringW> {
    size_t operator()(const CStringW& s) const noexcept { return std::hash<std::wstring>()(s.str()); }
};
