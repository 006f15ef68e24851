/*
 * Turns XML bytes into UTF-8, parses them with pugixml and walks the tree with a two-part cursor.
 * Loading from a file ends in the same decoding and parsing as loading from memory, and either one
 * replaces the old document, cursor and error text. After that, searches move the found child
 * forward among its siblings, and stepping in or out shifts the cursor by one level. The attribute
 * readers depend on where those calls left it.
 */
#include "Markup.h"

#include <iconv.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <pugixml.hpp>

#include "CodePage.h"
#include "Files.h"

// Both nodes are plain handles into doc, so they must be cleared whenever doc is reset; otherwise
// they would point at freed memory.
struct CMarkup::Impl {
    pugi::xml_document doc;
    pugi::xml_node cur;    // empty: the document's top
    pugi::xml_node child;  // the child found last inside cur
};

namespace {

// Returns false for an encoding iconv does not know and for invalid or cut-off input. Empty input
// succeeds with empty output.
bool ConvertWithIconv(const std::string& from, const std::string& bytes, std::string& out)
{
    iconv_t cd = iconv_open("UTF-8", from.c_str());
    if (cd == iconv_t(-1))
        return false;
    // A first guess at the size, grown on demand: 100 input bytes start with a buffer of 216.
    out.assign(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != size_t(-1))
            continue;
        // E2BIG only means the output is full; any other error is about the input and ends the
        // conversion.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        // Resizing may move the buffer, so the write position is kept as an offset and the pointer
        // rebuilt from it.
        const size_t used = size_t(dst - out.data());
        out.resize(out.size() * 2);
        dst = out.data() + used;
        dstLeft = out.size() - used;
    }
    iconv_close(cd);
    // Cuts off the unused tail, leaving just the bytes written.
    out.resize(out.size() - dstLeft);
    return ok;
}

// The encoding named by the declaration at the start, empty when none.
std::string DeclaredEncoding(const std::string& bytes)
{
    if (bytes.compare(0, 5, "<?xml") != 0)
        return std::string();
    const size_t end = bytes.find("?>");
    const std::string decl = bytes.substr(0, end);
    const size_t at = decl.find("encoding");
    if (at == std::string::npos)
        return std::string();
    size_t q = decl.find_first_of("\"'", at);
    if (q == std::string::npos)
        return std::string();
    // The value ends at the same kind of quote that opened it, so encoding='gb2312' gives GB2312.
    const size_t close = decl.find(decl[q], q + 1);
    if (close == std::string::npos)
        return std::string();
    std::string name = decl.substr(q + 1, close - q - 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return name;
}

}  // namespace

// A byte-order mark wins over the declaration and is not passed on. The reason in why is written
// only on failure.
bool CMarkup::DecodeToUtf8(const std::string& bytes, std::string& utf8, std::string& why)
{
    auto starts = [&](const char* bom, size_t n) { return bytes.size() >= n && bytes.compare(0, n, bom, n) == 0; };
    if (starts("\xEF\xBB\xBF", 3)) {
        utf8 = bytes.substr(3);
        return true;
    }
    if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) {
        const char* from = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        if (ConvertWithIconv(from, bytes.substr(2), utf8))
            return true;
        why = std::string("not valid ") + from;
        return false;
    }
    const std::string enc = DeclaredEncoding(bytes);
    if (enc.empty() || enc == "UTF-8" || enc == "UTF8") {
        utf8 = bytes;
        return true;
    }
    // GB2312 text is read as GBK, its superset, which also takes the
    // characters other writers put in such files.
    const std::string from = (enc == "GB2312") ? "GBK" : enc;
    if (ConvertWithIconv(from, bytes, utf8))
        return true;
    why = "not valid " + enc;
    return false;
}

CMarkup::CMarkup() : m_p(std::make_unique<Impl>()) {}
CMarkup::~CMarkup() = default;

bool CMarkup::Load(const CString& path)
{
    // A regular file of bounded size only: a pipe would hold the caller for
    // good, a device or a huge file would grow memory without end.
    std::string bytes;
    if (!kvt::ReadFileBytes(path.GetString(), bytes, kMaxFileBytes)) {
        m_p->doc.reset();
        m_p->cur = m_p->child = pugi::xml_node();
        // Looked up only to word the error. The order matters: a missing path or a directory is
        // reported before the file type and size are judged.
        struct stat st {};
        const bool exists = ::stat(kvt::FsPath(path.GetString()).c_str(), &st) == 0;
        m_strError = !exists || S_ISDIR(st.st_mode)      ? L"cannot be read"
                     : !S_ISREG(st.st_mode)              ? L"is no regular file"
                     : st.st_size > off_t(kMaxFileBytes) ? L"is larger than 16 MiB"
                                                         : L"cannot be read";
        return false;
    }
    return SetDoc(bytes);
}

bool CMarkup::SetDoc(const std::string& bytes)
{
    m_p->doc.reset();
    m_p->cur = m_p->child = pugi::xml_node();
    m_strError = L"";
    std::string utf8, why;
    if (!DecodeToUtf8(bytes, utf8, why)) {
        m_strError = CString(kvt::Utf8ToWideStr(why).c_str());
        return false;
    }
    // The encoding is forced because converted text still carries its old declaration, which no
    // longer describes the bytes. pugixml copies the buffer, so utf8 need not outlive the call.
    const pugi::xml_parse_result r =
        m_p->doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!r) {
        // pugixml keeps the part parsed before an error; this drops it. The reported offset counts
        // bytes of the UTF-8 text, which may differ from the position in the file.
        m_p->doc.reset();
        m_strError =
            CString(kvt::Utf8ToWideStr(std::string(r.description()) + " at byte " + std::to_string(r.offset)).c_str());
        return false;
    }
    return true;
}

bool CMarkup::FindChildElem(const wchar_t* pszName)
{
    // Entering the root does not use up the search: in <a><b/><c/></a>, a first search for c makes
    // a current and c the found child.
    if (!m_p->cur) {
        m_p->cur = m_p->doc.document_element();
        m_p->child = pugi::xml_node();
        if (!m_p->cur)
            return false;
    }
    const std::string name = pszName ? kvt::WideToUtf8Str(pszName) : std::string();
    // A failed search leaves the found child where it was, so a search for another name continues
    // from the same place.
    pugi::xml_node n = m_p->child ? m_p->child.next_sibling() : m_p->cur.first_child();
    for (; n; n = n.next_sibling())
        if (n.type() == pugi::node_element && (name.empty() || name == n.name())) {
            m_p->child = n;
            return true;
        }
    return false;
}

bool CMarkup::IntoElem()
{
    if (!m_p->child)
        return false;
    m_p->cur = m_p->child;
    // Cleared so that the next search starts at the first child of the new current element.
    m_p->child = pugi::xml_node();
    return true;
}

bool CMarkup::OutOfElem()
{
    // The root is the highest current element; the cursor does not climb from it to the document
    // node.
    if (!m_p->cur || m_p->cur == m_p->doc.document_element())
        return false;
    m_p->child = m_p->cur;
    m_p->cur = m_p->cur.parent();
    return true;
}

CString CMarkup::GetTagName() const
{
    return CString(kvt::Utf8ToWideStr(m_p->cur ? m_p->cur.name() : "").c_str());
}

CString CMarkup::GetAttrib(const wchar_t* pszName) const
{
    if (!m_p->cur || !pszName)
        return CString();
    // A missing attribute reads as pugixml's empty one, whose value is "", so missing and empty
    // look alike.
    return CString(kvt::Utf8ToWideStr(m_p->cur.attribute(kvt::WideToUtf8Str(pszName).c_str()).value()).c_str());
}

CString CMarkup::GetChildAttrib(const wchar_t* pszName) const
{
    if (!m_p->child || !pszName)
        return CString();
    return CString(kvt::Utf8ToWideStr(m_p->child.attribute(kvt::WideToUtf8Str(pszName).c_str()).value()).c_str());
}

// With g wanted and a limit of 10, <r><g><g/></g><x><g/></x></r> gives 2: the inner g is the
// second level, while x is not counted and so its g is not visited. With a limit of 1 the walk
// returns 2 as soon as it meets the inner g.
int CMarkup::NestingDepth(const std::vector<std::wstring>& names, int nLimit)
{
    std::vector<std::string> wanted;
    for (const std::wstring& n : names)
        wanted.push_back(kvt::WideToUtf8Str(n));
    const auto counts = [&](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::find(wanted.begin(), wanted.end(), n.name()) != wanted.end();
    };
    const pugi::xml_node top = m_p->cur ? m_p->cur : m_p->doc.document_element();
    if (!top)
        return 0;
    // A walk without recursion: a file may nest far deeper than a stack allows.
    int depth = 0, deepest = 0;  // counted elements above n, and the most seen
    pugi::xml_node n = top.first_child();
    while (n) {
        if (counts(n)) {
            deepest = std::max(deepest, depth + 1);
            if (deepest > nLimit)
                return deepest;
            if (const pugi::xml_node c = n.first_child()) {
                ++depth;
                n = c;
                continue;
            }
        }
        // Climbs until a sibling is left to visit. The walk descends only into counted elements,
        // so each parent reached below top undoes one earlier increase of depth; top itself was
        // never counted.
        while (n != top && !n.next_sibling()) {
            n = n.parent();
            if (n != top)
                --depth;
        }
        if (n == top)
            break;
        n = n.next_sibling();
    }
    return deepest;
}
