// CLang: the UI-text table, read from the language file named by
// LANGFILEPATH. Every visible text of the program is looked up by its key.
//
// Language file: UTF-8 text (a byte-order mark is skipped), one "KEY=text"
// per line; blank lines, lines starting with ';' or '#' and "[section]"
// lines are skipped; in a text "\n", "\r", "\t" and "\\" stand for a line
// feed, carriage return, tab and backslash. Keys are case-sensitive; a later
// line with the same key replaces the earlier one.
#pragma once

#include <map>
#include <shared_mutex>
#include <string>

#include "String.h"
#include "UiTextSource.h"

// The program's table is also the one the platform layer asks for the texts
// of its own dialogs and prompts.
class CLang : public IUiTextSource {
public:
    ~CLang() override;
    static CLang* Instance();

    // Loads the file at the full path lpszPath, replacing the table.
    // 0 = loaded; 1 = the file cannot be read; 2 = it holds no text.
    int LoadLangIni(const CString& lpszPath);
    // The text of key; the key itself when the table has no such key, so a
    // missing text shows up as its key rather than as nothing.
    CString GetString(const CString& key) const override;
    bool HasString(const CString& key) const;
    int GetCount() const;
    CString GetPath() const;

    // Parses language-file text into key -> text pairs (the rules above).
    static std::map<std::wstring, std::wstring> Parse(const std::string& utf8);

private:
    mutable std::shared_mutex m_mutex;
    std::map<std::wstring, std::wstring> m_texts;
    CString m_strPath;
};
