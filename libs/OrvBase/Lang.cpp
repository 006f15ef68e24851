#include "Lang.h"

#include <mutex>
#include <sstream>

#include "CodePage.h"
#include "Files.h"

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
std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// A value in double quotes keeps its blanks at either end ("About "), as
// profile files have it.
std::string Unquote(const std::string& s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"')
        return s.substr(1, s.size() - 2);
    return s;
}

std::string Unescape(const std::string& s)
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
    std::map<std::wstring, std::wstring> texts;
    std::string text = utf8;
    if (text.size() >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
        text.erase(0, 3);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[')
            continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos || eq == 0)
            continue;
        const std::string key = Trim(t.substr(0, eq));
        if (key.empty())
            continue;
        texts[kvt::Utf8ToWideStr(key)] = kvt::Utf8ToWideStr(Unescape(Unquote(Trim(t.substr(eq + 1)))));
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
