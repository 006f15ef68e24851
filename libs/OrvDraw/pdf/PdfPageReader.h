// The PDF page reader of the Illustrator import, a module of its own
// (libOrvDrawPdf.so) that the drawing library loads at the first PDF-based
// file: qpdf and the dozen libraries under it stay out of every start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Takes the operators of the page's content in order, each with up to 16
// numeric operands; false stops the reading.
class CPdfOperatorSink {
public:
    virtual ~CPdfOperatorSink() = default;
    virtual bool Op(const std::string& op, const std::vector<double>& operands) = 0;
    // True once the read is to end: asked between the steps before the
    // operators too (unpacking, counting), each a fraction of a second.
    virtual bool Stopped() { return false; }
};

enum PdfPageResult : int {
    PDF_PAGE_OK = 0,         // read to its end or stopped by the sink
    PDF_PAGE_TOO_LARGE = 1,  // a stream unpacks beyond the bound
    PDF_PAGE_NO_PAGE = 2,
    PDF_PAGE_DAMAGED = 3,
    PDF_PAGE_TOO_MANY_OPERATORS = 4,  // the page's content holds more operators than the bound
    PDF_PAGE_STOPPED = 5,             // the sink said Stopped before the operators
};

// The module's one entry: the first page of the PDF in data. Its content is
// unpacked up to maxUnpacked bytes and its operators counted, up to
// maxOperators, before any is parsed.
extern "C" int KvtReadPdfFirstPage(const char* data, size_t size, size_t maxUnpacked, size_t maxOperators,
                                   CPdfOperatorSink* sink);
using KvtReadPdfFirstPageFn = int (*)(const char*, size_t, size_t, size_t, CPdfOperatorSink*);
