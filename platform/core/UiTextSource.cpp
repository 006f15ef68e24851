/*
 * Looks up the platform's own texts in one installed source and falls back to built-in defaults.
 * UiFormat builds on UiText, which reads an atomic pointer that SetUiTextSource swaps, so an
 * installed source has to outlive any lookup still using it.
 */
#include "UiTextSource.h"

#include <atomic>
#include <cwchar>

namespace kvt {
namespace {
std::atomic<IUiTextSource*> g_source{nullptr};

// The conversion letters of a format text in order; "%%" is none.
std::wstring Conversions(const CString& text)
{
    // Flags, width and precision count too: "%d of %5.1f%%" gives "d5.1f", so "%5d" does not match
    // "%d".
    std::wstring out;
    const std::wstring& s = text.str();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != L'%')
            continue;
        size_t j = i + 1;
        while (j < s.size() && wcschr(L"-+ #0123456789.*lhLzjt", s[j]))
            ++j;
        if (j < s.size() && !(j == i + 1 && s[j] == L'%'))
            out += s.substr(i + 1, j - i);
        i = j;
    }
    return out;
}
}  // namespace

IUiTextSource* SetUiTextSource(IUiTextSource* pSource)
{
    return g_source.exchange(pSource);
}

CString UiText(const wchar_t* key)
{
    IUiTextSource* source = g_source.load();
    return source ? source->GetString(key) : CString(key);
}

CString UiText(const wchar_t* key, const wchar_t* fallback)
{
    const CString text = UiText(key);
    // A lookup that hands back the key found no text.
    return text == key ? CString(fallback) : text;
}

CString UiFormat(const wchar_t* key, const wchar_t* fallback)
{
    const CString text = UiText(key, fallback);
    return Conversions(text) == Conversions(fallback) ? text : CString(fallback);
}
}  // namespace kvt
