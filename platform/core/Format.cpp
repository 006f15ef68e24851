/*
 * Builds printf-style text by Windows rules and parses numbers. The public formatters call
 * FormatImpl, which walks the format once and takes the arguments in order; numbers go to
 * CFormatNumber as a rebuilt narrow format and come back as ASCII, while strings and characters
 * are converted by Text<Ch> and padded by Pad. Each conversion decides the type taken with va_arg,
 * so a prefix that does not fit its argument can also spoil those after it. CFormatNumber and the
 * floating-point parsers share one "C" locale object.
 */
#include "Format.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "CodePage.h"

namespace kvt {
namespace {

locale_t CLocale()
{
    // Created on first use, once even when threads arrive together, and kept for the life of the
    // process.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Runs a snprintf with the "C" locale in force on this thread only.
std::string CFormatNumber(const char* numFmt, ...)
{
    locale_t old = uselocale(CLocale());
    va_list ap;
    va_start(ap, numFmt);
    va_list ap2;
    // The first vsnprintf uses up ap, so the second pass for a long result needs its own copy.
    va_copy(ap2, ap);
    char small[128];
    int n = vsnprintf(small, sizeof small, numFmt, ap);
    std::string out;
    // A result of exactly 128 characters was already cut, as the NUL takes a place, so it goes to
    // the second branch, which makes room for 129 and then drops the NUL. A negative n gives empty
    // text.
    if (n >= 0 && n < static_cast<int>(sizeof small)) {
        out.assign(small, n);
    } else if (n >= 0) {
        out.resize(n + 1);
        vsnprintf(out.data(), out.size(), numFmt, ap2);
        out.resize(n);
    }
    va_end(ap2);
    va_end(ap);
    uselocale(old);
    return out;
}

// The conversions that depend on the output character type. Narrow arguments count as ANSI code
// page text. FromAscii can widen character by character because it is given numbers printed in the
// "C" locale. The pointers must not be null; FormatImpl puts "(null)" in first.
template <typename Ch>
struct Text;
template <>
struct Text<wchar_t> {
    static std::wstring FromNarrowArg(const char* s) { return AnsiToWideStr(s); }
    static std::wstring FromWideArg(const wchar_t* s) { return s; }
    static std::wstring FromAscii(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};
template <>
struct Text<char> {
    static std::string FromNarrowArg(const char* s) { return s; }
    static std::string FromWideArg(const wchar_t* s) { return WideToAnsiStr(s); }
    static std::string FromAscii(const std::string& s) { return s; }
};

// For integers, ll, I64 and Isize make FormatImpl read 64 bits; h and hh narrow an int, and the
// others read a plain int.
enum class Len { None, hh, h, l, ll, I64, I32, Isize, L };

// Width counts elements of the output, so bytes in narrow text. A width of -1 (none given) adds
// nothing, and a body longer than the width is kept whole.
template <typename Ch>
void Pad(std::basic_string<Ch>& out, const std::basic_string<Ch>& body, int width, bool left)
{
    int n = static_cast<int>(body.size());
    if (!left && width > n)
        out.append(width - n, Ch(' '));
    out += body;
    if (left && width > n)
        out.append(width - n, Ch(' '));
}

template <typename Ch>
std::basic_string<Ch> FormatImpl(const Ch* fmt, va_list args)
{
    using Str = std::basic_string<Ch>;
    Str out;
    if (!fmt)
        return out;
    va_list ap;
    va_copy(ap, args);
    for (const Ch* p = fmt; *p;) {
        if (*p != Ch('%')) {
            out += *p++;
            continue;
        }
        const Ch* start = p++;
        if (*p == Ch('%')) {
            out += Ch('%');
            ++p;
            continue;
        }
        std::string flags;
        while (*p == Ch('-') || *p == Ch('+') || *p == Ch(' ') || *p == Ch('#') || *p == Ch('0'))
            flags += static_cast<char>(*p++);
        int width = -1;
        if (*p == Ch('*')) {
            width = va_arg(ap, int);
            // A negative width argument means left alignment: -6 for "%*I64d" becomes the flag '-'
            // and width 6, and the number is printed with "%-6lld".
            if (width < 0) {
                flags += '-';
                width = -width;
            }
            ++p;
        } else if (*p >= Ch('0') && *p <= Ch('9')) {
            width = 0;
            while (*p >= Ch('0') && *p <= Ch('9'))
                width = width * 10 + (*p++ - Ch('0'));
        }
        // -1 means not given, while 0 is a real precision: "%.f" prints no decimals, "%f" prints
        // six.
        int prec = -1;
        if (*p == Ch('.')) {
            ++p;
            prec = 0;
            if (*p == Ch('*')) {
                prec = va_arg(ap, int);
                ++p;
            } else {
                while (*p >= Ch('0') && *p <= Ch('9'))
                    prec = prec * 10 + (*p++ - Ch('0'));
            }
        }
        Len len = Len::None;
        // h, l and w override the argument width that the %c or %s letter implies. For "ll" the
        // flag is taken back, as that prefix only sizes integers.
        bool wideStr = false, narrowStr = false;
        if (*p == Ch('h')) {
            ++p;
            len = Len::h;
            narrowStr = true;
            if (*p == Ch('h')) {
                ++p;
                len = Len::hh;
            }
        } else if (*p == Ch('l')) {
            ++p;
            len = Len::l;
            wideStr = true;
            if (*p == Ch('l')) {
                ++p;
                len = Len::ll;
                wideStr = false;
            }
        } else if (*p == Ch('w')) {
            ++p;
            wideStr = true;
        } else if (*p == Ch('L')) {
            ++p;
            len = Len::L;
        } else if (*p == Ch('j')) {
            ++p;
            len = Len::ll;
        } else if (*p == Ch('z') || *p == Ch('t')) {
            ++p;
            len = Len::Isize;
        } else if (*p == Ch('I')) {
            if (p[1] == Ch('6') && p[2] == Ch('4')) {
                p += 3;
                len = Len::I64;
            } else if (p[1] == Ch('3') && p[2] == Ch('2')) {
                p += 3;
                len = Len::I32;
            } else {
                ++p;
                len = Len::Isize;
            }
        }
        Ch conv = *p;
        if (!conv) {  // a lone '%' at the end prints as it stands
            out.append(start, p);
            break;
        }
        ++p;
        bool left = flags.find('-') != std::string::npos;
        std::string numFmt = "%" + flags;
        if (width >= 0)
            numFmt += std::to_string(width);
        if (prec >= 0)
            numFmt += "." + std::to_string(prec);
        switch (conv) {
            case Ch('d'):
            case Ch('i'):
            case Ch('u'):
            case Ch('o'):
            case Ch('x'):
            case Ch('X'): {
                bool isSigned = conv == Ch('d') || conv == Ch('i');
                std::string s;
                char c = static_cast<char>(conv);
                // Windows: 'l' is 32 bits, like int.
                if (len == Len::ll || len == Len::I64 || len == Len::Isize) {
                    if (isSigned)
                        s = CFormatNumber((numFmt + "ll" + c).c_str(), va_arg(ap, long long));
                    else
                        s = CFormatNumber((numFmt + "ll" + c).c_str(), va_arg(ap, unsigned long long));
                } else {
                    // short and char arguments arrive promoted to int and are cut back here: 70000
                    // with "%hd" prints 4464, and 0x1FF with "%hhx" prints ff. A 64-bit argument,
                    // a Linux long included, needs a prefix such as ll or I64.
                    int v = va_arg(ap, int);
                    if (len == Len::h)
                        v = isSigned ? static_cast<short>(v) : static_cast<unsigned short>(v);
                    if (len == Len::hh)
                        v = isSigned ? static_cast<signed char>(v) : static_cast<unsigned char>(v);
                    if (isSigned)
                        s = CFormatNumber((numFmt + c).c_str(), v);
                    else
                        s = CFormatNumber((numFmt + c).c_str(), static_cast<unsigned>(v));
                }
                out += Text<Ch>::FromAscii(s);
                break;
            }
            case Ch('f'):
            case Ch('F'):
            case Ch('e'):
            case Ch('E'):
            case Ch('g'):
            case Ch('G'):
            case Ch('a'):
            case Ch('A'): {
                double v = va_arg(ap, double);  // Windows' long double is a double
                out += Text<Ch>::FromAscii(CFormatNumber((numFmt + static_cast<char>(conv)).c_str(), v));
                break;
            }
            case Ch('p'): {
                void* v = va_arg(ap, void*);
                // Gives 16 upper-case hex digits without "0x", so 0x7F prints as 000000000000007F.
                // Width and '-' still apply through Pad; precision does not.
                Str body = Text<Ch>::FromAscii(CFormatNumber("%016llX", (unsigned long long)(uintptr_t)v));
                Pad(out, body, width, left);
                break;
            }
            case Ch('c'):
            case Ch('C'): {
                int v = va_arg(ap, int);
                // In a wide format %c is wide and %C narrow; in a narrow one the other way round.
                bool argWide = (conv == Ch('c')) == (sizeof(Ch) == sizeof(wchar_t));
                if (narrowStr)
                    argWide = false;
                if (wideStr)
                    argWide = true;
                Str body;
                if (argWide) {
                    wchar_t w[2] = {static_cast<wchar_t>(v), 0};
                    body = Text<Ch>::FromWideArg(w);
                } else {
                    char a[2] = {static_cast<char>(v), 0};
                    body = Text<Ch>::FromNarrowArg(a);
                }
                Pad(out, body, width, left);
                break;
            }
            case Ch('s'):
            case Ch('S'):
            case Ch('Z'): {
                // The argument is wide when both comparisons agree: %s in a wide format is true ==
                // true, %S in a narrow one false == false. Z goes the way of S.
                bool argWide = (conv == Ch('s')) == (sizeof(Ch) == sizeof(wchar_t));
                if (narrowStr)
                    argWide = false;
                if (wideStr)
                    argWide = true;
                Str body;
                if (argWide) {
                    const wchar_t* s = va_arg(ap, const wchar_t*);
                    if (!s)
                        s = L"(null)";
                    if (prec >= 0) {
                        // The count stops at the precision before looking further, so an argument
                        // of that length needs no NUL. It measures the argument before conversion:
                        // "%.3s" in a wide format takes at most three wide characters.
                        size_t n = 0;
                        while (n < static_cast<size_t>(prec) && s[n])
                            ++n;
                        body = Text<Ch>::FromWideArg(std::wstring(s, n).c_str());
                    } else {
                        body = Text<Ch>::FromWideArg(s);
                    }
                } else {
                    const char* s = va_arg(ap, const char*);
                    if (!s)
                        s = "(null)";
                    if (prec >= 0) {
                        size_t n = 0;
                        while (n < static_cast<size_t>(prec) && s[n])
                            ++n;
                        body = Text<Ch>::FromNarrowArg(std::string(s, n).c_str());
                    } else {
                        body = Text<Ch>::FromNarrowArg(s);
                    }
                }
                Pad(out, body, width, left);
                break;
            }
            // The pointer is still taken from the list, so that later conversions get their own
            // arguments.
            case Ch('n'):
                (void)va_arg(ap, void*);  // never written: a format must not write memory
                break;
            default:  // unknown conversion: print it as it stands
                out.append(start, p);
                break;
        }
    }
    va_end(ap);
    return out;
}

}  // namespace

std::wstring FormatV(const wchar_t* fmt, va_list args)
{
    return FormatImpl<wchar_t>(fmt, args);
}

std::wstring Format(const wchar_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::wstring s = FormatImpl<wchar_t>(fmt, ap);
    va_end(ap);
    return s;
}

std::string FormatVA(const char* fmt, va_list args)
{
    return FormatImpl<char>(fmt, args);
}

std::string FormatA(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::string s = FormatImpl<char>(fmt, ap);
    va_end(ap);
    return s;
}

// Without a number, end is left at s, so callers can tell "abc" from "0" although both give 0.
// Base 0 goes by the prefix: "0x1F" gives 31, "017" gives 15. A null text gives 0 and a null end.
long long ParseInt(const wchar_t* s, const wchar_t** end, int base)
{
    if (!s) {
        if (end)
            *end = s;
        return 0;
    }
    wchar_t* e = nullptr;
    long long v = wcstoll(s, &e, base);  // saturates on overflow
    if (end)
        *end = e;
    return v;
}

double ParseDouble(const wchar_t* s, const wchar_t** end)
{
    if (!s) {
        if (end)
            *end = s;
        return 0.0;
    }
    wchar_t* e = nullptr;
    // Under a locale with a decimal comma, plain wcstod would stop at the point in "1.5" and give
    // 1; the fixed locale reads it whole.
    double v = wcstod_l(s, &e, CLocale());
    if (end)
        *end = e;
    return v;
}

// Follows ParseDouble for byte text: end gets the first character not used, or s when there is no
// number.
double ParseDoubleA(const char* s, const char** end)
{
    if (!s) {
        if (end)
            *end = s;
        return 0.0;
    }
    char* e = nullptr;
    double v = strtod_l(s, &e, CLocale());
    if (end)
        *end = e;
    return v;
}

}  // namespace kvt
