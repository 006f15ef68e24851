// The run log's copy of a frame or reply from outside: cut to a bounded
// length and with control characters escaped, so that a peer can neither
// flood the log nor write lines of its own into it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// At most this many bytes of a frame reach the log.
constexpr size_t kMaxLoggedFrameBytes = 256;

// A byte the log shows as it is: printable ASCII but for '\\' and '~',
// which read differently in some code pages.
inline bool IsPlainLogChar(char c)
{
    return c >= 0x20 && c < 0x7E && c != '\\';
}

// The text for the log: line breaks as \r and \n, tabs as \t, other control
// characters as \xHH; a longer frame ends with "...(N bytes)".
std::wstring FrameLogText(const char* pData, size_t nLen);
// The same, appended to out.
void AppendFrameLogText(std::wstring& out, const char* pData, size_t nLen);
// prefix and the frame's text in the calling thread's line buffer, which the
// next call on the thread reuses: a line a request costs no allocation.
std::wstring_view FrameLogLine(std::wstring_view prefix, const char* pData, size_t nLen);
