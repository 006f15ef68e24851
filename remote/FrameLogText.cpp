#include "FrameLogText.h"

#include <algorithm>

#include "CodePage.h"
#include "Format.h"

std::wstring FrameLogText(const char* pData, size_t nLen)
{
    if (!pData)
        return std::wstring();
    const size_t nShown = nLen > kMaxLoggedFrameBytes ? kMaxLoggedFrameBytes : nLen;
    // Requests and replies are mostly plain ASCII, which reads the same in
    // every code page (backslash and tilde aside): shown as they are,
    // without a conversion on each of them.
    const auto plain = [](char c) { return c >= 0x20 && c < 0x7E && c != '\\'; };
    if (std::all_of(pData, pData + nShown, plain)) {
        std::wstring out(pData, pData + nShown);
        if (nShown < nLen)
            out += kvt::Format(L"...(%llu bytes)", static_cast<unsigned long long>(nLen));
        return out;
    }
    const std::wstring text = kvt::AnsiToWideStr(std::string(pData, nShown));
    std::wstring out;
    out.reserve(text.size() + 16);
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
    if (nShown < nLen)
        out += kvt::Format(L"...(%llu bytes)", static_cast<unsigned long long>(nLen));
    return out;
}
