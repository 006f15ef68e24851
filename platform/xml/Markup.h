// CMarkup: a small XML reader with a cursor, over pugixml. The cursor is the
// current element and the child found last inside it; searches for the next
// child start after that one.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "String.h"

class CMarkup {
public:
    CMarkup();
    ~CMarkup();
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // The most Load reads.
    static constexpr size_t kMaxFileBytes = 16u << 20;

    // Reads and parses a file: a regular file of at most kMaxFileBytes. The
    // bytes are decoded by their byte-order mark or, without one, by the
    // encoding the declaration names (UTF-8 when it names none). False, with
    // an empty document and GetError set, when the file cannot be read (or
    // is no regular file, or is larger), decoded or parsed.
    bool Load(const CString& path);
    // The deepest nesting of elements named in names below the current
    // element, counting only into those; stops early past nLimit. The cursor
    // is left as it was found.
    int NestingDepth(const std::vector<std::wstring>& names, int nLimit);
    // The same for bytes in memory.
    bool SetDoc(const std::string& bytes);
    const CString& GetError() const { return m_strError; }

    // The next child element of the current one (with that name when given).
    // At the document's top the first search enters the root element,
    // whatever its name.
    bool FindChildElem(const wchar_t* pszName = nullptr);
    // The found child becomes the current element; false when none was found.
    bool IntoElem();
    // Back to the parent; the element left becomes its found child, so the
    // next search continues after it. False at the top.
    bool OutOfElem();

    CString GetTagName() const;
    // Attributes of the current element and of its found child; the empty
    // string when missing.
    CString GetAttrib(const wchar_t* pszName) const;
    CString GetChildAttrib(const wchar_t* pszName) const;

    // The bytes as UTF-8 after the byte-order mark or the declared encoding;
    // false when the encoding is unknown or the bytes do not fit it.
    static bool DecodeToUtf8(const std::string& bytes, std::string& utf8, std::string& why);

private:
    struct Impl;
    std::unique_ptr<Impl> m_p;
    CString m_strError;
};
