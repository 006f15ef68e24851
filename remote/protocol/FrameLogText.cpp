/*
 * Turns raw frame bytes into bounded, escaped log text; AppendFrameLogText does the work for the
 * other two, copying plain bytes directly and converting the whole shown part once it meets any
 * other byte.
 */
#include "FrameLogText.h"

#include "CodePage.h"
#include "Format.h"

std::wstring FrameLogText(const char* pData, size_t nLen)
{
    std::wstring out;
    AppendFrameLogText(out, pData, nLen);
    return out;
}

std::wstring_view FrameLogLine(std::wstring_view prefix, const char* pData, size_t nLen)
{
    thread_local std::wstring line;
    line.assign(prefix);
    AppendFrameLogText(line, pData, nLen);
    return line;
}

void AppendFrameLogText(std::wstring& out, const char* pData, size_t nLen)
{
    // Null adds nothing, not even a byte count, so FrameLogLine then yields the prefix alone.
    if (!pData)
        return;
    const size_t nShown = nLen > kMaxLoggedFrameBytes ? kMaxLoggedFrameBytes : nLen;
    // Requests and replies are mostly plain ASCII, which reads the same in
    // every code page (backslash and tilde aside): shown as they are,
    // without a conversion on each of them.
    const size_t nStart = out.size();
    out.resize(nStart + nShown);
    // Taken after the resize, which may move the buffer.
    wchar_t* const dst = out.data() + nStart;
    size_t i = 0;
    for (; i < nShown && IsPlainLogChar(pData[i]); ++i)
        dst[i] = static_cast<wchar_t>(pData[i]);
    if (i == nShown) {
        if (nShown < nLen)
            out += kvt::Format(L"...(%llu bytes)", static_cast<unsigned long long>(nLen));
        return;
    }
    // Drops the partial copy but keeps the caller's text: for "ab\n" the loop stops at 2, and all
    // three bytes are converted afresh.
    out.resize(nStart);
    const std::wstring text = kvt::AnsiToWideStr(std::string(pData, nShown));
    out.reserve(out.size() + text.size() + 16);
    for (wchar_t c : text) {
        if (c == L'\r')
            out += L"\\r";
        else if (c == L'\n')
            out += L"\\n";
        else if (c == L'\t')
            out += L"\\t";
        else if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
            out += kvt::Format(L"\\x%02X", static_cast<unsigned>(c));
        else
            out += c;
    }
    // Gives the full length: 300 bytes show 256, then "...(300 bytes)".
    if (nShown < nLen)
        out += kvt::Format(L"...(%llu bytes)", static_cast<unsigned long long>(nLen));
}
