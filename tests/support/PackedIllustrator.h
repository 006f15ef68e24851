// Test support: Illustrator files of the PDF kind (version 9 on) whose page
// content is packed with Flate, so that a file of a few kilobytes unpacks
// to as much as a test asks: the bounds on what a drawing may unpack to and
// hold. Users link zlib.
#pragma once

#include <zlib.h>

#include <QByteArray>

#include <algorithm>
#include <string>
#include <vector>

namespace kvttest {

// head, then body over and over, unpacked bytes in all (head whole), packed
// with Flate.
inline QByteArray Deflated(const std::string& head, size_t unpacked, const std::string& body = " ")
{
    std::string packed(1 << 16, '\0');
    std::string bodies;
    while (bodies.size() < (1 << 20))
        bodies += body;
    QByteArray stream;
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    size_t fed = 0;
    bool first = true;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        const std::string& chunk = first ? head : bodies;
        const size_t n = first ? head.size() : std::min(bodies.size(), unpacked - std::min(unpacked, fed));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.data()));
        z.avail_in = uInt(n);
        fed += n;
        const int flush = !first && fed >= unpacked ? Z_FINISH : Z_NO_FLUSH;
        first = false;
        do {
            z.next_out = reinterpret_cast<Bytef*>(packed.data());
            z.avail_out = uInt(packed.size());
            rc = deflate(&z, flush);
            stream.append(packed.data(), qsizetype(packed.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    return stream;
}

inline QByteArray StreamObject(const QByteArray& dict, const QByteArray& data)
{
    return "<< /Length " + QByteArray::number(data.size()) + " " + dict + " >>\nstream\n" + data + "\nendstream";
}

// A one-page PDF-based Illustrator file whose content is head, then body
// over and over (blanks by default), unpacked bytes in all, packed with Flate.
inline QByteArray PackedIllustrator(const std::string& head, size_t unpacked, const std::string& body = " ")
{
    const QByteArray stream = Deflated(head, unpacked, body);
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    auto object = [&](const QByteArray& text) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + text + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    object(StreamObject("/Filter /FlateDecode", stream));
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace kvttest
