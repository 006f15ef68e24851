/*
 * Converts text between narrow code pages and wide strings, and offers the Windows conversion
 * calls on top of the same code. A code page is first turned into an iconv name; Decode and Encode
 * then handle UTF-8 themselves and leave other pages to iconv. The ANSI page is looked up at each
 * conversion: a name set by SetAnsiCodePage wins over the environment setting. Input that cannot
 * be converted is replaced and flagged, or, in the byte-keeping pair, carried through so that it
 * can be written back unchanged. A wchar_t is taken to hold a whole code point, as on Linux.
 */
#include "CodePage.h"

#include <errno.h>
#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "Kernel.h"

namespace kvt {
namespace {

// Guards the override name and its flag, which must change together.
std::mutex g_cpMutex;
std::string g_cpOverride;
bool g_cpOverrideSet = false;

bool IsUtf8Name(const std::string& n)
{
    return n == "UTF-8" || n == "utf-8" || n == "UTF8" || n == "utf8" || n == "CP65001";
}

// Numbers without a case of their own become a name by prefix: 932 gives "CP932". The OEM page is
// treated as the ANSI page.
std::string NameOf(UINT codePage)
{
    switch (codePage) {
        case CP_ACP:
        case CP_OEMCP:
            return AnsiCodePageName();
        case CP_UTF8:
            return "UTF-8";
        default:
            return "CP" + std::to_string(codePage);
    }
}

// Decodes one UTF-8 sequence; returns bytes used or 0 when invalid.
size_t DecodeUtf8(const unsigned char* s, size_t n, char32_t& cp)
{
    // Reads the first byte unchecked, so n must be at least 1.
    unsigned char c = s[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t min;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        cp = c & 0x1F;
        // min is the smallest value that needs this length. It exposes overlong forms: C0 80
        // decodes to 0, which is below 0x80 and is refused.
        min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, which would otherwise read past the end of a sequence cut short.
    if (len > n)
        return 0;
    for (size_t i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80)
            return 0;
        // Each following byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Does not check its argument; callers pass valid code points or the replacement character.
void EncodeUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool ValidScalar(wchar_t w)
{
    // The cast turns a negative wchar_t into a huge number, so the upper limit catches it as well.
    auto c = static_cast<char32_t>(w);
    return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
}

// What an undecodable byte becomes: its kept form when asked for and the
// byte is one that can be kept, else the replacement character.
wchar_t Undecodable(unsigned char byte, bool keepBytes)
{
    // Byte E9 is kept as 0xDCE9. These values lie in the surrogate range, which valid text never
    // decodes to, so a kept byte cannot be confused with a real character.
    return keepBytes && byte >= 0x80 ? static_cast<wchar_t>(0xDC00 + byte) : L'\xFFFD';
}

// Narrow -> wide. invalid: set when a byte could not be decoded.
std::wstring Decode(const std::string& cpName, const char* s, size_t n, bool& invalid, bool keepBytes = false)
{
    std::wstring out;
    invalid = false;
    if (IsUtf8Name(cpName)) {
        // Never more characters than bytes: written in place, cut to size at the end.
        out.resize(n);
        wchar_t* w = out.data();
        size_t k = 0;
        const auto* u = reinterpret_cast<const unsigned char*>(s);
        for (size_t i = 0; i < n;) {
            if (u[i] < 0x80) {
                w[k++] = static_cast<wchar_t>(u[i++]);
                continue;
            }
            char32_t cp;
            size_t used = DecodeUtf8(u + i, n - i, cp);
            if (!used) {
                invalid = true;
                w[k++] = Undecodable(u[i], keepBytes);
                // Only one byte is skipped, so that text after a broken sequence survives: E2 41
                // gives one replacement and then "A".
                ++i;
            } else {
                w[k++] = static_cast<wchar_t>(cp);
                i += used;
            }
        }
        out.resize(k);
        return out;
    }
    iconv_t cd = iconv_open("WCHAR_T", cpName.c_str());
    // An unknown page yields an empty string with the flag set, which is why names are tested by
    // Convertible before they become the ANSI page.
    if (cd == (iconv_t)-1) {
        invalid = true;
        return out;
    }
    std::vector<wchar_t> buf(n + 4);
    char* in = const_cast<char*>(s);
    size_t inLeft = n;
    while (inLeft > 0) {
        char* o = reinterpret_cast<char*>(buf.data());
        size_t oLeft = buf.size() * sizeof(wchar_t);
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        // Appended before the error is looked at, because iconv may have converted characters
        // ahead of the byte it stopped at.
        out.append(buf.data(), (buf.size() * sizeof(wchar_t) - oLeft) / sizeof(wchar_t));
        if (r == (size_t)-1) {
            // A full buffer is no error: its content is already in out, and the loop resumes where
            // iconv stopped.
            if (errno == E2BIG)
                continue;
            invalid = true;  // EILSEQ or EINVAL (cut sequence at the end)
            out += Undecodable(static_cast<unsigned char>(*in), keepBytes);
            ++in;
            --inLeft;
            // Brings the converter back to its initial state, so the skipped byte does not affect
            // what follows.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

// Wide -> narrow. usedDefault: set when a character had no mapping.
std::string Encode(const std::string& cpName, const wchar_t* s, size_t n, const char* defaultChar, bool& usedDefault,
                   bool keepBytes = false)
{
    std::string out;
    usedDefault = false;
    // Used by the iconv branch only; the UTF-8 branch writes U+FFFD instead, since any character
    // can be expressed there.
    const char* def = defaultChar ? defaultChar : "?";
    if (IsUtf8Name(cpName)) {
        out.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            if (ValidScalar(s[i])) {
                EncodeUtf8(static_cast<char32_t>(s[i]), out);
            } else if (keepBytes && IsKeptByte(s[i])) {
                // The reverse of Undecodable: 0xDCE9 becomes byte E9 again, and the character does
                // not count as replaced.
                out += static_cast<char>(s[i] - 0xDC00);
            } else {
                EncodeUtf8(0xFFFD, out);
                usedDefault = true;
            }
        }
        return out;
    }
    iconv_t cd = iconv_open(cpName.c_str(), "WCHAR_T");
    if (cd == (iconv_t)-1) {
        usedDefault = true;
        return out;
    }
    std::vector<char> buf(n * 4 + 16);
    char* in = reinterpret_cast<char*>(const_cast<wchar_t*>(s));
    size_t inLeft = n * sizeof(wchar_t);
    while (inLeft > 0) {
        char* o = buf.data();
        size_t oLeft = buf.size();
        size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buf.data(), buf.size() - oLeft);
        if (r == (size_t)-1) {
            if (errno == E2BIG)
                continue;
            wchar_t c;
            // Copied out because in is a char pointer; the input is then advanced by a whole
            // wchar_t, which keeps it aligned to characters.
            std::memcpy(&c, in, sizeof c);
            if (keepBytes && IsKeptByte(c)) {
                out += static_cast<char>(c - 0xDC00);
            } else {
                usedDefault = true;
                out += def;
            }
            in += sizeof(wchar_t);
            inLeft -= sizeof(wchar_t);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* o = buf.data();
    size_t oLeft = buf.size();
    // Stateful encodings such as ISO-2022-JP may need a closing sequence here, or text appended
    // later would be read in the wrong character set.
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(buf.data(), buf.size() - oLeft);
    iconv_close(cd);
    return out;
}

// A code page iconv cannot convert would turn every text into nothing, and a
// configuration file rewritten from nothing loses all its keys.
bool Convertible(const std::string& name)
{
    if (IsUtf8Name(name))
        return true;
    // Both directions are tried, as Decode and Encode each open a different one.
    for (const auto& [to, from] : {std::pair(name.c_str(), "WCHAR_T"), std::pair("WCHAR_T", name.c_str())}) {
        iconv_t cd = iconv_open(to, from);
        if (cd == (iconv_t)-1)
            return false;
        iconv_close(cd);
    }
    return true;
}

// The setting, read once; an unusable one is refused with a message.
const std::string& CodePageOfEnvironment()
{
    // Initialised once, even with several threads calling; a change of the variable afterwards has
    // no effect.
    static const std::string name = [] {
        const char* env = std::getenv("KVT_ANSI_CODEPAGE");
        if (!env || !*env)
            return std::string("UTF-8");
        if (Convertible(env))
            return std::string(env);
        std::fprintf(stderr, "KVT_ANSI_CODEPAGE=%s: no such code page here; UTF-8 is used\n", env);
        return std::string("UTF-8");
    }();
    return name;
}

}  // namespace

// Returns a copy made under the lock, so a conversion in progress keeps its name while another
// thread sets a new one.
std::string AnsiCodePageName()
{
    {
        std::lock_guard<std::mutex> lock(g_cpMutex);
        if (g_cpOverrideSet)
            return g_cpOverride;
    }
    return CodePageOfEnvironment();
}

// An empty or unusable name removes the override, and the environment setting applies again; the
// caller is not told. The test runs before the lock is taken, so other threads do not wait for
// iconv.
void SetAnsiCodePage(const std::string& iconvName)
{
    const bool usable = !iconvName.empty() && Convertible(iconvName);
    std::lock_guard<std::mutex> lock(g_cpMutex);
    g_cpOverride = usable ? iconvName : std::string();
    g_cpOverrideSet = usable;
}

bool AnsiCodePageIsUtf8()
{
    return IsUtf8Name(AnsiCodePageName());
}

std::wstring AnsiToWideStr(const std::string& s)
{
    bool bad;
    return AnsiToWideStr(s, bad);
}

std::wstring AnsiToWideStr(const std::string& s, bool& invalid)
{
    return Decode(AnsiCodePageName(), s.data(), s.size(), invalid);
}

std::string WideToAnsiStr(const std::wstring& s)
{
    bool bad;
    return Encode(AnsiCodePageName(), s.data(), s.size(), nullptr, bad);
}

std::wstring Utf8ToWideStr(const std::string& s)
{
    bool bad;
    return Decode("UTF-8", s.data(), s.size(), bad);
}

std::string WideToUtf8Str(const std::wstring& s)
{
    bool bad;
    return Encode("UTF-8", s.data(), s.size(), nullptr, bad);
}

// Characters above 0xFFFF become a surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives
// D83D and DE00. Invalid values become U+FFFD.
std::u16string WideToUtf16(const std::wstring& s)
{
    std::u16string out;
    out.reserve(s.size());
    for (wchar_t w : s) {
        auto c = static_cast<char32_t>(w);
        if (!ValidScalar(w)) {
            out += u'\xFFFD';
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::wstring Utf16ToWide(const std::u16string& s)
{
    std::wstring out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        // The length test comes before the look at the next unit, so a high surrogate at the very
        // end is treated as a lone one. D83D DE00 joins to 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            out += static_cast<wchar_t>(0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += L'\xFFFD';  // lone surrogate
        } else {
            out += static_cast<wchar_t>(c);
        }
    }
    return out;
}

std::wstring DecodeCodePage(UINT codePage, const std::string& s)
{
    bool bad;
    return Decode(NameOf(codePage), s.data(), s.size(), bad);
}

std::string EncodeCodePage(UINT codePage, const std::wstring& s)
{
    bool bad;
    return Encode(NameOf(codePage), s.data(), s.size(), nullptr, bad);
}

bool IsKeptByte(wchar_t c)
{
    // Starts at DC80, not DC00, because Undecodable never keeps a byte below 0x80.
    return c >= 0xDC80 && c <= 0xDCFF;
}

// Bytes that do not decode survive a round trip through EncodeKeepingBytes, provided the same code
// page is used both ways.
std::wstring DecodeKeepingBytes(UINT codePage, const std::string& s)
{
    bool bad;
    return Decode(NameOf(codePage), s.data(), s.size(), bad, true);
}

std::string EncodeKeepingBytes(UINT codePage, const std::wstring& s)
{
    bool bad;
    return Encode(NameOf(codePage), s.data(), s.size(), nullptr, bad, true);
}

}  // namespace kvt

// The result is the number of wide characters, or 0 with the last error set by the checks here.
// Nothing is written to dst unless the whole text fits.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int cbMultiByte, wchar_t* dst, int cchWideChar)
{
    if (!src || cbMultiByte == 0 || cchWideChar < 0 || (cchWideChar > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A negative length means terminated text, and the terminator is converted and counted: "abc"
    // gives 4. With an explicit length no terminator is added.
    size_t n = cbMultiByte < 0 ? std::strlen(src) + 1 : static_cast<size_t>(cbMultiByte);
    bool bad = false;
    std::wstring w = kvt::Decode(kvt::NameOf(codePage), src, n, bad);
    // Without the flag, bad input is still converted, with U+FFFD in its place.
    if (bad && (flags & MB_ERR_INVALID_CHARS)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    // A size of 0 asks only for the room needed; dst may be null then.
    if (cchWideChar == 0)
        return static_cast<int>(w.size());
    if (w.size() > static_cast<size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, w.data(), w.size() * sizeof(wchar_t));
    return static_cast<int>(w.size());
}

// The flags are ignored, and defaultChar has an effect only for pages other than UTF-8.
int WideCharToMultiByte(UINT codePage, DWORD /*flags*/, const wchar_t* src, int cchWideChar, char* dst, int cbMultiByte,
                        const char* defaultChar, BOOL* usedDefaultChar)
{
    if (!src || cchWideChar == 0 || cbMultiByte < 0 || (cbMultiByte > 0 && !dst)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchWideChar < 0 ? std::wcslen(src) + 1 : static_cast<size_t>(cchWideChar);
    bool used = false;
    std::string a = kvt::Encode(kvt::NameOf(codePage), src, n, defaultChar, used);
    // Set before the size is checked, so it is also valid after a size query or when the buffer
    // proves too small.
    if (usedDefaultChar)
        *usedDefaultChar = used ? TRUE : FALSE;
    if (cbMultiByte == 0)
        return static_cast<int>(a.size());
    if (a.size() > static_cast<size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dst, a.data(), a.size());
    return static_cast<int>(a.size());
}
