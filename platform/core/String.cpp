/*
 * Implements the wide and narrow string classes on top of standard strings, clamping or checking
 * indexes before they reach a library call that would throw or wrap. Formatting and code page
 * conversion are handed to the kvt helpers. Wide case changes and CompareNoCase share one fixed
 * locale, while the narrow case methods touch ASCII letters only. The wide GetBuffer lends a
 * separate copy that ReleaseBuffer writes back; the narrow one lends the text itself.
 */
#include "String.h"

#include <locale.h>
#include <wctype.h>
#include <algorithm>
#include <cstring>

#include "CodePage.h"
#include "Format.h"

namespace {

// Only these six ASCII characters count as blank, so a no-break space survives Trim.
bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Case rules of their own rather than the process locale's: Qt switches the
// locale at start-up, and a name lower-cased before must still match after.
locale_t CaseLocale()
{
    // Created once, on first use, and kept for the life of the process. If it can't be created the
    // handle is null, and the two case functions then leave characters outside ASCII as they are.
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return loc;
}

wchar_t Lower(wchar_t c)
{
    return kvt::ToLowerChar(c);
}
wchar_t Upper(wchar_t c)
{
    return kvt::ToUpperChar(c);
}

// The library's compare promises only the sign of its result, so it is reduced to -1, 0 or 1.
int Sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

}  // namespace

wchar_t kvt::ToLowerChar(wchar_t c)
{
    // ASCII is mapped by arithmetic, which spares the locale call for common text and works even
    // without the locale.
    if (c < 0x80)
        return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    const locale_t loc = CaseLocale();
    return loc ? static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

wchar_t kvt::ToUpperChar(wchar_t c)
{
    if (c < 0x80)
        return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
    const locale_t loc = CaseLocale();
    return loc ? static_cast<wchar_t>(towupper_l(static_cast<wint_t>(c), loc)) : c;
}

CStringW::CStringW(const char* s) : m_s(s ? kvt::AnsiToWideStr(s) : std::wstring()) {}
CStringW::CStringW(const CStringA& s) : m_s(kvt::AnsiToWideStr(s.str())) {}

void CStringW::Format(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    // The new text is complete before m_s is replaced, so an argument may point into this string's
    // own text.
    m_s = kvt::FormatV(fmt, ap);
    va_end(ap);
}

// The caller still owns args: it calls va_end, and must not read further arguments from args after
// this call.
void CStringW::FormatV(const wchar_t* fmt, va_list args)
{
    m_s = kvt::FormatV(fmt, args);
}

void CStringW::AppendFormat(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    m_s += kvt::FormatV(fmt, ap);
    va_end(ap);
}

void CStringW::AppendFormatV(const wchar_t* fmt, va_list args)
{
    m_s += kvt::FormatV(fmt, args);
}

// Orders by character code, with null taken as the empty string.
int CStringW::Compare(const wchar_t* s) const
{
    return Sign(m_s.compare(s ? s : L""));
}

// Walks both texts up to the first NUL, so anything after an embedded NUL is ignored here, though
// Compare does see it in this string. "abc" against "ABD" differs at c and d and gives -1.
int CStringW::CompareNoCase(const wchar_t* s) const
{
    const wchar_t* a = m_s.c_str();
    const wchar_t* b = s ? s : L"";
    for (;; ++a, ++b) {
        wchar_t ca = Lower(*a), cb = Lower(*b);
        // When one text ends first, its NUL meets an ordinary character and differs, so the loop
        // stops before reading past the end.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
    }
}

CStringW CStringW::Left(int n) const
{
    if (n <= 0)
        return CStringW();
    return CStringW(m_s.substr(0, static_cast<size_t>(n)));
}

CStringW CStringW::Right(int n) const
{
    if (n <= 0)
        return CStringW();
    // Needed before the subtraction below, which would wrap around for an n greater than the
    // length.
    if (n >= GetLength())
        return *this;
    return CStringW(m_s.substr(m_s.size() - n));
}

CStringW CStringW::Mid(int first) const
{
    return Mid(first, GetLength());
}

// A negative first is moved to 0 without shortening count: Mid(-2, 3) of "abcdef" gives "abc". A
// count past the end is cut by substr.
CStringW CStringW::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (count < 0)
        count = 0;
    // substr throws when first lies beyond the end, so that case returns an empty string here.
    if (first >= GetLength())
        return CStringW();
    return CStringW(m_s.substr(first, count));
}

CStringW CStringW::SpanIncluding(const wchar_t* set) const
{
    // If every character is in the set, the search gives npos and substr returns the whole text. A
    // null set includes nothing and gives an empty string.
    size_t n = set ? m_s.find_first_not_of(set) : 0;
    return CStringW(m_s.substr(0, n));
}

CStringW CStringW::SpanExcluding(const wchar_t* set) const
{
    // A null set excludes nothing, so the whole text comes back. "key=val" with "=" gives "key".
    size_t n = set ? m_s.find_first_of(set) : std::wstring::npos;
    return CStringW(m_s.substr(0, n));
}

CStringW& CStringW::MakeUpper()
{
    // Maps one character to one character, so the length stays the same.
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), Upper);
    return *this;
}

CStringW& CStringW::MakeLower()
{
    std::transform(m_s.begin(), m_s.end(), m_s.begin(), Lower);
    return *this;
}

CStringW& CStringW::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

CStringW& CStringW::Trim()
{
    // Cutting the right end first leaves fewer characters to move when the left end is erased.
    return TrimRight().TrimLeft();
}
CStringW& CStringW::Trim(wchar_t ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CStringW& CStringW::Trim(const wchar_t* set)
{
    return TrimRight(set).TrimLeft(set);
}

CStringW& CStringW::TrimLeft()
{
    size_t i = 0;
    while (i < m_s.size() && IsBlank(m_s[i]))
        ++i;
    m_s.erase(0, i);
    return *this;
}

CStringW& CStringW::TrimLeft(wchar_t ch)
{
    size_t i = 0;
    while (i < m_s.size() && m_s[i] == ch)
        ++i;
    m_s.erase(0, i);
    return *this;
}

CStringW& CStringW::TrimLeft(const wchar_t* set)
{
    if (!set)
        return *this;
    size_t i = m_s.find_first_not_of(set);
    // npos means that all the text belongs to the set, so all of it goes.
    m_s.erase(0, i == std::wstring::npos ? m_s.size() : i);
    return *this;
}

CStringW& CStringW::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && IsBlank(m_s[n - 1]))
        --n;
    m_s.resize(n);
    return *this;
}

CStringW& CStringW::TrimRight(wchar_t ch)
{
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == ch)
        --n;
    m_s.resize(n);
    return *this;
}

CStringW& CStringW::TrimRight(const wchar_t* set)
{
    if (!set)
        return *this;
    size_t i = m_s.find_last_not_of(set);
    // i is the last character to keep, hence i + 1; npos means that nothing is kept.
    m_s.resize(i == std::wstring::npos ? 0 : i + 1);
    return *this;
}

int CStringW::Find(wchar_t ch, int start) const
{
    // A start equal to the length is valid but finds nothing; beyond it the answer is -1.
    if (start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(ch, start);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CStringW::Find(const wchar_t* sub, int start) const
{
    // An empty sub is found at start itself, even when start equals the length.
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(sub, start);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CStringW::ReverseFind(wchar_t ch) const
{
    size_t i = m_s.rfind(ch);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CStringW::FindOneOf(const wchar_t* set) const
{
    if (!set)
        return -1;
    size_t i = m_s.find_first_of(set);
    return i == std::wstring::npos ? -1 : static_cast<int>(i);
}

int CStringW::Replace(wchar_t oldCh, wchar_t newCh)
{
    int n = 0;
    for (auto& c : m_s)
        if (c == oldCh) {
            c = newCh;
            ++n;
        }
    return n;
}

int CStringW::Replace(const wchar_t* oldText, const wchar_t* newText)
{
    // An empty search text would match at every position, so it is refused.
    if (!oldText || !*oldText)
        return 0;
    // Copies, because either argument may point into m_s, which the loop rewrites.
    std::wstring from(oldText), to(newText ? newText : L"");
    int n = 0;
    // Steps past the inserted text so that it is not searched again. Replacing "a" with "ab" in
    // "aa" gives "aba", continues at 2, gives "abab" and returns 2.
    for (size_t pos = 0; (pos = m_s.find(from, pos)) != std::wstring::npos; pos += to.size()) {
        m_s.replace(pos, from.size(), to);
        ++n;
    }
    return n;
}

int CStringW::Remove(wchar_t ch)
{
    size_t before = m_s.size();
    // std::remove packs the kept characters to the front; erase then cuts off the leftover tail.
    m_s.erase(std::remove(m_s.begin(), m_s.end(), ch), m_s.end());
    return static_cast<int>(before - m_s.size());
}

int CStringW::Insert(int index, wchar_t ch)
{
    // An index outside the text inserts at the nearer end. The return value is the new length, not
    // the position.
    index = std::clamp(index, 0, GetLength());
    m_s.insert(m_s.begin() + index, ch);
    return GetLength();
}

int CStringW::Insert(int index, const wchar_t* s)
{
    index = std::clamp(index, 0, GetLength());
    if (s)
        m_s.insert(index, s);
    return GetLength();
}

// A negative index starts at 0 with count unchanged, and a count past the end deletes up to the
// end.
int CStringW::Delete(int index, int count)
{
    if (index < 0)
        index = 0;
    if (count > 0 && index < GetLength())
        m_s.erase(index, count);
    return GetLength();
}

// Callers loop until start is -1. For "a,,b" with ",", the first call gives "a" and start 2, the
// second gives "b" and start 4, and the third gives an empty string and start -1. Runs of
// delimiters are skipped, so an empty result comes only at the end.
CStringW CStringW::Tokenize(const wchar_t* delims, int& start) const
{
    if (start < 0)
        return CStringW();
    // Without delimiters the rest of the text is one token, and the next call reports the end.
    if (!delims || !*delims) {
        if (start < GetLength()) {
            CStringW rest = Mid(start);
            start = GetLength();
            return rest;
        }
        start = -1;
        return CStringW();
    }
    size_t from = m_s.find_first_not_of(delims, start);
    if (from == std::wstring::npos) {
        start = -1;
        return CStringW();
    }
    size_t to = m_s.find_first_of(delims, from);
    if (to == std::wstring::npos)
        to = m_s.size();
    start = static_cast<int>(std::min(to + 1, m_s.size()));
    return CStringW(m_s.substr(from, to - from));
}

// Until ReleaseBuffer, the string's readers still see the old text. A second call copies m_s
// again, so edits not yet released are lost and the earlier pointer must not be used.
wchar_t* CStringW::GetBuffer(int minLength)
{
    if (!m_pBuf)
        m_pBuf = std::make_unique<std::wstring>();
    std::wstring& buf = *m_pBuf;
    buf = m_s;
    if (minLength > static_cast<int>(buf.size()))
        buf.resize(minLength);
    // One more character than asked for, so that a caller who fills minLength characters still
    // leaves a closing NUL.
    buf.push_back(L'\0');
    return buf.data();
}

wchar_t* CStringW::GetBufferSetLength(int length)
{
    GetBuffer(length);
    // Also shortens: with length 3, "abcdef" becomes "abc" plus the closing NUL. A negative length
    // counts as 0.
    m_pBuf->resize(std::max(length, 0) + 1);
    m_pBuf->back() = L'\0';
    return m_pBuf->data();
}

void CStringW::ReleaseBuffer(int newLength)
{
    // With no buffer lent, a length can only shorten the text, and -1 changes nothing.
    if (!m_pBuf) {
        if (newLength >= 0 && newLength < GetLength())
            m_s.resize(newLength);
        return;
    }
    const std::wstring& buf = *m_pBuf;
    // The closing NUL added by GetBuffer is not part of the usable length.
    size_t cap = buf.size() - 1;
    size_t n = newLength < 0 ? std::wcslen(buf.c_str()) : std::min(static_cast<size_t>(newLength), cap);
    // Should the closing NUL have been overwritten, wcslen runs on to the string's own terminator,
    // and this limit brings the length back to cap.
    m_s.assign(buf.data(), std::min(n, cap));
    m_pBuf.reset();
}

CStringA::CStringA(const wchar_t* s) : m_s(s ? kvt::WideToAnsiStr(s) : std::string()) {}

void CStringA::Format(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    m_s = kvt::FormatVA(fmt, ap);
    va_end(ap);
}

void CStringA::AppendFormat(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    m_s += kvt::FormatVA(fmt, ap);
    va_end(ap);
}

int CStringA::Find(char ch, int start) const
{
    if (start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(ch, start);
    return i == std::string::npos ? -1 : static_cast<int>(i);
}

int CStringA::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    size_t i = m_s.find(sub, start);
    return i == std::string::npos ? -1 : static_cast<int>(i);
}

CStringA CStringA::Left(int n) const
{
    return n <= 0 ? CStringA() : CStringA(m_s.substr(0, n));
}

// A negative count means the rest of the text, whereas the wide Mid returns an empty string for
// it.
CStringA CStringA::Mid(int first, int count) const
{
    if (first < 0)
        first = 0;
    if (first >= GetLength())
        return CStringA();
    return CStringA(count < 0 ? m_s.substr(first) : m_s.substr(first, count));
}

CStringA CStringA::Right(int n) const
{
    if (n <= 0)
        return CStringA();
    if (n >= GetLength())
        return *this;
    return CStringA(m_s.substr(m_s.size() - n));
}

CStringA& CStringA::Trim()
{
    size_t b = m_s.find_first_not_of(" \t\r\n\v\f");
    size_t e = m_s.find_last_not_of(" \t\r\n\v\f");
    // For "  ab ", b is 2 and e is 3, so two characters are kept. An all-blank text gives npos and
    // becomes empty.
    m_s = b == std::string::npos ? std::string() : m_s.substr(b, e - b + 1);
    return *this;
}

CStringA& CStringA::MakeLower()
{
    // Bytes outside A to Z, including those of accented letters, stay as they are.
    for (auto& c : m_s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return *this;
}

CStringA& CStringA::MakeUpper()
{
    for (auto& c : m_s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return *this;
}

int CStringA::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText)
        return 0;
    std::string from(oldText), to(newText ? newText : "");
    int n = 0;
    for (size_t pos = 0; (pos = m_s.find(from, pos)) != std::string::npos; pos += to.size()) {
        m_s.replace(pos, from.size(), to);
        ++n;
    }
    return n;
}

char* CStringA::GetBuffer(int minLength)
{
    // Grows the text itself, so GetLength counts the added NULs until ReleaseBuffer sets the real
    // length.
    if (minLength > GetLength())
        m_s.resize(minLength);
    m_inBuffer = true;
    return m_s.data();
}

void CStringA::ReleaseBuffer(int newLength)
{
    // A given length can shorten the text but not extend it beyond the lent size.
    size_t n = newLength < 0 ? std::strlen(m_s.c_str()) : std::min(static_cast<size_t>(newLength), m_s.size());
    m_s.resize(n);
    m_inBuffer = false;
}

CStringW operator+(const CStringW& a, const CStringW& b)
{
    return CStringW(a.str() + b.str());
}
CStringW operator+(const CStringW& a, const wchar_t* b)
{
    return CStringW(a.str() + (b ? b : L""));
}
CStringW operator+(const wchar_t* a, const CStringW& b)
{
    return CStringW((a ? a : L"") + b.str());
}
CStringW operator+(const CStringW& a, wchar_t b)
{
    return CStringW(a.str() + b);
}
CStringW operator+(wchar_t a, const CStringW& b)
{
    return CStringW(a + b.str());
}
CStringA operator+(const CStringA& a, const CStringA& b)
{
    return CStringA(a.str() + b.str());
}
CStringA operator+(const CStringA& a, const char* b)
{
    return CStringA(a.str() + (b ? b : ""));
}
CStringA operator+(const char* a, const CStringA& b)
{
    return CStringA((a ? a : "") + b.str());
}

bool operator==(const CStringW& a, const CStringW& b)
{
    return a.str() == b.str();
}
bool operator==(const CStringW& a, const wchar_t* b)
{
    // Null equals the empty string.
    return a.str() == (b ? b : L"");
}
bool operator==(const wchar_t* a, const CStringW& b)
{
    return b == a;
}
bool operator!=(const CStringW& a, const CStringW& b)
{
    return !(a == b);
}
bool operator!=(const CStringW& a, const wchar_t* b)
{
    return !(a == b);
}
bool operator!=(const wchar_t* a, const CStringW& b)
{
    return !(b == a);
}
bool operator<(const CStringW& a, const CStringW& b)
{
    // Case-sensitive order by character code, in agreement with operator==, so the strings can be
    // keys of ordered containers.
    return a.str() < b.str();
}
bool operator>(const CStringW& a, const CStringW& b)
{
    return a.str() > b.str();
}
bool operator==(const CStringA& a, const CStringA& b)
{
    return a.str() == b.str();
}
bool operator==(const CStringA& a, const char* b)
{
    return a.str() == (b ? b : "");
}
bool operator!=(const CStringA& a, const CStringA& b)
{
    return !(a == b);
}
bool operator<(const CStringA& a, const CStringA& b)
{
    return a.str() < b.str();
}
