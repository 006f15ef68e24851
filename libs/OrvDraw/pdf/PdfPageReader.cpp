#include "PdfPageReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace {

class CPdfCallbacks : public QPDFObjectHandle::ParserCallbacks {
public:
    explicit CPdfCallbacks(CPdfOperatorSink& b) : m_b(b) {}
    void handleObject(QPDFObjectHandle obj, size_t, size_t) override
    {
        if (obj.isOperator()) {
            if (!m_b.Op(obj.getOperatorValue(), m_operands))
                terminateParsing();
            m_operands.clear();
        } else if (obj.isNumber()) {
            if (m_operands.size() < 16)
                m_operands.push_back(obj.getNumericValue());
        } else {
            m_operands.clear();
        }
    }
    void handleEOF() override {}

private:
    CPdfOperatorSink& m_b;
    std::vector<double> m_operands;
};

// Takes unpacked bytes up to its bound (kept when bKeep);
// more stops the unpacking at once.
class CBoundedContent : public Pipeline {
public:
    CBoundedContent(size_t nMax, bool bKeep) : Pipeline("unpacked stream", nullptr), m_nMax(nMax), m_bKeep(bKeep) {}
    void write(unsigned char const* data, size_t len) override
    {
        if (m_bOver || m_nBytes + len > m_nMax) {
            m_bOver = true;
            throw std::length_error("stream unpacks too large");
        }
        m_nBytes += len;
        if (m_bKeep)
            m_content.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool IsOver() const { return m_bOver; }
    const std::string& Content() const { return m_content; }

private:
    std::string m_content;
    size_t m_nBytes = 0;
    size_t m_nMax;
    bool m_bKeep = true;
    bool m_bOver = false;
};

// Unpacks stream into sink; false once the sink's bound is passed. Other
// faults of the stream throw.
bool PipeBounded(QPDFObjectHandle& stream, CBoundedContent& sink)
{
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, true);
    } catch (...) {
        if (!sink.IsOver())
            throw;
    }
    if (sink.IsOver())
        return false;
    if (!ok)
        throw std::runtime_error("a stream cannot be unpacked");
    return true;
}

// qpdf unpacks an object stream whole, without bound, when one of the
// objects packed in it is first asked for: each is unpacked here once under
// the bound (all together), before any object is read.
bool ObjectStreamsFit(QPDF& pdf, size_t nMax)
{
    const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
    std::set<int> packs;
    for (const auto& entry : table)
        if (entry.second.getType() == 2)
            packs.insert(entry.second.getObjStreamNumber());
    CBoundedContent counted(nMax, false);
    for (int number : packs) {
        // A stream is never packed itself: one that is would be unpacked
        // while its own pack is read, before this count.
        const auto own = table.find(QPDFObjGen(number, 0));
        if (own != table.end() && own->second.getType() == 2)
            throw std::runtime_error("an object stream is packed in another");
        QPDFObjectHandle pack = pdf.getObjectByID(number, 0);
        if (pack.isStream() && !PipeBounded(pack, counted))
            return false;
    }
    return true;
}

bool IsPdfSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

bool IsPdfDelimiter(char c)
{
    return std::strchr("()<>[]{}/%", c) != nullptr;
}

// More operators in the content than nMax? A quick pass over the bytes: a
// regular token that is no number is an operator; strings, names, comments
// and an inline image's data hold none. qpdf parses each token into an
// object, a hundred times slower: a page far beyond the bound is refused
// without it.
bool HasMoreOperators(const std::string& content, size_t nMax)
{
    const size_t end = content.size();
    auto at = [&](size_t i) { return i < end ? content[i] : '\0'; };
    size_t n = 0;
    for (size_t i = 0; i < end;) {
        const char c = content[i];
        if (IsPdfSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < end && content[i] != '\n' && content[i] != '\r')
                ++i;
        } else if (c == '(') {
            for (int depth = 0; i < end; ++i) {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++depth;
                else if (content[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && at(i + 1) != '<') {
            i = std::min(content.find('>', i), end) + 1;
        } else if (IsPdfDelimiter(c)) {
            ++i;
            if (c == '/')
                while (i < end && !IsPdfSpace(content[i]) && !IsPdfDelimiter(content[i]))
                    ++i;
        } else {
            const size_t first = i;
            while (i < end && !IsPdfSpace(content[i]) && !IsPdfDelimiter(content[i]))
                ++i;
            if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')
                continue;
            if (++n > nMax)
                return true;
            // An inline image's data runs to "EI" between blanks.
            if (i - first == 2 && c == 'I' && content[first + 1] == 'D') {
                ++i;
                while (i < end && !(IsPdfSpace(at(i - 1)) && at(i) == 'E' && at(i + 1) == 'I' && IsPdfSpace(at(i + 2))))
                    ++i;
            }
        }
    }
    return false;
}

}  // namespace

extern "C" int KvtReadPdfFirstPage(const char* data, size_t size, size_t maxUnpacked, size_t maxOperators,
                                   CPdfOperatorSink* sink)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("drawing", data, size);
        if (!ObjectStreamsFit(pdf, maxUnpacked))
            return PDF_PAGE_TOO_LARGE;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty())
            return PDF_PAGE_NO_PAGE;
        // Unpacked here stream by stream under a bound (qpdf's own content
        // pipe unpacks every stream whole first), then parsed from the copy.
        CBoundedContent content(maxUnpacked, true);
        QPDFObjectHandle contents = pages.front().getObjectHandle().getKey("/Contents");
        std::vector<QPDFObjectHandle> streams;
        if (contents.isStream())
            streams.push_back(contents);
        else if (contents.isArray())
            for (QPDFObjectHandle item : contents.getArrayAsVector())
                if (item.isStream())
                    streams.push_back(item);
        for (QPDFObjectHandle& stream : streams) {
            if (!PipeBounded(stream, content))
                return PDF_PAGE_TOO_LARGE;
            try {
                const unsigned char gap = '\n';  // streams end tokens where they end
                content.write(&gap, 1);
            } catch (const std::length_error&) {
                return PDF_PAGE_TOO_LARGE;
            }
        }
        if (HasMoreOperators(content.Content(), maxOperators))
            return PDF_PAGE_TOO_MANY_OPERATORS;
        CPdfCallbacks cb(*sink);
        QPDFObjectHandle::parseContentStream(pdf.newStream(content.Content()), &cb);
    } catch (...) {
        return PDF_PAGE_DAMAGED;
    }
    return PDF_PAGE_OK;
}
