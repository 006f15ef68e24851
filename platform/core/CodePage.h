// Code-page conversion. The "ANSI" code page is UTF-8 unless the environment
// variable KVT_ANSI_CODEPAGE names another iconv code page (such as CP936 for
// files carried over from a Chinese Windows installation). wchar_t is UTF-32.
#pragma once

#include <string>

#include "WinTypes.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_UTF8 65001u
#define CP_GBK 936u
#define MB_ERR_INVALID_CHARS 0x00000008u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// Win32 semantics: cbMultiByte/cchWideChar -1 means NUL-terminated (the
// terminator is converted and counted); a zero output size returns the size
// needed; 0 on failure with GetLastError set.
int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int cbMultiByte, wchar_t* dst, int cchWideChar);
int WideCharToMultiByte(UINT codePage, DWORD flags, const wchar_t* src, int cchWideChar, char* dst, int cbMultiByte,
                        const char* defaultChar, BOOL* usedDefaultChar);

namespace kvt {
// The iconv name of the ANSI code page now in force ("UTF-8" by default).
std::string AnsiCodePageName();
// Overrides the ANSI code page for this process (tests); empty, or a name
// iconv cannot convert, restores the default. An unusable KVT_ANSI_CODEPAGE
// is reported on stderr and UTF-8 used instead.
void SetAnsiCodePage(const std::string& iconvName);
// The ANSI code page is UTF-8, by whichever of its names.
bool AnsiCodePageIsUtf8();

// Convenience forms. Invalid input is replaced (U+FFFD or '?'), never dropped silently.
std::wstring AnsiToWideStr(const std::string& s);
// The same; invalid tells whether a byte was not text in the ANSI code page.
std::wstring AnsiToWideStr(const std::string& s, bool& invalid);
std::string WideToAnsiStr(const std::wstring& s);
std::wstring Utf8ToWideStr(const std::string& s);
std::string WideToUtf8Str(const std::wstring& s);
std::u16string WideToUtf16(const std::wstring& s);
std::wstring Utf16ToWide(const std::u16string& s);
// Code page by number: CP_ACP, CP_UTF8, 936 and any iconv "CPnnn".
std::wstring DecodeCodePage(UINT codePage, const std::string& s);
std::string EncodeCodePage(UINT codePage, const std::wstring& s);

// Forms for files that must keep what the code page cannot read: a byte
// 0x80..0xFF that does not decode becomes the lone surrogate U+DC80..U+DCFF
// (no decoded text holds one), and encoding turns such a code point back
// into its byte, so text left alone is written back byte for byte. Lone
// surrogates are no text: never show them, nor pass them on.
std::wstring DecodeKeepingBytes(UINT codePage, const std::string& s);
std::string EncodeKeepingBytes(UINT codePage, const std::wstring& s);
// c stands for an undecodable byte (c - 0xDC00).
bool IsKeptByte(wchar_t c);
}  // namespace kvt
