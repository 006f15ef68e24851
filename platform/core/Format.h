// printf-style formatting with the Windows C runtime's rules, whatever the
// locale: in wide formats "%s" takes a wide text and "%S"/"%hs" a narrow one
// (in narrow formats the other way round), "%ls"/"%ws" always wide; "%I64d",
// "%I32d", "%Id" size prefixes; "l" on an integer is 32 bits (LONG, DWORD) as
// on Windows, "ll"/"I64" 64 bits; numbers always with "."; "%p" as 16
// upper-case hex digits; a NULL text prints "(null)"; "%n" is never written
// (it prints nothing). Flags, width, precision and '*' as in C.
#pragma once

#include <cstdarg>
#include <string>

namespace kvt {
std::wstring FormatV(const wchar_t* fmt, va_list args);
std::wstring Format(const wchar_t* fmt, ...);
std::string FormatVA(const char* fmt, va_list args);
std::string FormatA(const char* fmt, ...);

// Locale-independent number parsing ('.' decimal point). Like wcstol/wcstod:
// leading blanks and sign allowed, stops at the first other character, sets
// *end (if given) past the last character used.
long long ParseInt(const wchar_t* s, const wchar_t** end = nullptr, int base = 10);
double ParseDouble(const wchar_t* s, const wchar_t** end = nullptr);
double ParseDoubleA(const char* s, const char** end = nullptr);
}  // namespace kvt
