#include "Lang.h"

#include <mutex>
#include <string_view>

#include "CodePage.h"
#include "Files.h"
#include "LangFormats.h"
#include "Logger.h"

CLang* CLang::Instance()
{
    static CLang* instance = [] {
        static CLang lang;
        kvt::SetUiTextSource(&lang);
        return &lang;
    }();
    return instance;
}

CLang::~CLang()
{
    // The platform must not ask a table that is gone; another one stays.
    if (IUiTextSource* previous = kvt::SetUiTextSource(nullptr); previous != this)
        kvt::SetUiTextSource(previous);
}

namespace {
std::string_view Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A value in double quotes keeps its blanks at either end ("About "), as
// profile files have it.
std::string_view Unquote(std::string_view s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            switch (s[i + 1]) {
                case 'n':
                    out += '\n';
                    ++i;
                    continue;
                case 'r':
                    out += '\r';
                    ++i;
                    continue;
                case 't':
                    out += '\t';
                    ++i;
                    continue;
                case '\\':
                    out += '\\';
                    ++i;
                    continue;
                default:
                    break;
            }
        }
        out += s[i];
    }
    return out;
}
}  // namespace

std::map<std::wstring, std::wstring> CLang::Parse(const std::string& utf8)
{
    // Read at every start: lines are cut in place, not copied through a stream.
    std::map<std::wstring, std::wstring> texts;
    std::string_view text = utf8;
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.remove_prefix(3);
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        const std::string_view t = Trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
            continue;
        const size_t eq = t.find('=');
        if (eq == std::string_view::npos || eq == 0)
            continue;
        const std::string_view key = Trim(t.substr(0, eq));
        if (key.empty())
            continue;
        const std::string_view value = Unquote(Trim(t.substr(eq + 1)));
        texts.insert_or_assign(
            kvt::Utf8ToWideStr(std::string(key)),
            kvt::Utf8ToWideStr(value.find('\\') == std::string_view::npos ? std::string(value) : Unescape(value)));
    }
    return texts;
}

int CLang::LoadLangIni(const CString& lpszPath)
{
    // Read without streams: a stream over a folder throws from its read,
    // and the path comes from the user's configuration.
    std::string data;
    if (!kvt::ReadFileBytes(lpszPath, data))
        return 1;
    auto texts = Parse(data);
    // A text the program formats must take the arguments it is given:
    // another one would read what is not there. Its key shows instead.
    for (auto it = texts.begin(); it != texts.end();) {
        const std::wstring expected = LangKeyConversions(it->first);
        const std::wstring found = LangTextConversions(it->second);
        if (found == expected) {
            ++it;
            continue;
        }
        CLogger::Instance()->Log(
            2, L"language file %s: the text of %s is left out: it formats \"%s\" where \"%s\" is given",
            lpszPath.GetString(), it->first.c_str(), found.c_str(), expected.c_str());
        it = texts.erase(it);
    }
    if (texts.empty())
        return 2;
    std::unique_lock<std::shared_mutex> lock(m_mutex);
    m_texts = std::move(texts);
    m_strPath = lpszPath;
    return 0;
}

CString CLang::GetString(const CString& key) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    auto it = m_texts.find(key.str());
    return it == m_texts.end() ? key : CString(it->second);
}

bool CLang::HasString(const CString& key) const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_texts.count(key.str()) != 0;
}

int CLang::GetCount() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return (int)m_texts.size();
}

CString CLang::GetPath() const
{
    std::shared_lock<std::shared_mutex> lock(m_mutex);
    return m_strPath;
}
