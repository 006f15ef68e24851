#include "PdfPageReader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>
#include <vector>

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
            if (!m_b.Op(obj.getOperatorValue(), m_operands)) {
                m_bEnded = true;
                terminateParsing();
            }
            m_operands.clear();
        } else if (obj.isNumber()) {
            if (m_operands.size() < 16)
                m_operands.push_back(obj.getNumericValue());
        } else {
            m_operands.clear();
        }
    }
    void handleEOF() override {}
    // The sink stopped the reading.
    bool Ended() const { return m_bEnded; }

private:
    CPdfOperatorSink& m_b;
    std::vector<double> m_operands;
    bool m_bEnded = false;
};

// Thrown where the sink says the read is to end.
struct tagStopped {};

// Takes unpacked bytes up to its bound (kept when bKeep);
// more stops the unpacking at once, and so does a stopped read.
class CBoundedContent : public Pipeline {
public:
    CBoundedContent(size_t nMax, bool bKeep, CPdfOperatorSink& sink)
        : Pipeline("unpacked stream", nullptr), m_nMax(nMax), m_bKeep(bKeep), m_sink(sink)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        if (m_bOver || m_nBytes + len > m_nMax) {
            m_bOver = true;
            throw std::length_error("stream unpacks too large");
        }
        if (m_bStopped || m_sink.Stopped()) {
            m_bStopped = true;
            throw std::runtime_error("the read was stopped");
        }
        m_nBytes += len;
        if (m_bKeep)
            m_content.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override {}
    bool IsOver() const { return m_bOver; }
    bool IsStopped() const { return m_bStopped; }
    const std::string& Content() const { return m_content; }

private:
    std::string m_content;
    size_t m_nBytes = 0;
    size_t m_nMax;
    bool m_bKeep = true;
    bool m_bOver = false;
    bool m_bStopped = false;
    CPdfOperatorSink& m_sink;
};

// Unpacks stream into sink; false once the sink's bound is passed. A
// stopped read throws tagStopped, other faults of the stream what they throw.
bool PipeBounded(QPDFObjectHandle& stream, CBoundedContent& sink)
{
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&sink, nullptr, 0, qpdf_dl_generalized, true);
    } catch (...) {
        if (!sink.IsOver() && !sink.IsStopped())
            throw;
    }
    if (sink.IsStopped())
        throw tagStopped();
    if (sink.IsOver())
        return false;
    if (!ok)
        throw std::runtime_error("a stream cannot be unpacked");
    return true;
}

// qpdf unpacks an object stream whole, without bound, when one of the
// objects packed in it is first asked for: each is unpacked here once under
// the bound (all together), before any object is read.
bool ObjectStreamsFit(QPDF& pdf, size_t nMax, CPdfOperatorSink& sink)
{
    const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
    std::set<int> packs;
    for (const auto& entry : table)
        if (entry.second.getType() == 2)
            packs.insert(entry.second.getObjStreamNumber());
    CBoundedContent counted(nMax, false, sink);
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
// without it. The pass also gives the places where qpdf may take the
// content in pieces of about kPieceBytes: after an operator, outside arrays,
// dictionaries and inline images. A stopped read throws tagStopped.
constexpr size_t kPieceBytes = size_t(1) << 20;

bool HasMoreOperators(const std::string& content, size_t nMax, CPdfOperatorSink& sink, std::vector<size_t>& cuts)
{
    const size_t end = content.size();
    auto at = [&](size_t i) { return i < end ? content[i] : '\0'; };
    size_t n = 0;
    int depth = 0;         // arrays and dictionaries open
    bool inImage = false;  // between "BI" and "EI"
    cuts.clear();
    for (size_t i = 0, checked = 0; i < end;) {
        if (i - checked > kPieceBytes) {
            checked = i;
            if (sink.Stopped())
                throw tagStopped();
        }
        const char c = content[i];
        if (IsPdfSpace(c)) {
            ++i;
        } else if (c == '%') {
            while (i < end && content[i] != '\n' && content[i] != '\r')
                ++i;
        } else if (c == '(') {
            for (int nest = 0; i < end; ++i) {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++nest;
                else if (content[i] == ')' && --nest == 0)
                    break;
            }
            ++i;
        } else if (c == '<' && at(i + 1) != '<') {
            i = std::min(content.find('>', i), end) + 1;
        } else if (IsPdfDelimiter(c)) {
            if ((c == '<' || c == '>') && at(i + 1) == c) {
                depth += c == '<' ? 1 : -1;
                ++i;
            } else if (c == '[' || c == ']') {
                depth += c == '[' ? 1 : -1;
            }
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
            const std::string_view word(content.data() + first, i - first);
            inImage = (inImage || word == "BI") && word != "EI";
            // An inline image's data runs to "EI" between blanks.
            if (word == "ID") {
                ++i;
                while (i < end && !(IsPdfSpace(at(i - 1)) && at(i) == 'E' && at(i + 1) == 'I' && IsPdfSpace(at(i + 2))))
                    ++i;
            } else if (depth == 0 && !inImage && i - (cuts.empty() ? 0 : cuts.back()) >= kPieceBytes) {
                cuts.push_back(i);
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
        if (!ObjectStreamsFit(pdf, maxUnpacked, *sink))
            return PDF_PAGE_TOO_LARGE;
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty())
            return PDF_PAGE_NO_PAGE;
        // Unpacked here stream by stream under a bound (qpdf's own content
        // pipe unpacks every stream whole first), then parsed from the copy.
        CBoundedContent content(maxUnpacked, true, *sink);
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
        std::vector<size_t> cuts;
        if (HasMoreOperators(content.Content(), maxOperators, *sink, cuts))
            return PDF_PAGE_TOO_MANY_OPERATORS;
        // In pieces, each with a look whether the read was stopped: qpdf
        // copies a stream's bytes before its first operator.
        cuts.push_back(content.Content().size());
        CPdfCallbacks cb(*sink);
        size_t from = 0;
        for (const size_t cut : cuts) {
            if (sink->Stopped())
                return PDF_PAGE_STOPPED;
            if (cb.Ended())
                break;
            QPDFObjectHandle::parseContentStream(pdf.newStream(content.Content().substr(from, cut - from)), &cb);
            from = cut;
        }
    } catch (const tagStopped&) {
        return PDF_PAGE_STOPPED;
    } catch (...) {
        return sink->Stopped() ? PDF_PAGE_STOPPED : PDF_PAGE_DAMAGED;
    }
    return PDF_PAGE_OK;
}
